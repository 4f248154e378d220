// A result of words, not records.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/text.h"
#include "history/rethistkit.h"

namespace kvo {

struct HistTerm {
  std::string text;  // empty: there is none at that position
  uint32_t record_count = 0;
  uint64_t total_count = 0;
  uint16_t attribute = 0;
};

// Makes the result being built one of words in `charset`. It may be called again.
void HistTermsBegin(HistHandle& handle, Charset charset, uint32_t limit);
// Fails with kWordLimit beyond the limit, which does not keep the result from being committed. The
// commit gives the report the number of words as its hits.
bool HistTermAppend(HistHandle& handle, const HistTerm& term);

bool HistIsWordResult(const HistEntry& entry);
std::optional<HistTerm> HistTermsRead(HistHandle& handle, uint32_t position);

}  // namespace kvo
