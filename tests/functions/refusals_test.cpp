// What a function or a value cannot mean on the column that it is asked of is refused, with what
// the query said.
#include <gtest/gtest.h>

#include "support/test_server.h"

namespace {

Json Catalog() {
  return {{"databases",
           {{{"name", "d"},
             {"default_column", "body"},
             {"columns",
              {{{"name", "body"}, {"type", "text"}},
               {{"name", "n"}, {"type", "int32"}},
               {{"name", "blob"}, {"type", "binary"}}}},
             {"records",
              {{{"body", "ferry to the harbour"}, {"n", 5}},
               {{"body", "cost 12 boats"}, {"n", 7}}}}}}}};
}

TEST(Refusals, WhatAColumnCannotBeAsked) {
  const TestServer server(Catalog());
  const struct {
    const char* query;
    int code;
    const char* prompt;
  } cases[] = {
      {"body = a TO b", 18526, "a TO b"},
      {"body = BETWEEN[a, b]", 18530, "BEYOND/BETWEEN"},
      {"body = DATA(ferry)", 18555, "body"},
      {"blob = BETWEEN[a, b]", 18047, "blob"},
      {"RANGE[ten, 100]", 18531, "RANGE[ten, 100]"},
      {"RANGE[10, many]", 18531, "RANGE[10, many]"},
      {"DOCID = x", 18528, "x"},
      {"DOCID = 3,x", 18528, "3,x"},
      {"DOCID > x", 18528, "x"},
      {"DOCID <= 2x", 18528, "2x"},
  };
  for (const auto& [query, code, prompt] : cases) {
    const Json reply = server.Search(query);
    EXPECT_EQ(ErrorOf(reply), code) << query << " " << reply;
    EXPECT_EQ(PromptOf(reply), prompt) << query;
  }
  // A binary column is searched only by its stored values, also when the request names it.
  const Json reply = server.Search("x", {{"columns", "blob"}});
  EXPECT_EQ(ErrorOf(reply), 18047);
  EXPECT_EQ(PromptOf(reply), "blob");
}

}  // namespace
