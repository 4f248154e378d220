// The names of a result's files, and their deletion. No deletion raises an error.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "history/stored.h"

namespace kvo {

inline constexpr char kReportKind[] = "LIST";
inline constexpr char kStepKind[] = "STEP";
inline constexpr char kRequestKind[] = "DESC";
inline constexpr char kRingFolder[] = "VIRT";
inline constexpr char kHeadName[] = "HEAD";

// A result's files are named by its number, or by this while the result that it replaces has that.
inline uint32_t StandInStem(ResultNumber number) { return number + 0x10000u; }

std::string ResultFilePath(const std::string& directory, uint32_t stem, std::string_view kind);
std::string SectionKind(uint16_t section);

// Deletes the files that a listed result has.
void HistResultFilesDelete(const std::string& directory, const HistEntry& entry);
// Deletes whatever files there are of a stem. This reads the whole directory.
void HistStemDelete(const std::string& directory, uint32_t stem);
// Deletes the files of results that are listed nowhere any more.
void HistLeftoversDelete(const std::string& directory);

// Deletes what a process that died left in the directory: the files of results whose numbers are
// not among `kept`, under their own stems or their stand-ins, and other processes' temporary files.
// This reads the whole directory.
void HistStraysDelete(const std::string& directory, std::span<const ResultNumber> kept);

// Gives the files of the entry's stand-in stem their proper names. It may be repeated.
bool HistResultFilesMove(const std::string& directory, const HistEntry& entry);

}  // namespace kvo
