// The same work done by Xapian.
#pragma once

#include <xapian.h>

#include "corpus.h"

namespace bench {

// Builds and compacts its index under `data` unless that is there.
Xapian::Database OpenYardstick(const Corpus& corpus, const std::filesystem::path& data);
// Answers the exact number of hits.
uint64_t AskYardstick(const Xapian::Database& database, const Query& query);

}  // namespace bench
