#include "history/result_files.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <optional>
#include <vector>

#include "history/file_image.h"
#include "store/file.h"

namespace kvo {
namespace {

constexpr uint32_t kCopyBytes = 64 * 1024;
constexpr std::string_view kVectorKindStems[kVectorPairs] = {"VECT", "VECTB"};
constexpr ResultNumber kLastResultNumber = std::numeric_limits<ResultNumber>::max();

// All but the report's, which is saved after the others.
std::vector<std::string> KindsOfFiles(const HistEntry& entry) {
  std::vector<std::string> kinds{kStepKind};
  // Counting down ends even when the highest section is 65535, where a 16-bit counter going up
  // would wrap round. An entry with 3 sections gives SECT_3, SECT_2 and SECT_1.
  for (uint16_t section = entry.highest_section; section > 0; --section) {
    kinds.push_back(SectionKind(section));
  }
  const uint16_t pair = entry.vector_pair % kVectorPairs;
  // With one vector file there is a table alone, with two also its data.
  if (entry.vector_files > 0) kinds.push_back(VectorTableKind(pair));
  if (entry.vector_files > 1) kinds.push_back(VectorDataKind(pair));
  if (entry.is_incremental) kinds.emplace_back(kRequestKind);
  return kinds;
}

// The vector files that the entry does not use, which a process that died while it replaced the
// vector may have left. They are only ever on disk.
std::vector<std::string> UnusedVectorKinds(const HistEntry& entry) {
  const std::vector<std::string> used = KindsOfFiles(entry);
  std::vector<std::string> kinds;
  for (uint16_t pair = 0; pair < kVectorPairs; ++pair) {
    for (std::string kind : {VectorTableKind(pair), VectorDataKind(pair)}) {
      // An entry that has the table of pair 1 and no data leaves VECT, VECT1 and VECTB1 as unused.
      if (std::find(used.begin(), used.end(), kind) == used.end()) kinds.push_back(kind);
    }
  }
  return kinds;
}

bool Copy(const File& from, const std::string& to_path) {
  const std::optional<uint32_t> size = FileSeekEnd(from);
  File to = size ? FileCreate(ResultFileOps(), to_path) : nullptr;
  // Finding the size has left the position at the end, so it goes back to the start.
  if (!to || !FileSeek(from, 0)) return false;
  std::vector<std::byte> buffer(std::min(*size, kCopyBytes));
  for (uint32_t left = *size; left > 0;) {
    const uint32_t count = std::min(left, kCopyBytes);
    const std::span piece(buffer.data(), count);
    if (!FileReadBytes(from, piece) || !FileWriteBytes(to, piece)) return false;
    left -= count;
  }
  // Closing can fail as well, and then the copy does not count.
  return FileClose(to);
}

// Memory files cannot be renamed. A file that is not there has been moved already.
bool Move(const std::string& from, const std::string& to) {
  if (Y_IsValidFileName(from.c_str())) return Y_RenameFile(from.c_str(), to.c_str());
  File file;
  Quietly([&] { file = FileOpen(ResultFileOps(), from, Y_FILE_READ); });
  // This lets a move that was broken off be run again from the beginning.
  if (!file) return true;
  if (!Copy(file, to)) return false;
  // The file is closed before it is deleted.
  file.reset();
  return ResultFileOps().delete_file(from.c_str());
}

struct FileOfResult {
  ResultNumber number = kNoResult;
  bool is_stand_in = false;
};

// The result whose file this is, when it is named as one.
std::optional<FileOfResult> ResultOfFile(std::string_view name) {
  uint32_t stem = 0;
  const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), stem);
  // Numbers are written without leading zeros, so "07.SECT_1" is not taken for a file of result 7.
  // When digits fill the whole name, the character after it is read, so the view must come from a
  // string that ends with a zero.
  if (error != std::errc{} || end == name.data() || *end != '.' || name.front() == '0') {
    return std::nullopt;
  }
  if (stem > StandInStem(kLastResultNumber)) return std::nullopt;
  const bool is_stand_in = stem >= StandInStem(0);
  return FileOfResult{static_cast<ResultNumber>(is_stand_in ? stem - StandInStem(0) : stem),
                      is_stand_in};
}

