// The small database that the fuzzers and the fault sweeps search: "news" (title, body, day,
// price, tags; eight records) and the thesaurus "terms", with the administrator "admin".
#pragma once

#include "support/test_server.h"

namespace faults {

// Repeats the length of the records array below, so the two have to change together.
inline constexpr uint32_t kNewsRecords = 8;

inline Json NewsCatalog() {
  // The records differ in what they leave out: the fourth has no day or tags, the sixth only a
  // title, the seventh no title. The third's day carries a time, tags is a list or a single
  // string, and the price 12 occurs twice, in the first and the last.
  const Json records = Json::array({
      {{"title", "Red apples"},
       {"body", "The red apple fell. Apples are red and sweet."},
       {"day", "2020.01.31"},
       {"price", 12},
       {"tags", {"fruit", "red"}}},
      {{"title", "Green pears"},
       {"body", "Pears grow green.\nA pear is not an apple."},
       {"day", "2019.06.01"},
       {"price", 7},
       {"tags", "fruit"}},
      {{"title", "Cars"},
       {"body", "A red car and a green car drove by the apple tree."},
       {"day", "2021.03.15 13:45:00"},
       {"price", 9000},
       {"tags", "vehicle"}},
      {{"title", "Taxi"}, {"body", "The taxi is yellow. 10.5 miles to town."}, {"price", 30}},
      {{"title", "苹果"}, {"body", "红苹果很甜。苹果树在花园里。"}, {"day", "2022.12.01"}},
      {{"title", "Empty"}},
      {{"body", "apple apple apple pear pear car taxi town red green yellow"},
       {"price", -4},
       {"day", "1999.01.01"}},
      {{"title", "Last"},
       {"body", "Sweet red pears and green apples, side by side."},
       {"price", 12},
       {"tags", {"fruit", "green"}}},
  });
  // The names match the keys used in the records; price needs a signed type, since the seventh
  // record holds -4.
  const Json columns = Json::array({{{"name", "title"}, {"type", "text"}},
                                    {{"name", "body"}, {"type", "text"}},
                                    {{"name", "day"}, {"type", "date"}},
                                    {{"name", "price"}, {"type", "int32"}},
                                    {{"name", "tags"}, {"type", "string"}}});
  // The related words occur in the records: car leads to taxi, in the bodies of the fourth and
  // seventh, and to vehicle, which stands only in the tags of the third; apple leads to fruit in
  // tags and to pear in bodies.
  const Json terms = Json::array({{{"word", "car"}, {"BT", {"vehicle"}}, {"NT", {"taxi"}}},
                                  {{"word", "apple"}, {"BT", {"fruit"}}, {"RT", {"pear"}}}});
  // The user eve is granted news but not terms, and her virtual_history is 4 against 20 for admin.
  return {
      {"users", Json::array({{{"name", "admin"}, {"administrator", true}, {"virtual_history", 20}},
                             {{"name", "eve"},
                              {"history", 1},
                              {"virtual_history", 4},
                              {"grants", Json::array({{{"on", "news"}}})}}})},
      {"databases", Json::array({{{"name", "news"},
                                  {"default_column", "body"},
                                  {"columns", columns},
                                  {"records", records}},
                                 {{"name", "terms"}, {"kind", "thesaurus"}, {"records", terms}}})}};
}

}  // namespace faults
