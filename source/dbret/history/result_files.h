// The names of a result's files, and their deletion. No deletion raises an error.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "history/stored.h"

namespace kvo {

inline constexpr char kReportKind[] = "LIST";
inline constexpr char kStepKind[] = "STEP";
inline constexpr char kRequestKind[] = "DESC";
inline constexpr char kRingFolder[] = "VIRT";
inline constexpr char kHeadName[] = "HEAD";

// The sort vector's files under each set of names: the table, and the records of a split vector.
inline constexpr uint16_t kVectorPairs = 2;
std::string VectorTableKind(uint16_t pair);
std::string VectorDataKind(uint16_t pair);
// The set of names that a new vector of the result takes: while the result has a vector, the one
// that it does not use.
uint16_t VectorPairForNew(const HistEntry& entry);

// A result's files are named by its number, or by this while the result that it replaces has that.
inline uint32_t StandInStem(ResultNumber number) { return number + 0x10000u; }

std::string ResultFilePath(const std::string& directory, uint32_t stem, std::string_view kind);
std::string SectionKind(uint16_t section);

// Deletes the files that a listed result has. What a process that died may have left beside them
// is for HistStraysDelete.
void HistResultFilesDelete(const std::string& directory, const HistEntry& entry);
// The names in its directory of the files that a listed result does not use, but that a process
// that died while it replaced the result's report or vector may have left: the report's draft, and
// the vector files of the other set of names (or of both, when the result has no vector).
std::vector<std::string> HistUnusedFileNames(const HistEntry& entry);
// Deletes whatever files there are of a stem. This reads the whole directory.
void HistStemDelete(const std::string& directory, uint32_t stem);
// Deletes the files of results that are listed nowhere any more.
void HistLeftoversDelete(const std::string& directory);

// The results whose files are kept: under their own names, and under their stand-in names; less
// the names in `unused`.
struct HistKeptFiles {
  std::vector<ResultNumber> own;
  std::vector<ResultNumber> stand_ins;
  std::vector<std::string> unused;
};

// Deletes what a process that died left in the directory: the files of results that are not kept
// under the names that they have, the unused files of those that are, and other processes'
// temporary files. This reads the whole directory.
void HistStraysDelete(const std::string& directory, const HistKeptFiles& kept);

// Gives the files of the entry's stand-in stem their proper names. It may be repeated.
bool HistResultFilesMove(const std::string& directory, const HistEntry& entry);

}  // namespace kvo