bool IsStray(std::string_view name, const HistKeptFiles& kept) {
  const std::optional<FileOfResult> file = ResultOfFile(name);
  // A name that is not a result's is left alone unless it is another process's temporary file. A
  // result's file is stray when its number is not kept, or when its very name is listed as unused.
  if (!file) return Y_IsOtherProcessTempName(std::string(name).c_str()) != 0;
  const std::vector<ResultNumber>& numbers = file->is_stand_in ? kept.stand_ins : kept.own;
  return std::find(numbers.begin(), numbers.end(), file->number) == numbers.end() ||
         std::find(kept.unused.begin(), kept.unused.end(), name) != kept.unused.end();
}

}  // namespace

std::string ResultFilePath(const std::string& directory, uint32_t stem, std::string_view kind) {
  // No separator is added, so the directory must end with one: "d/", 7 and "SECT_2" give
  // "d/7.SECT_2".
  return (directory + std::to_string(stem) + '.').append(kind);
}

std::string SectionKind(uint16_t section) { return "SECT_" + std::to_string(section); }

std::string VectorTableKind(uint16_t pair) {
  return std::string(kVectorKindStems[pair % kVectorPairs]);
}

std::string VectorDataKind(uint16_t pair) { return VectorTableKind(pair) + '1'; }

uint16_t VectorPairForNew(const HistEntry& entry) {
  // The new vector goes to the next pair, so its files do not overwrite those in use.
  return entry.vector_files > 0 ? static_cast<uint16_t>((entry.vector_pair + 1) % kVectorPairs)
                                : uint16_t{0};
}

void HistResultFilesDelete(const std::string& directory, const HistEntry& entry) {
  // Until the takeover is done the files may lie under either stem, so both are cleared.
  if (entry.takeover != Takeover::kDone) {
    HistStemDelete(directory, entry.number);
    HistStemDelete(directory, StandInStem(entry.number));
    return;
  }
  Quietly([&] {
    Y_DeleteFile(ResultFilePath(directory, entry.number, kReportKind).c_str());
    for (const std::string& kind : KindsOfFiles(entry)) {
      ResultFileOps().delete_file(ResultFilePath(directory, entry.number, kind).c_str());
    }
  });
}

std::vector<std::string> HistUnusedFileNames(const HistEntry& entry) {
  // The empty directory gives bare names, the form that IsStray compares.
  const auto name = [&](std::string_view kind) { return ResultFilePath({}, entry.number, kind); };
  std::vector<std::string> names{ImageDraftPath(name(kReportKind))};
  for (const std::string& kind : UnusedVectorKinds(entry)) names.push_back(name(kind));
  return names;
}

void HistStemDelete(const std::string& directory, uint32_t stem) {
  Quietly([&] {
    // The dot keeps the files of 120 out when 12 is deleted.
    ResultFileOps().delete_files(directory.c_str(), (std::to_string(stem) + ".*").c_str());
  });
}

void HistLeftoversDelete(const std::string& directory) {
  Quietly([&] {
    ResultFileOps().delete_files(directory.c_str(), "*.*");
    Y_RemoveDir((directory + kRingFolder).c_str());
  });
}

void HistStraysDelete(const std::string& directory, const HistKeptFiles& kept) {
  std::vector<std::string> names;
  const auto note = [](const char* name, void* context) {
    static_cast<std::vector<std::string>*>(context)->emplace_back(name);
  };
  Quietly([&] {
    // The names are gathered first, so nothing is deleted while the directory is being listed.
    DiskFileOps().list_files(directory.c_str(), note, &names);
    for (const std::string& name : names) {
      if (IsStray(name, kept)) DiskFileOps().delete_file((directory + name).c_str());
    }
  });
}

bool HistResultFilesMove(const std::string& directory, const HistEntry& entry) {
  for (const std::string& kind : KindsOfFiles(entry)) {
    // The first failure ends the loop and leaves the files moved so far under the final number.
    if (!Move(ResultFilePath(directory, StandInStem(entry.number), kind),
              ResultFilePath(directory, entry.number, kind))) {
      return false;
    }
  }
  return true;
}

}  // namespace kvo
