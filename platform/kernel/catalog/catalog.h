// Everything that a home defines. It is read whole, and replaced whole by each change.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "kvokernel.h"
#include "text_rules.h"

namespace kernel {

struct Config {
  uint32_t memory_megabytes = 0;  // 0: what the machine has
  uint32_t time_limit = 0;
  uint32_t result_limit = 0;
  int32_t extended_result_limit = -1;
  uint32_t thread_divisor = 0;
  std::vector<uint32_t> dictionaries;  // the ids of the configured ones
};

struct Grant {
  uint32_t source = 0;               // a database or a view
  std::vector<std::string> columns;  // by name, which outlasts a reload; none: all
};

struct User {
  tagYKS_UserDict dict = {};
  std::vector<Grant> grants;
};

struct Group {
  struct {
    uint32_t id;
    char name[YKS_NAME_SIZE];
  } dict = {};
  std::vector<Grant> grants;
};

struct Format {
  tagYKS_FormatDict dict = {};
};

struct Attribute {
  std::string name;
  bool has_value = false;
};

enum class ColumnKind : uint8_t {
  kText,
  kString,
  kNumber,
  kDate,
  kDocument,
  kBinary,
  kGroup,
  kRelation  // of a dictionary: indexed under the words looked up, and holds the related ones
};

struct Column {
  tagYKS_ColumnDict dict = {};
  ColumnKind kind = ColumnKind::kText;
  uint8_t key_type = YKS_KEY_STRING;
  uint8_t limit_kind = YKS_LIMIT_NONE;
  bool masks_limit_keys = false;
  bool has_weight_bytes = false;
  std::vector<Attribute> attributes;
  std::string members;  // of a group
};

// A file is never changed: its successor gets another number.
struct FileRef {
  uint32_t number = 0;  // 0: there is none
  uint64_t seal = 0;
};

struct Database {
  tagYKS_DatabaseDict dict = {};
  std::vector<Column> columns;
  uint32_t max_id = 0;
  uint32_t maintenance_date = 0;  // in seconds; rises with every change
  std::string load_day;
  FileRef data_file;
  FileRef state_file;
};

// A view's column as it was defined.
struct ViewColumnRule {
  std::string name;
  bool is_public = false;
  bool is_hidden = false;
  std::vector<std::string> sources;  // its name in each member
};

// The same, bound to the members as they are now.
struct ViewColumn {
  tagYKS_ColumnDict dict = {};
  std::vector<uint32_t> sources;  // its id in each member; 0 where that lacks it
};

struct View {
  tagYKS_ViewDict dict = {};
  std::vector<ViewColumnRule> rules;  // none: the columns of all members
  std::string default_column;         // empty: the first member's
  std::vector<ViewColumn> columns;
};

struct Catalog {
  uint32_t generation = 0;       // counts the changes
  uint32_t load_generation = 0;  // that of the last load
  uint32_t last_source_id = 0;   // of the databases and views
  uint32_t last_file_number = 0;
  std::vector<uint32_t> retired_files;  // no longer used, and perhaps not deleted yet
  Config config;
  std::vector<User> users;
  std::vector<Group> groups;
  std::vector<Format> formats = {
      {{YKS_FORMAT_TEXT, "text"}}, {{YKS_FORMAT_HTML, "html"}}, {{YKS_FORMAT_XML, "xml"}}};
  std::vector<Database> databases;
  std::vector<View> views;
};

// These look through any of the catalog's lists, and answer null when it has no such item.
template <typename Items>
auto FindById(Items& items, uint32_t id) -> decltype(items.data()) {
  for (auto& item : items) {
    if (item.dict.id == id) return &item;
  }
  return nullptr;
}

template <typename Items>
auto FindByName(Items& items, std::string_view name) -> decltype(items.data()) {
  for (auto& item : items) {
    if (SameName(item.dict.name, name)) return &item;
  }
  return nullptr;
}

// Whether the column's value is cut into words.
inline bool HoldsText(const Column& column) {
  return column.kind == ColumnKind::kText || column.kind == ColumnKind::kDocument;
}

// The place of an attribute among the column's, or their number when it is not one of them.
inline size_t FindAttribute(const Column& column, std::string_view name) {
  size_t place = 0;
  while (place < column.attributes.size() && !SameName(column.attributes[place].name, name))
    ++place;
  return place;
}

}  // namespace kernel
