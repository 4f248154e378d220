#include <gtest/gtest.h>

#include "support/test_server.h"

namespace {

// Records 1 and 3 are "each odd", 2 and 4 "each even"; every title is "lot".
Json Catalog() {
  Json lines = Json::array();
  for (int i = 1; i <= 4; ++i) {
    lines.push_back({{"body", i % 2 == 0 ? "each even" : "each odd"},
                     {"title", "lot"},
                     {"tag", i % 2 == 0 ? "even tag" : "odd tag"},
                     {"n", i}});
  }
  Json catalog = Json::parse(R"({"users": [{"name": "ann"},
      {"name": "bob", "grants": [{"on": "d", "columns": ["title", "n"]}]},
      {"name": "vic", "grants": [{"on": "v", "columns": ["title"]}, {"on": "w", "columns": ["title"]}]},
      {"name": "cal", "grants": [{"on": "d", "columns": ["title", "any"]}]}]})");
  catalog["databases"] = Json::array();
  catalog.update({{"databases",
                   {{{"name", "d"},
                     {"owner", "ann"},
                     {"default_column", "body"},
                     {"columns",
                      {{{"name", "body"}, {"type", "text"}},
                       {{"name", "title"}, {"type", "text"}},
                       {{"name", "tag"}, {"type", "string"}},
                       {{"name", "n"}, {"type", "int32"}},
                       {{"name", "blob"}, {"type", "binary"}},
                       {{"name", "any"}, {"type", "group"}, {"columns", {"title", "body"}}},
                       {{"name", "every"},
                        {"type", "group"},
                        {"columns", {"title", "body"}},
                        {"operator", "*"}}}},
                     {"records", lines}}}}});
  catalog["databases"].push_back({{"name", "bare"},
                                  {"owner", "ann"},
                                  {"columns", {{{"name", "body"}, {"type", "text"}}}},
                                  {"records", {{{"body", "lot"}}}}});
  catalog["views"] = {{{"name", "v"}, {"owner", "ann"}, {"members", {"d", "bare"}}},
                      {{"name", "w"}, {"owner", "ann"}, {"members", {"d"}}}};
  return catalog;
}

struct Case {
  std::string query;
  Json options;
  IdList ids;
  int error = 0;
  std::string prompt = "";
};

void ExpectCases(const std::vector<Case>& cases) {
  const TestServer server(Catalog());
  for (const Case& c : cases) {
    const Json reply = server.Search(c.query, c.options);
    if (c.error != 0) {
      EXPECT_EQ(ErrorOf(reply), c.error) << c.query << c.options << reply;
      EXPECT_EQ(PromptOf(reply), c.prompt) << c.query << c.options;
    } else {
      EXPECT_EQ(server.Ids(c.query, c.options), c.ids) << c.query << c.options << reply;
    }
  }
}

// "nothing" is no column of d; the relevance word tells what a comparison on it stands for. An
// ignored one leaves the operator that holds it as if it were not there.
TEST(Compile, AComparisonOnAMissingColumnDoesWhatTheRequestSays) {
  ExpectCases({
      {"nothing = lot", {{"relevance_word", "$IGNORE"}}, {1, 2, 3, 4}},
      {"even * nothing = x", {{"relevance_word", "$IGNORE"}}, {2, 4}},
      {"even + nothing = x", {{"relevance_word", "$IGNORE"}}, {2, 4}},
      {"nothing = lot", {{"relevance_word", "$ZERO"}}, {}},
      {"even + nothing = lot", {{"relevance_word", "$ZERO"}}, {2, 4}},
      {"nothing = even", {{"relevance_word", "$DUMMY"}}, {2, 4}},
      {"nothing = lot", {{"relevance_word", "$DUMMY"}}, {1, 2, 3, 4}},
      {"nothing = lot", {{"relevance_word", "$DEFAULT"}}, {}},
      {"nothing = lot", {{"relevance_word", "$DEFAULT"}, {"columns", "title"}}, {1, 2, 3, 4}},
      {"nothing = lot", {{"relevance_word", "title"}}, {1, 2, 3, 4}},
      {"nothing = even", {{"relevance_word", "title"}}, {}},
      {"nothing = lot", {{"relevance_word", "zzz"}}, {}, 18027, "zzz"},
      {"nothing = lot",
       {{"relevance_word", "$DEFAULT"}, {"databases", {"bare"}}},
       {},
       18545,
       "bare"},
      {"nothing, title += lot", {{"relevance_word", "$IGNORE"}}, {1, 2, 3, 4}},
      {"nothing, body *= even", {{"relevance_word", "$IGNORE"}}, {2, 4}},
      {"nothing, body *= even", {{"relevance_word", "$ZERO"}}, {}},
      {"nothing, body += even", {{"relevance_word", "$ZERO"}}, {2, 4}},
  });
}

