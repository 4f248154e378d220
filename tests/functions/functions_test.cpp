// The functions and the sets of records of the query language, over a small database whose
// answers can be read off its records by hand.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "functions/id_cases.h"
#include "support/test_modules.h"

namespace {

// Record 7 is deleted, so no query finds it.
Json Records() {
  return {
      {{"body", "red car 10"}, {"title", "alpha"}, {"price", 10}, {"day", "2020.01.05"}},
      {{"body", "blue vehicle 15.5"}, {"title", "beta"}, {"price", 20}, {"day", "2020.02.10"}},
      {{"body", "taxi waits"}, {"title", "gamma"}, {"price", 30}, {"day", "2021.03.01"}},
      {{"body", "auto color colour 20"}, {"title", "delta"}, {"price", 15}, {"day", "2020.01.20"}},
      {{"body", "hot soup e-mail"}, {"title", "omega"}, {"price", 5}, {"day", "2019.12.31"}},
      {{"body", "cold water email"}, {"title", "beta"}, {"price", 100}, {"day", "2020.06.01"}},
      {{"body", "car taxi vehicle"},
       {"title", "alpha"},
       {"price", 12},
       {"day", "2020.01.05"},
       {"$state", "deleted"}},
      {{"body", "cost 150 items 12abc zebra"}, {"title", "kappa"}, {"price", 150}},
  };
}

Json Catalog() {
  const Json columns = {{{"name", "body"}, {"type", "text"}},
                        {{"name", "title"}, {"type", "string"}},
                        {{"name", "price"}, {"type", "int32"}},
                        {{"name", "day"}, {"type", "date"}}};
  // car has the broader term vehicle, vehicle machine, and machine car again.
  const Json thesaurus = {
      {{"word", "car"}, {"BT", {"vehicle"}}, {"NT", {"taxi"}}},
      {{"word", "vehicle"}, {"BT", {"machine"}}},
      {{"word", "machine"}, {"BT", {"car", "cold"}}},
      {{"word", "auto"}, {"RT", {"car"}}, {"UF", {"color"}}},
      {{"word", "soup"}, {"PT", {"water"}}, {"AB", {"hot"}}, {"ABF", {"items"}}, {"LE", {"zebra"}}},
      {{"word", "taxi"}, {"NT", {"cost"}}},
      {{"word", "cost"}, {"NT", {"taxi", "email"}}}};
  return {
      {"databases",
       {{{"name", "d"}, {"default_column", "body"}, {"columns", columns}, {"records", Records()}},
        {{"name", "th"}, {"kind", "thesaurus"}, {"records", thesaurus}},
        {{"name", "th2"},
         {"kind", "thesaurus"},
         {"records",
          {{{"word", "car"}, {"BT", {"soup"}}},
           {{"word", "bus"}, {"BT", {std::string(1100, 'x'), "water"}}}}}},
        {{"name", "sy"},
         {"kind", "synonyms"},
         {"records", {{{"words", {"car", "auto"}}}, {{"words", {"water", "soup"}}}}}},
        {{"name", "an"},
         {"kind", "antonyms"},
         {"records", {{{"words", {"hot"}}, {"opposite", {"cold"}}}}}},
        {{"name", "thb"},
         {"kind", "thesaurus"},
         {"charset", "big5"},
         {"records", {{{"word", "car"}, {"BT", {"soup"}}}}}}}}};
}

class Functions : public SharedServerSuite<Catalog> {};

TEST_F(Functions, RecordIds) {
  const Case cases[] = {
      {"DOCID = 5", {5}},
      {"DOCID = 7", {}},
      {"DOCID = 50", {}},
      {"DOCID != 1", {2, 3, 4, 5, 6, 8}},
      {"DOCID != 8", {1, 2, 3, 4, 5, 6}},
      {"DOCID < 1", {}},
      {"DOCID < 3", {1, 2}},
      {"DOCID <= 8", {1, 2, 3, 4, 5, 6, 8}},
      {"DOCID >= 1", {1, 2, 3, 4, 5, 6, 8}},
      {"DOCID > 5", {6, 8}},
      {"DOCID > 8", {}},
      {"DOCID = 2, 4, 7, 40", {2, 4}},
      {"DOCID = 2 TO 5", {2, 3, 4, 5}},
      {"DOCID != 2, 4", {1, 3, 5, 6, 8}},
      {"DOCID = %", {1, 2, 3, 4, 5, 6, 8}},
      {"DOCID >= 3 AND car", {}},
      {"DOCID <= 3 AND car", {1}},
  };
  ExpectIds(cases);
  ExpectError("DOCID = 5x", 18528, "5x");
}

TEST_F(Functions, Comparisons) {
  const Case cases[] = {
      {"price = 15", {4}},
      {"price = 12", {}},
      {"price != 15", {1, 2, 3, 5, 6, 8}},
      {"price > 20", {3, 6, 8}},
      {"price >= 20", {2, 3, 6, 8}},
      {"price < 12", {1, 5}},
      {"price <= 15", {1, 4, 5}},
      {"price = 10, 100", {1, 6}},
      {"price = 10 TO 20", {1, 2, 4}},
      {"price = %", {1, 2, 3, 4, 5, 6, 8}},
      {"title = beta", {2, 6}},
      {"title != beta", {1, 3, 4, 5, 8}},
      {"title > delta", {3, 5, 8}},
      {"title <= beta", {1, 2, 6}},
      {"title = be%", {2, 6}},
      {"day >= 2020.06.01", {3, 6}},
      {"price = DATA(15)", {4}},
      {"price > DATA(20)", {3, 6, 8}},
      {"price <= DATA(10)", {1, 5}},
      {"day < 2020.01.20", {1, 5}},
      {"price = BETWEEN[10, 20]", {1, 2, 4}},
      {"price = BETWEEN(10, 20)", {4}},
      {"price = BEYOND[10, 20]", {3, 5, 6, 8}},
      {"price = BEYOND(10, 20)", {1, 2, 3, 5, 6, 8}},
      {"title = BETWEEN[beta, gamma]", {2, 3, 4, 6}},
      {"title = BEYOND(beta, gamma)", {1, 2, 3, 5, 6, 8}},
  };
  ExpectIds(cases);
}

TEST_F(Functions, WordsOfTheIndex) {
  const Case cases[] = {
      {"col%", {4, 6}},
      {"colo?r", {4}},
      {"%ar", {1}},
      {"EXACT(car)", {1}},
      {"SPELL(colo{u,}r)", {4}},
      {"SPELL(colo{,u}r)", {4}},
      {"SPELL(c{%,ar,ost})", {4, 6}},
      {"SPELL(e{-}mail)", {5, 6}},
      {"title = NEAR(delta, 1)", {4}},
      {"title = NEAR(delta, 3)", {2, 3, 4, 6}},
      {"title = NEAR(kappa, 1)", {8}},
      {"INCLUDE(red car)", {1}},
      {"RANGE[10, 20]", {1, 2, 4}},
      {"RANGE(10, 20)", {2}},
      {"RANGE[20, 10]", {1, 2, 4}},
      {"RANGE(20, 10]", {1, 2}},
      {"RANGE(cost > 100)", {8}},
      {"RANGE(cost < 100)", {}},
  };
  ExpectIds(cases);
  ExpectError("SPELL(a,b)", 18531, "a,b");
  // Forty groups of two spell out 2^40 words, which no query may hold.
  std::string groups;
  for (int i = 0; i < 40; ++i) groups += "{u,v}";
  EXPECT_EQ(ErrorOf(server_->Search("SPELL(x" + groups + ")")), 17010);
  const std::string long_options = "2:60:" + std::string(300, '0') + "50";
  EXPECT_EQ(ErrorOf(server_->Search("INCLUDE(red car, " + long_options + ")")), 18531);
  ExpectError("title = NEAR(delta, x)", 18531, "NEAR(delta, x)");
}

TEST_F(Functions, Dictionaries) {
  const Case cases[] = {
      {"BT(car)", {2}},
      {"NT(car)", {3}},
      {"RT(auto)", {1}},
      {"UF(auto)", {4}},
      {"BT(taxi)", {}},
      {"ST(car)", {1, 4}},
      {"ST(zebra)", {8}},
      {"AT(hot)", {6}},
      {"AT(cold)", {5}},
      {"ALLBT(car)", {2, 6}},
      {"ALLBT(vehicle)", {1, 6}},
      {"PT(soup)", {6}},
      {"AB(soup)", {5}},
      {"ABF(soup)", {8}},
      {"LE(soup)", {8}},
      {"LE(car)", {}},
      {"ALLNT(car)", {3, 6, 8}},
      {"ALLNT(taxi)", {6, 8}},  // the word itself, met again, is not its own variant
      {"BT(car, th2)", {5}},
      // A word too long to be listed is passed over.
      {"BT(bus, th2)", {6}},
      // The dictionary that a function names stays for the later terms of the search.
      {"BT(car, th2) OR NT(car)", {5}},
  };
  ExpectIds(cases);
  ExpectError("ST(car, th)", 18539, "ST");
  ExpectError("BT(car, nowhere)", 18584, "nowhere");
}

// Each function refuses an operand or a column that it cannot search, with the code and the prompt
// that say which.
TEST_F(Functions, RefuseWhatTheyCannotSearch) {
  const struct {
    const char* query;
    int code;
    const char* prompt;
  } cases[] = {
      {"BT(car, d)", 18538, "d"},                 // a database that is no dictionary
      {"BT(car, thb)", 18580, "thb"},             // a dictionary in another charset
      {"BT(car, nowhere.th)", 18584, "nowhere"},  // the owner's part of the name
      {"price = BT(10)", 18530, ""},              // numbers have no related words
      {"BETWEEN[car, taxi]", 18530, "BEYOND/BETWEEN"},
      {"BT('')", 18531, "FUNCTIONs about DICT"},
      {"LIKE('')", 18531, "LIKE"},
      {"EXACT('')", 18531, "EXACT"},
      {"price = BETWEEN[10, '']", 18531, "BEYOND/BETWEEN"},
      {"car TO taxi, red", 18526, "car TO taxi"},    // a range of words in a text
      {"SPELL(c{%,ar ost})", 18572, "c{%,ar ost}"},  // an exception of two words
  };
  for (const auto& [query, code, prompt] : cases) ExpectError(query, code, prompt);
}

// Word retrieval lists the whole hierarchy depth first, each word with its level: a word met
// again is listed again, but not followed again.
TEST_F(Functions, HierarchiesListEachWordWithItsLevel) {
  const auto words = [](const std::string& query) {
    const Json report = server_->Must({{"op", "words"}, {"database", ""}, {"query", query}});
    std::vector<std::string> lines;
    for (const Json& record : server_->Fetch(report)) {
      const Json& columns = record.at("columns");
      lines.push_back(columns.at(0).at("text").get<std::string>() + " " +
                      columns.at(3).at("text").get<std::string>());
    }
    return lines;
  };
  using testing::ElementsAre;
  EXPECT_THAT(words("ALLBT(car, th)"),
              ElementsAre("car 0", "vehicle 1", "machine 2", "car 3", "cold 3"));
  EXPECT_THAT(words("ALLBT(mach%, th)"),
              ElementsAre("machine 0", "car 1", "vehicle 2", "machine 3", "cold 1"));
  EXPECT_THAT(words("ALLNT(car, th)"),
              ElementsAre("car 0", "taxi 1", "cost 2", "taxi 3", "email 3"));
  EXPECT_THAT(words("BT(car, th)"), ElementsAre("vehicle 0"));
  EXPECT_THAT(words("ALLBT(nothing, th)"), ElementsAre());
}

TEST_F(Functions, VariantsOfEveryTerm) {
  const Case synonyms[] = {{"car", {1, 4}}, {"water", {5, 6}}, {"zebra", {8}}};
  ExpectIds(synonyms, {{"variants", {"synonyms"}}});
  const Case broader[] = {{"car", {1, 2}}, {"vehicle", {2}}};
  ExpectIds(broader, {{"variants", {"bt"}}});
  const Case antonyms[] = {{"hot", {5, 6}}};
  ExpectIds(antonyms, {{"variants", {"antonyms"}}});
}

// The module's cognates of a word stand beside it; without the module a word is only itself.
TEST_F(Functions, CognatesOfTheLanguageModule) {
  const Json cognates = {{"variants", {"cognates"}}};
  {
    const TestModules modules;
    const Case cases[] = {{"car", {1, 2, 4}}, {"water", {5, 6}}, {"zebra", {8}}, {"red", {1}}};
    ExpectIds(cases, cognates);
    EXPECT_EQ(ErrorOf(server_->Search("boom", cognates)), 18913);
  }
  const Case cases[] = {{"car", {1}}, {"water", {6}}};
  ExpectIds(cases, cognates);
}

}  // namespace
