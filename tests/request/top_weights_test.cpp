// An incremental search that is asked to mark its strongest records has a sort by date put them
// first, where no record holds all that was asked.
#include <gtest/gtest.h>

#include "support/test_server.h"

namespace {

// The more of a record's words are "ka", the stronger it is: 1, 3, 5, 2, 4.
Json Catalog() {
  return {
      {"databases",
       {{{"name", "d"},
         {"default_column", "body"},
         {"columns", {{{"name", "body"}, {"type", "text"}}, {{"name", "day"}, {"type", "date"}}}},
         {"records",
          {{{"body", "ka ka ka ka"}, {"day", "2020.01.01"}},
           {{"body", "ka x"}, {"day", "2021.01.01"}},
           {{"body", "ka ka ka x"}, {"day", "2019.01.01"}},
           {{"body", "ka x x x x x x"}, {"day", "2022.01.01"}},
           {{"body", "ka ka x"}, {"day", "2018.01.01"}}}}}}}};
}

TEST(TopWeights, TheStrongestRecordsComeFirstInADateOrder) {
  const TestServer server(Catalog());
  const struct {
    Json switches;
    int top;
    IdList ids;
  } cases[] = {
      {Json::array(), 2, {4, 2, 1, 3, 5}},
      {{"top_weights"}, 2, {1, 3, 4, 2, 5}},
      {{"top_weights"}, 3, {1, 3, 5, 4, 2}},
  };
  for (const auto& [switches, top, ids] : cases) {
    const Json request = {
        {"sort", "-day"}, {"incremental", 1}, {"top", top}, {"switches", switches}};
    EXPECT_EQ(server.FetchIds(server.Search("ka", request)), ids) << request;
  }
}

}  // namespace
