/*
 * Turns a whole catalog into one run of bytes, kept as a single array in a sealed file, and back
 * again. VisitFields lists the stored fields of each kind of item, and both Write and Read walk
 * those lists recursively, so the order there is the format on disk. The bytes carry no field
 * names, so both directions must agree exactly.
 */
#include "catalog/catalog_file.h"

#include <concepts>
#include <cstring>
#include <span>
#include <type_traits>

#include "storage/sealed_file.h"

namespace kernel {
namespace {

// The dictionaries are stored as they are, and hold nothing whose size depends on the build.
static_assert(sizeof(tagYKS_UserDict) == 56 && sizeof(tagYKS_FormatDict) == 34 &&
              sizeof(tagYKS_ColumnDict) == 104 && sizeof(tagYKS_DatabaseDict) == 168 &&
              sizeof(tagYKS_ViewDict) == 3156);

template <typename Item, typename Wanted>
constexpr bool kIs = std::same_as<std::remove_const_t<Item>, Wanted>;

// Hands `visit` the stored fields of an item, so that one list serves reading and writing.
template <typename Item, typename Visit>
void VisitFields(Item& x, Visit visit) {
  if constexpr (kIs<Item, Config>) {
    visit(x.memory_megabytes, x.time_limit, x.result_limit, x.extended_result_limit,
          x.thread_divisor, x.dictionaries);
  } else if constexpr (kIs<Item, Grant>) {
    visit(x.source, x.columns);
  } else if constexpr (kIs<Item, User> || kIs<Item, Group>) {
    visit(x.dict, x.grants);
  } else if constexpr (kIs<Item, Attribute>) {
    visit(x.name, x.has_value);
  } else if constexpr (kIs<Item, Column>) {
    visit(x.dict, x.kind, x.key_type, x.limit_kind, x.masks_limit_keys, x.has_weight_bytes,
          x.attributes, x.members);
  } else if constexpr (kIs<Item, FileRef>) {
    visit(x.number, x.seal);
  } else if constexpr (kIs<Item, Database>) {
    visit(x.dict, x.columns, x.max_id, x.maintenance_date, x.load_day, x.data_file, x.state_file);
  } else if constexpr (kIs<Item, ViewColumnRule>) {
    visit(x.name, x.is_public, x.is_hidden, x.sources);
  } else if constexpr (kIs<Item, ViewColumn>) {
    visit(x.dict, x.sources);
  } else if constexpr (kIs<Item, View>) {
    visit(x.dict, x.rules, x.default_column, x.columns);
  } else {
    // Whatever matches no case above lands here as the catalog itself, so a new kind of item that
    // is not plain needs its own branch.
    visit(x.generation, x.load_generation, x.last_source_id, x.last_file_number, x.retired_files,
          x.config, x.users, x.groups, x.formats, x.databases, x.views);
  }
}

// A list is stored as its length and its items, and a plain item as its bytes.
template <typename Item>
concept List = requires(Item list) {
  // Text fits this as well as vectors do: "AB" is stored as the four bytes of the count 2 and then
  // its two letters.
  list.resize(0);
};
template <typename Item>
concept Plain = std::is_trivially_copyable_v<Item> && !kIs<Item, FileRef>;  // that one is padded

template <typename Item>
void Write(std::string& bytes, const Item& item) {
  if constexpr (List<Item>) {
    Write(bytes, static_cast<uint32_t>(item.size()));
    for (const auto& element : item) Write(bytes, element);
  } else if constexpr (Plain<Item>) {
    bytes.append(reinterpret_cast<const char*>(&item), sizeof item);
  } else {
    VisitFields(item, [&](const auto&... fields) { (Write(bytes, fields), ...); });
  }
}

template <typename Item>
bool Read(std::span<const uint8_t>& bytes, Item& item) {
  bool ok = true;
  if constexpr (List<Item>) {
    uint32_t count = 0;
    ok = Read(bytes, count);
    item.clear();
    // Growing by one item at a time ties memory to the bytes at hand: a damaged count of four
    // billion stops at the first item that the rest cannot fill.
    while (ok && item.size() < count) {
      item.push_back({});
      ok = Read(bytes, item.back());
    }
  } else if constexpr (Plain<Item>) {
    if (bytes.size() < sizeof item) return false;
    // Copied and not cast, since the position in the span may not be aligned for the item.
    std::memcpy(&item, bytes.data(), sizeof item);
    bytes = bytes.subspan(sizeof item);
  } else {
    // The fold stops at the first field that fails, which leaves the item half filled;
    // ReadSnapshot drops the whole catalog then.
    VisitFields(item, [&](auto&... fields) { ok = (Read(bytes, fields) && ...); });
  }
  return ok;
}

}  // namespace

bool ReadCatalog(const std::string& path, Catalog& catalog) {
  const auto file = OpenSealedFile(path);
  std::span<const uint8_t> bytes;
  if (file == nullptr || !ReadArray(*file, file->root, bytes)) return false;
  // Bytes left over count as damage just as missing ones do.
  return (Read(bytes, catalog) && bytes.empty()) || FailDamaged(*file);
}

bool WriteCatalog(const std::string& path, const Catalog& catalog) {
  std::string bytes;
  Write(bytes, catalog);
  SealedWriter writer;
  uint64_t seal = 0;
  // Each step needs the one before it, and the seal comes last, over the place where the array was
  // written.
  return CreateSealedFile(path, writer) && Seal(writer, WriteArray(writer, bytes), seal);
}

}  // namespace kernel
