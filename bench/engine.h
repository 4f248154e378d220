// The work done by the engine, through its exports. A request that fails throws host::Refusal.
#pragma once

#include "corpus.h"
#include "server.h"

namespace bench {

inline constexpr char kWhole[] = "whole";        // a database of all the records
inline constexpr char kFirstPart[] = "part0";    // one of an eighth of them
inline constexpr char kAllParts[] = "allparts";  // a view of eight such

// Loads them into a home under `data` unless that is there, and answers the home.
std::filesystem::path LoadHome(const Corpus& corpus, const std::filesystem::path& data);

// Answers the exact number of hits.
uint64_t AskEngine(const char* source, const Query& query, tagHYTGROUP* group = nullptr);
// Puts every record in order of its number.
void SortEverything(const char* source, tagHYTGROUP* group);

}  // namespace bench
