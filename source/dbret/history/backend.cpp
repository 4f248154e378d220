#include "history/backend.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "history/directory.h"
#include "history/file_image.h"
#include "history/result_files.h"

namespace kvo {
namespace {

constexpr size_t kEntriesPerScan = 128;

bool SameBytes(const HistEntry& a, const HistEntry& b) {
  // NOLINTNEXTLINE(bugprone-suspicious-memory-comparison): byte for byte, as stored
  return std::memcmp(&a, &b, sizeof(a)) == 0;
}

// Puts back the header and the entries from `first` on as they were read; what cannot be put back
// stays as the failed store left it, which is as safe as a death at that point. A file that has
// lost a write takes no more, so the list is opened afresh for it.
void RestoreList(HistList& list, const HistListImage& before, size_t first) {
  Quietly([&] {
    list.ops->close(list);
    if (!list.ops->open(list)) return false;
    list.header = before.header;
    const std::span<const HistEntry> old_entries = before.entries;
    const bool is_put_back =
        first >= old_entries.size() || list.ops->put_entry(list, first, old_entries.subspan(first));
    return is_put_back && list.ops->write_header(list);
  });
  list.header = before.header;
}

// ---- What both back-ends share: they differ in how entries are kept, not in what is done ----

// From the end, where the results that are asked for usually are, and where the whole copy is of an
// entry that a dying process left in the list twice.
std::optional<HistListedEntry> HistListScanEntries(HistList& list, ResultNumber number) {
  std::vector<HistEntry> entries;
  for (size_t end = list.header.entry_count; end > 0; end -= entries.size()) {
    entries.resize(std::min(end, kEntriesPerScan));
    const size_t first = end - entries.size();
    if (!list.ops->list_entries(list, first, entries)) return std::nullopt;
    for (size_t i = entries.size(); i-- > 0;) {
      if (entries[i].number == number) return HistListedEntry{first + i, entries[i]};
    }
  }
  return HistListedEntry{};
}

bool HistListRemoveEntries(HistList& list, std::span<const ResultNumber> numbers) {
  const HistHeadHeader header = list.header;
  const std::optional<std::vector<HistEntry>> before = HistListEntries(list);
  if (!before) return false;
  std::vector<HistEntry> entries = *before;
  std::erase_if(entries, [&](const HistEntry& entry) {
    return std::find(numbers.begin(), numbers.end(), entry.number) != numbers.end();
  });
  return HistListStore(list, {header, *before}, entries);
}

// ---- The file ----

uint64_t EntryOffset(size_t index) { return sizeof(HistHeadHeader) + index * sizeof(HistEntry); }

bool HistHeadOpen(HistList& list) {
  const std::string path = list.directory + kHeadName;
  list.head = FileOpen(DiskFileOps(), path, Y_FILE_UPDATE);
  const std::optional<uint32_t> size = list.head ? FileSeekEnd(list.head) : std::nullopt;
  if (!size) return false;
  if (*size < sizeof(HistHeadHeader)) {
    list.head.reset();
    Y_DeleteFile(path.c_str());
    return Fail(ErrorCode::kBadFileSize, path);
  }
  HistHeadHeader& header = list.header;
  if (!FileRead(list.head, 0, header)) return false;
  // Entries are written before the count that takes them in, so only damage lists more.
  const size_t room = (*size - sizeof(header)) / sizeof(HistEntry);
  if (header.entry_count > room) {
    list.head.reset();
    return Fail(ErrorCode::kBadFileSize, path);
  }
  header.next_number = std::max<ResultNumber>(header.next_number, 1);
  return true;
}

void HistHeadClose(HistList& list) { list.head.reset(); }

bool HistHeadWriteHeader(HistList& list) {
  return FileWrite(list.head, 0, list.header) && FileFlush(list.head);
}

// The file goes with the directory.
void HistHeadRemoveUser(HistList& list) { HistUserForget(list.user); }

bool HistHeadPutEntry(HistList& list, size_t first, std::span<const HistEntry> entries) {
  return FileWriteArray(list.head, EntryOffset(first), entries) && FileFlush(list.head);
}

bool HistHeadListEntries(HistList& list, size_t first, std::span<HistEntry> entries) {
  return FileReadArray(list.head, EntryOffset(first), entries);
}

constexpr HistBackendOps kHeadOps{.open = HistHeadOpen,
                                  .close = HistHeadClose,
                                  .write_header = HistHeadWriteHeader,
                                  .remove_user = HistHeadRemoveUser,
                                  .put_entry = HistHeadPutEntry,
                                  .find_entry = HistListScanEntries,
                                  .list_entries = HistHeadListEntries,
                                  .remove_entries = HistListRemoveEntries};

// ---- Memory ----

bool HistMemOpen(HistList& list) {
  list.header = list.user.memory_list->header;
  return true;
}

void HistMemClose(HistList&) {}

bool HistMemWriteHeader(HistList& list) {
  list.user.memory_list->header = list.header;
  HistMemResize(*list.user.memory_list, list.header.entry_count);
  return true;
}

void HistMemRemoveUserOp(HistList& list) { HistMemRemoveUser(list.user); }

bool HistMemPutEntry(HistList& list, size_t first, std::span<const HistEntry> entries) {
  HistMemList& memory = *list.user.memory_list;
  HistMemResize(memory, std::max(memory.entries.size(), first + entries.size()));
  std::copy(entries.begin(), entries.end(), memory.entries.data() + first);
  return true;
}

bool HistMemListEntries(HistList& list, size_t first, std::span<HistEntry> entries) {
  std::copy_n(list.user.memory_list->entries.data() + first, entries.size(), entries.begin());
  return true;
}

constexpr HistBackendOps kMemoryOps{.open = HistMemOpen,
                                    .close = HistMemClose,
                                    .write_header = HistMemWriteHeader,
                                    .remove_user = HistMemRemoveUserOp,
                                    .put_entry = HistMemPutEntry,
                                    .find_entry = HistListScanEntries,
                                    .list_entries = HistMemListEntries,
                                    .remove_entries = HistListRemoveEntries};

// A process that died may have left files of results that it had evicted or not yet listed, the
// drafts and spare vectors of results whose report or order it was replacing, and temporary files
// of its sorts. Only this process can be running a request, so the results that it has numbers
// reserved for keep their files, and no other is being replaced yet. A listed result that has its
// own names but no report was never reported: its process died before, and no eviction would know
// all of its files. Only a result that is still taking over its names has files under its stand-in
// names: those of another were left by a replacing result whose process died before it was listed.
void HistStraysSweep(HistList& list) {
  Quietly([&] {
    const std::optional<std::vector<HistEntry>> entries = HistListEntries(list);
    if (!entries) return;
    HistKeptFiles kept{list.user.reserved_numbers, list.user.reserved_numbers};
    for (const HistEntry& entry : *entries) {
      const std::string report = ResultFilePath(list.directory, entry.number, kReportKind);
      const bool is_taking_over = entry.takeover != Takeover::kDone;
      if (is_taking_over || Y_IsValidFileName(report.c_str())) kept.own.push_back(entry.number);
      if (is_taking_over) {
        kept.stand_ins.push_back(entry.number);
      } else {
        std::ranges::move(HistUnusedFileNames(entry), std::back_inserter(kept.unused));
      }
    }
    HistStraysDelete(list.directory, kept);
  });
}

// A user without a history has no table.
const HistBackendOps* HistBackendSelect(const HistList& list) {
  if (list.user.memory_list) return &kMemoryOps;
  const std::string path = list.directory + kHeadName;
  return Y_IsValidFileName(path.c_str()) ? &kHeadOps : nullptr;
}

bool OpenWith(HistList& list, const HistBackendOps* ops) {
  list.ops = ops;
  if (ops == nullptr || ops->open(list)) return true;
  list.ops = nullptr;
  return false;
}

}  // namespace

HistList::~HistList() {
  if (ops != nullptr) ops->close(*this);
}

bool HistBackendOpen(HistList& list) {
  const bool is_first = HistUserIsFirstOpen(list.user.user);
  if (!OpenWith(list, HistBackendSelect(list))) return false;
  if (is_first && list.ops == &kHeadOps) HistStraysSweep(list);
  return true;
}

bool HistBackendCreate(HistList& list, const tagYKS_UserDict& user_record) {
  if (!HistDirectory(list.user.user, true)) return false;
  HistLeftoversDelete(list.directory);
  const HistHeadHeader header{.user = list.user.user, .user_record = user_record, .next_number = 1};
  if (HistMemTakesUsers()) {
    list.user.memory_list = HistMemList{.header = header, .directory = list.directory};
    return OpenWith(list, &kMemoryOps);
  }
  std::string image;
  ImageAppend(image, header);
  return ImageReplace(list.directory + kHeadName, image) && OpenWith(list, &kHeadOps);
}

std::optional<HistListedEntry> HistListFindEntry(HistList& list, ResultNumber number) {
  if (list.ops == nullptr) return HistListedEntry{};
  std::optional<HistListedEntry> listed = list.ops->find_entry(list, number);
  if (!listed || listed->entry.number == kNoResult) return listed;
  if (!HistListTakeOver(list, *listed, nullptr)) return std::nullopt;
  return listed;
}

std::optional<HistListedEntry> HistListGetEntry(HistList& list, ResultNumber number) {
  const std::optional<HistListedEntry> listed = HistListFindEntry(list, number);
  if (!listed || listed->entry.number != kNoResult) return listed;
  HistNotFoundRaise(number);
  return std::nullopt;
}

bool HistListPutEntry(HistList& list, const HistListedEntry& listed) {
  return list.ops->put_entry(list, listed.index, {&listed.entry, 1});
}

bool HistListTakeOver(HistList& list, HistListedEntry& listed, const HistEntry* replaced) {
  HistEntry& entry = listed.entry;
  if (entry.takeover == Takeover::kOldFilesRemain) {
    if (replaced != nullptr) {
      HistResultFilesDelete(list.directory, *replaced);
    } else {
      HistStemDelete(list.directory, entry.number);
    }
    entry.takeover = Takeover::kMovingFiles;
    if (!HistListPutEntry(list, listed)) return false;
  }
  if (entry.takeover == Takeover::kDone) return true;
  entry.takeover = Takeover::kDone;
  return HistResultFilesMove(list.directory, entry) && HistListPutEntry(list, listed);
}

std::optional<std::vector<HistEntry>> HistListEntries(HistList& list) {
  std::vector<HistEntry> entries;
  entries.reserve(list.header.entry_count + 1u);
  entries.resize(list.header.entry_count);
  if (!entries.empty() && !list.ops->list_entries(list, 0, entries)) return std::nullopt;
  return entries;
}

// Entries only ever move towards the front, so one is overwritten only after it has been copied.
// The count changes last. While it stays, the header goes first: a skipped number harms nobody
// when the process dies. A write that fails, though, puts back what was written before it, so
// that the number and the entries stay as they were.
bool HistListStore(HistList& list, const HistListImage& before,
                   std::span<const HistEntry> entries) {
  const std::span<const HistEntry> old_entries = before.entries;
  const auto changed = std::mismatch(entries.begin(), entries.end(), old_entries.begin(),
                                     old_entries.end(), SameBytes)
                           .first;
  const auto first = static_cast<size_t>(changed - entries.begin());
  const auto put = [&] { return list.ops->put_entry(list, first, entries.subspan(first)); };
  list.header.entry_count = static_cast<uint16_t>(entries.size());
  const bool is_stored = entries.size() == old_entries.size()
                             ? list.ops->write_header(list) && put()
                             : put() && list.ops->write_header(list);
  if (!is_stored) RestoreList(list, before, first);
  return is_stored;
}

void HistListRemoveUser(HistList& list) {
  if (list.ops != nullptr) {
    list.ops->remove_user(list);
  } else {
    HistUserForget(list.user);
  }
}

bool HistNotFoundRaise(ResultNumber number) {
  return Fail(ErrorCode::kNoSuchResult, std::to_string(number));
}

}  // namespace kvo
