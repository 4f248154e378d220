#include <gtest/gtest.h>

#include "describe.h"

namespace kvo::testing {
namespace {

// A delimited argument with an odd number of quotes gets the one that is most likely missing. When
// it ends in a quote and begins with one, the quote is missing before the first item that follows a
// closed one without its own opening quote.
TEST(FunctionCall, PutsTheMissingQuoteBeforeTheItemThatLacksIt) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"LIKE(\x7F'x' y'\x7F)", "LIKE{'x' 'y'} l5 u3"},
      {"LIKE(\x7F'x' 'y' z'\x7F)", "LIKE{'x' 'y' 'z'} l5 u3"},
      {"LIKE(\x7F'x'y'\x7F)", "LIKE{'x''y'} l5 u3"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(QueryOutcome(text), expected) << text;
}

}  // namespace
}  // namespace kvo::testing
