// Column entries ask for words in stretches of the text that carry an attribute.
#include <gtest/gtest.h>

#include <algorithm>

#include "support/test_server.h"

namespace {

struct Case {
  const char* query;
  // In ascending order, since the fetched ids are sorted before they are compared.
  IdList ids;
};

TEST(ColumnEntries, FindWordsWithTheirAttributes) {
  for (const char* limits : {"bits", "value", "objects"}) {
    // The even position kinds are those that keep an attribute word beside each unit, which the
    // entries below ask about.
    for (const int kind : {2, 4, 6, 8, 12}) {
      const Json bold = {{"text", "ke"}, {"bold", true}};
      // "ka" is bold only in record 2, "ke" in records 1 and 2; record 3 has neither in bold.
      const Json records = {
          {{"body", {"ka ", bold}}, {"n", 1}},
          {{"body", {{{"text", "ka ke"}, {"bold", true}}}}, {"n", 2}},
          {{"body", "ka ke"}, {"n", 3}},
      };
      const Json catalog = {{"databases",
                             {{{"name", "d"},
                               {"default_column", "body"},
                               {"columns",
                                {{{"name", "body"},
                                  {"type", "text"},
                                  {"positions", kind},
                                  {"limits", limits},
                                  {"attributes", {"bold"}}},
                                 {{"name", "n"}, {"type", "int32"}}}},
                               {"records", records}}}}};
      const TestServer server(catalog);
      // An attribute on an operator binds its operands: "ka AND/bold ke" loses record 1, where
      // only "ke" is bold, and "ke OR/~bold mo" keeps just record 3, as "mo" stands nowhere.
      for (const Case& c : std::vector<Case>{{"ke/bold", {1, 2}},
                                             {"ka/bold", {2}},
                                             {"ka/~bold", {1, 3}},
                                             {"ka AND/bold ke", {2}},
                                             {"ka OR/bold mo", {2}},
                                             {"ke OR/~bold mo", {3}}}) {
        const Json report = server.Search(c.query);
        // A failed search ends the whole test here, so no ids are fetched from its report; a wrong
        // id list below lets the remaining cases run.
        ASSERT_EQ(ErrorOf(report), 0)
            << c.query << " " << limits << " " << kind << ": " << PromptOf(report);
        IdList ids = server.FetchIds(report);
        std::sort(ids.begin(), ids.end());
        EXPECT_EQ(ids, c.ids) << c.query << " " << limits << " " << kind;
      }
    }
  }
}

}  // namespace
