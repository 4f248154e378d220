/*
 * Builds reports in memory and converts them to and from the image that is kept on disk. An image
 * holds a fixed header, the report's values, then for each entry its fixed part, prompt and
 * values, and last the classes; ReportImage and ReportFromImage must walk it in the same order.
 * Saving and loading both hold the user's mutex while they touch the file. Counts read from an
 * image are compared with the bytes that are left before memory is allotted for them.
 */
#include "history/report.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/text.h"
#include "history/directory.h"
#include "history/file_image.h"
#include "history/handle_state.h"
#include "history/result_files.h"

namespace kvo {
namespace {

// Written byte for byte, so the order and width of the members are the file format, and the
// assertion below catches a change of size. Members that ReportImage does not name are written as
// zeros.
struct StoredReport {
  ResultNumber result;
  uint16_t cache_state;
  uint32_t history_count;
  uint32_t reserved;
  uint32_t hits;
  uint32_t ordered;
  uint32_t positions;
  uint32_t has_values;
  uint32_t value_count;
  uint32_t entry_count;
  uint32_t has_entries;
  uint16_t tag;
  uint16_t padding;
  uint32_t spare;
  uint32_t class_count;
  uint32_t has_classes;
};
static_assert(sizeof(StoredReport) == 56);

struct StoredReportEntry {
  char name[YKS_NAME_SIZE];
  char owner_name[YKS_NAME_SIZE];
  uint32_t view;
  uint32_t database;
  int32_t charset;
  uint32_t flags;
  uint32_t hits;
  uint32_t positions;
  uint32_t has_values;
  int32_t error;
  uint32_t prompt_size;  // with its zero
};
static_assert(sizeof(StoredReportEntry) == 100);

struct StoredClass {
  uint32_t has_text;
  uint32_t count;
  uint32_t number;
  int32_t charset;
};
static_assert(sizeof(StoredClass) == 16);

// Each copies the members that mean the same in memory and in the file, in either direction.
void CopyCounts(const auto& from, auto& to) {
  to.result = from.result;
  to.cache_state = from.cache_state;
  to.history_count = from.history_count;
  to.hits = from.hits;
  to.ordered = from.ordered;
  to.positions = from.positions;
  to.tag = from.tag;
}

// Leaves out the prompt and the values, which differ in form between memory and file and are
// handled by the callers.
void CopyEntry(const auto& from, auto& to) {
  SetField(to.name, FieldText(from.name));
  SetField(to.owner_name, FieldText(from.owner_name));
  to.view = from.view;
  to.database = from.database;
  to.charset = from.charset;
  to.flags = from.flags;
  to.hits = from.hits;
  to.positions = from.positions;
  to.error = from.error;
}

void* AllocateZeroed(uint64_t size) {
  // Where size_t has 32 bits, a larger size is refused here and not cut to a small block that the
  // caller would overrun.
  if (size != static_cast<size_t>(size)) throw std::bad_alloc();
  return OrUnwind(Y_MemAlloc(static_cast<size_t>(size), 1));
}

void SetPrompt(ReportDatabaseEntry& entry, std::string_view prompt) {
  // The buffer is allotted once at full size, so a later prompt can be written into it whatever
  // its length. A longer text is cut to leave room for the zero, which goes right after the
  // characters copied.
  if (entry.prompt == nullptr) entry.prompt = static_cast<char*>(AllocateZeroed(Y_PROMPT_SIZE));
  entry.prompt[prompt.copy(entry.prompt, Y_PROMPT_SIZE - 1)] = '\0';
}

// Gives an empty span for null values, whatever the count, so that callers can append or take them
// without a test.
std::span<double> Values(const tagYKS_RETReport& report, double* values) {
  return {values, values != nullptr ? report.value_count : 0};
}

void AppendClasses(std::string& image, std::span<const ReportClass> classes) {
  std::string section;
  for (const ReportClass& each : classes) {
    ImageAppend(section, StoredClass{1, each.count, each.number, each.charset});
  }
  // All the texts follow all the fixed parts, in the same order. The size put in front counts
  // both, but not itself.
  for (const ReportClass& each : classes) ImageAppendText(section, TextOf(each.text));
  ImageAppend(image, static_cast<uint32_t>(section.size()));
  image += section;
}

std::string ReportImage(const tagYKS_RETReport& report) {
  StoredReport header{.has_values = report.values != nullptr,
                      .value_count = report.value_count,
                      .entry_count = static_cast<uint32_t>(report.entry_count),
                      .has_entries = report.entry_count > 0,
                      .class_count = report.class_count,
                      .has_classes = report.class_count > 0};
  CopyCounts(report, header);
  std::string image;
  ImageAppend(image, header);
  ImageAppendArray(image, Values(report, report.values));
  for (const ReportDatabaseEntry& entry : ReportEntries(report)) {
    StoredReportEntry stored{.has_values = entry.values != nullptr};
    CopyEntry(entry, stored);
    // The prompt "abc" is stored with size 4 and an empty one with size 1, so 0 is left to mean
    // that there was none.
    if (entry.prompt) stored.prompt_size = static_cast<uint32_t>(std::strlen(entry.prompt) + 1);
    ImageAppend(image, stored);
    ImageAppendArray(image, std::span(entry.prompt, stored.prompt_size));
    ImageAppendArray(image, Values(report, entry.values));
  }
  if (report.class_count > 0) AppendClasses(image, {report.classes, report.class_count});
  return image;
}

bool TakeEntry(std::string_view& rest, const tagYKS_RETReport& report, ReportDatabaseEntry& entry) {
  StoredReportEntry stored;
  if (!ImageTake(rest, stored) || stored.prompt_size > rest.size()) return false;
  CopyEntry(stored, entry);
  if (stored.prompt_size > 0) SetPrompt(entry, rest.substr(0, stored.prompt_size));
  rest.remove_prefix(stored.prompt_size);
  // The values point into the report's one block, which the report frees, so dropping the pointer
  // loses no memory.
  if (!stored.has_values) entry.values = nullptr;
  return ImageTakeArray(rest, Values(report, entry.values));
}

bool TakeClasses(std::string_view rest, uint32_t count, tagYKS_RETReport& report) {
  uint32_t size = 0;
  // The classes end the image, so their size must match what is left exactly. The count is held to
  // it before the vector is made: a size of 40 has room for 2 fixed parts of 16 bytes.
  if (!ImageTake(rest, size) || size != rest.size() || count > size / sizeof(StoredClass)) {
    return false;
  }
  std::vector<StoredClass> stored(count);
  ImageTakeArray(rest, std::span(stored));
  std::vector<ReportClass> classes;
  for (const StoredClass& each : stored) {
    const std::optional<std::string_view> text = ImageTakeText(rest);
    if (!text) return false;
    // These texts still point into the image. ReportSetClasses copies them before the image goes
    // away.
    classes.push_back({const_cast<char*>(text->data()), each.count, each.number, each.charset});
  }
  ReportSetClasses(report, classes);
  return rest.empty();
}

// Null when the image is not a report's.
Report ReportFromImage(std::string_view rest) {
  StoredReport header;
  // An entry takes at least 100 bytes, so with 250 bytes left a count of 3 is refused before
  // anything is allotted.
  if (!ImageTake(rest, header) || header.entry_count > rest.size() / sizeof(StoredReportEntry)) {
    return nullptr;
  }
  Report report = ReportAllocate(header.entry_count);
  CopyCounts(header, *report);
  if (header.has_values) {
    // Dividing cannot overflow as a product of the two counts could. With 800 bytes left and 3
    // entries, at most 800 / 8 / 4 = 25 values pass.
    if (header.value_count > rest.size() / sizeof(double) / (header.entry_count + 1))
      return nullptr;
    ReportAllotValues(*report, header.value_count);
    ImageTakeArray(rest, Values(*report, report->values));
  }
  for (ReportDatabaseEntry& entry : ReportEntries(*report)) {
    // On failure the owning pointer frees the report with the prompts taken so far.
    if (!TakeEntry(rest, *report, entry)) return nullptr;
  }
  if (header.class_count > 0 && !TakeClasses(rest, header.class_count, *report)) return nullptr;
  // A host finds the counts of a class among the values.
  if (report->values != nullptr && report->class_count > report->value_count) return nullptr;
  return report;
}

}  // namespace

Report ReportAllocate(size_t entry_count) {
  const uint64_t size =
      sizeof(tagYKS_RETReport) + uint64_t{entry_count} * sizeof(ReportDatabaseEntry);
  Report report(static_cast<tagYKS_RETReport*>(AllocateZeroed(size)));
  report->entry_count = static_cast<int32_t>(entry_count);
  // The entries lie in the same block, right behind the report, and so are not freed by
  // themselves.
  if (entry_count > 0) report->entries = reinterpret_cast<ReportDatabaseEntry*>(report.get() + 1);
  return report;
}

void ReportFree(tagYKS_RETReport* report) {
  if (report == nullptr) return;
  // Each prompt is a block of its own. The values of the entries are parts of report->values, and
  // the texts of the classes lie in the block of the classes, so one call frees each of those.
  for (const ReportDatabaseEntry& entry : ReportEntries(*report)) Y_MemFree(entry.prompt);
  Y_MemFree(report->values);
  Y_MemFree(report->classes);
  Y_MemFree(report);
}

void ReportEntryError(ReportDatabaseEntry& entry, const SavedError& error) {
  SetPrompt(entry, FieldText(error.prompt));
  entry.error = static_cast<int32_t>(error.code);
  entry.flags = 0;
}

void ReportAllotValues(tagYKS_RETReport& report, size_t count) {
  // One block serves the report and all its entries. With 3 entries and a count of 4 it holds 16
  // values: the report's start at 0 and the entries' at 4, 8 and 12. With a count of 0 all the
  // pointers become null.
  const uint64_t size = (ReportEntries(report).size() + uint64_t{1}) * count * sizeof(double);
  auto* values = count > 0 ? static_cast<double*>(AllocateZeroed(size)) : nullptr;
  Y_MemFree(std::exchange(report.values, values));
  report.value_count = static_cast<uint32_t>(count);
  for (ReportDatabaseEntry& entry : ReportEntries(report)) entry.values = values += count;
}

void ReportSetClasses(tagYKS_RETReport& report, std::span<const ReportClass> classes) {
  uint64_t size = classes.size_bytes();
  for (const ReportClass& each : classes) size += TextOf(each.text).size() + 1;
  auto* copies = size > 0 ? static_cast<ReportClass*>(AllocateZeroed(size)) : nullptr;
  // The texts follow the array in the same block. For "ab" and "c" they take 5 bytes, and the
  // second starts 3 bytes after the first; the zeros between them come from the allocation.
  char* text = reinterpret_cast<char*>(copies + classes.size());
  for (size_t i = 0; i < classes.size(); ++i) {
    copies[i] = classes[i];
    copies[i].text = text;
    text += TextOf(classes[i].text).copy(text, std::string_view::npos) + 1;
  }
  // The old block is freed after the copying, so `classes` may be the report's own.
  Y_MemFree(std::exchange(report.classes, copies));
  report.class_count = static_cast<uint32_t>(classes.size());
}

bool HistReportSave(uint32_t user, const tagYKS_RETReport& report) {
  if (report.result == kNoResult) return true;
  const std::optional<std::string> directory = HistDirectory(user, false);
  if (!directory) return false;
  const std::string path = ResultFilePath(*directory, report.result, kReportKind);
  const std::string image = ReportImage(report);
  const HistUser node = HistUserInsert(user);
  const MutexLock lock(node->mutex.get());
  // The first is saved before anybody is told of the result. A later one must not outlive it. A
  // result is listed before its report is saved, so the report appears whole or not at all.
  const bool is_first = HistNumberIsReserved(*node, report.result);
  if (is_first || Y_IsValidFileName(path.c_str())) return ImageReplace(path, image);
  // With no report file to replace, the result must still open; otherwise nothing is written.
  return HistHandleOpen(user, report.result) && ImageReplace(path, image);
}

Report HistReportLoad(uint32_t user, ResultNumber number) {
  const HistUser node = HistUserInsert(user);
  const MutexLock lock(node->mutex.get());
  // The result is opened first, so a report file without its result is not loaded.
  const HistHandlePtr handle = HistHandleOpen(user, number);
  if (!handle) return nullptr;
  const std::string path = HistFilePath(*handle, number, kReportKind);
  const std::optional<std::string> image = ImageLoad(path);
  if (!image) return nullptr;
  Report report = ReportFromImage(*image);
  if (!report) Fail(ErrorCode::kBadFileSize, path);
  return report;
}

}  // namespace kvo