// "any" is title or body, "every" title and body; "bare" has no default column.
TEST(Compile, ColumnListsGroupsAndColumnOperatorsSpreadAnExpression) {
  ExpectCases({
      {"nothing += %", {}, {1, 2, 3, 4}},
      {"nothing = %", {}, {1, 2, 3, 4}},
      {"nothing = x", {}, {}, 18027, "nothing"},
      {"any = lot", {}, {1, 2, 3, 4}},
      {"any = even", {}, {2, 4}},
      {"every = even", {}, {}},
      {"every = lot", {}, {}},
      {"any <> lot", {}, {1, 2, 3, 4}},
      {"every <> even", {}, {1, 3}},
      {"title, body *= lot", {}, {}},
      {"title, body += even", {}, {2, 4}},
      {"title/3, body/2 += even", {}, {2, 4}},
      {"title, any += even", {}, {2, 4}},
      {"even * %", {}, {2, 4}},
      {"even - %", {}, {}},
      {"blob = x", {}, {}, 18047, "blob"},
      {"lot", {{"columns", "*"}}, {1, 2, 3, 4}},
      {"lot", {{"columns", "title, body"}, {"column_operator", "*"}}, {}},
      {"lot", {{"columns", "title, body"}, {"column_operator", "+"}}, {1, 2, 3, 4}},
      {"lot", {{"columns", "any"}}, {1, 2, 3, 4}},
      {"lot", {{"columns", "every"}}, {}},
      {"lot * even", {{"columns", "title, body"}}, {}},
      {"lot * even", {{"columns", "title, body"}, {"column_mode", 1}}, {2, 4}},
      {"body = (each * even)", {}, {2, 4}},
      {"any = (lot * even)", {}, {}},
      {"every = (lot + even)", {}, {2, 4}},
      {"any = (lot - even)", {}, {1, 2, 3, 4}},
      {"body = even + title = lot", {}, {1, 2, 3, 4}},
      {"title, body *= (lot + even)", {}, {2, 4}},
      {"title, body -= (lot + odd)", {}, {2, 4}},
      {"title, body ^= even", {}, {2, 4}},
      {"title , body += ?", {}, {1, 2, 3, 4}},
      {"lot", {{"databases", {"bare"}}}, {}, 18545, "bare"},
      {"body = lot", {{"databases", {"bare"}}}, {1}},
      {"lot", {{"databases", {"v"}}, {"columns", "*"}}, {1, 1, 2, 3, 4}},
      {"even", {{"databases", {"v"}}, {"columns", "*"}}, {2, 4}},
      {"title = lot", {{"databases", {"v"}}}, {1, 2, 3, 4}},
  });
}

// bob may read title and n only; a group is read by its own right, "*" by what is readable.
TEST(Compile, EveryColumnSearchedPassesTheUsersRights) {
  ExpectCases({
      {"lot", {{"user", "bob"}, {"columns", "*"}}, {1, 2, 3, 4}},
      {"even", {{"user", "bob"}, {"columns", "*"}}, {}},
      {"any = lot", {{"user", "bob"}}, {}, 18524, "ann.d(ColumnID:6)"},
      {"title, body += lot", {{"user", "bob"}}, {}, 18524, "ann.d(ColumnID:1)"},
      {"nothing = lot", {{"user", "bob"}, {"relevance_word", "$DUMMY"}}, {1, 2, 3, 4}},
      {"nothing = lot",
       {{"user", "bob"}, {"relevance_word", "$DEFAULT"}},
       {},
       18524,
       "ann.d(ColumnID:1)"},
      {"n = 2", {{"user", "bob"}}, {2}},
      {"DOCID > 3", {{"user", "bob"}}, {4}},
      {"even", {{"user", "bob"}, {"columns", "body"}}, {}, 18524, "ann.d(ColumnID:1)"},
      {"any = lot", {{"user", "cal"}}, {}, 18524, "ann.d(ColumnID:1)"},
      {"title = lot", {{"user", "cal"}}, {1, 2, 3, 4}},
  });
}

// Blanks between words are one blank, escapes stand only before wildcards and backslashes.
TEST(Compile, OperandTextsListsAndRecordIds) {
  ExpectCases({
      {"DOCID = 2", {}, {2}},
      {"docid > 2", {}, {3, 4}},
      {"tag = even\\ tag", {}, {2, 4}},
      {"tag = even \\ tag", {}, {2, 4}},
      {"tag = ' even tag '", {}, {}},
      {"tag =   even tag  ", {}, {2, 4}},
      {"tag = ev\\en tag", {}, {2, 4}},
      {"tag = even ta%", {}, {2, 4}},
      {"tag = even ta\\%", {}, {}},
      {"tag = %en t?g", {}, {2, 4}},
      {"n = 2 to 3", {}, {2, 3}},
      {"n = 2, 3", {}, {2, 3}},
      {"n = 2 TO 3", {}, {2, 3}},
      {"tag = 'even tag', 'odd tag'", {}, {1, 2, 3, 4}},
  });
}

// White space and control characters before the first word, a delimiter among them, are nothing;
// the modifiers of an INCLUDE are an OR's when it opens with '[', whatever bracket closes it.
TEST(Compile, LeadingControlsAndTheOpeningBracketOfAFunction) {
  ExpectCases({
      {"\x7F"
       "even",
       {},
       {2, 4}},
      {"\t\x7F odd", {}, {1, 3}},
      {"INCLUDE(each even, 2)/COL", {}, {2, 4}},
      {"INCLUDE[each even, 2]/COL", {}, {}, 18583, "INCLUDE[each even, 2]/COL"},
      {"INCLUDE[each even, 2)/COL", {}, {}, 18583, "INCLUDE[each even, 2)/COL"},
  });
}

// A one-word result is read back under the rights that found it, also through a view.
TEST(Compile, AOneWordResultOfAViewIsPagedUnderTheViewsRights) {
  const TestServer server(Catalog());
  const Json vic = {{"user", "vic"}, {"databases", {"w"}}};
  for (const char* query : {"title = lot", "lot"}) {
    Json options = vic;
    options.update({{"sort", "RELEVANCE"}, {"columns", "title"}});
    const Json report = server.Search(query, options);
    EXPECT_EQ(report["hits"], 4) << query << report;
    EXPECT_EQ(server.Fetch(report["result"], {{"user", "vic"}, {"trace", 4}}).size(), 4) << query;
  }
  EXPECT_EQ(ErrorOf(server.Search("lot", vic)), 18524);
}

}  // namespace
