#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/test_server.h"

namespace {

Json Catalog() {
  const Json texts = {"ka ke", "mo\nka ke", "ka\nke", "mo\nmo\nka ke", "ko\nke", "ke\nko ke"};
  Json records = Json::array();
  for (const Json& text : texts) records.push_back({{"body", text}});
  return {{"databases",
           {{{"name", "d"},
             {"default_column", "body"},
             {"columns", {{{"name", "body"}, {"type", "text"}}}},
             {"records", records}}}}};
}

// An operator's segment bound, handed to its operands, must keep matching what it matched: the
// tighter of two bounds stands, and an operand that cannot take the bound over leaves it with the
// operator.
TEST(Restrictions, HandingSegmentBoundsDownKeepsWhatMatches) {
  const TestServer server(Catalog());
  const struct {
    const char* query;
    IdList ids;
  } cases[] = {
      {"ka/SEG<1 AND/SEG<=1 ke", {1}},
      {"ka/SEG<=1 AND/SEG<1 ke", {1}},
      {"ka/SEG>=1 AND/SEG<=1 ke", {2}},
      {"ka/SEG<=2 AND/SEG>1 ke", {4}},
      {"ka/SEG!=1 AND/SEG<=1 ke", {1}},
      {"ka AND/SEG>=1 ke", {2, 4}},
      {"(ka OR ko) AND/SEG=1 ke", {2, 6}},
      {"ke AND/SEG=1 (ka OR ko)", {2, 6}},
      {"ke/SEG>=1 AND/SEG<=1 (ka OR ko)", {2, 6}},
      {"ka/TIT PRE/SEN ke", {1}},
      {"ka/SEG>0 PRE/SEN/SEG<2 ke", {2}},
  };
  for (const auto& [query, ids] : cases) EXPECT_EQ(server.Ids(query), ids) << query;
}

}  // namespace
