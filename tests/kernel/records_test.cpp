/*
 * Loads small databases into a temporary home and reads them back through data handles, checking
 * the values and the errors alike. A handle carries state: Select fixes which columns later record
 * reads bring, and a filter set on it decides which ids Scan finds. TextsOf folds a failed read
 * into its result, so one comparison covers both outcomes. The home has to exist before the load,
 * and the load has to be done before a handle is opened, because a handle does not show later
 * deletions.
 */
#include <cmath>

#include "kernel/loaded_home.h"

namespace {

// A null record becomes the one word "error N". The code is read from Y_GetLastError, so the
// record must come straight from the failed call, with no other call between.
Words TextsOf(const tagYKS_DATARecord* record) {
  if (record == nullptr) return {"error " + std::to_string(Y_GetLastError())};
  Words texts;
  for (uint32_t i = 0; i < record->column_count; ++i) {
    // Built from pointer and length, so a zero byte inside a value does not cut it short.
    texts.emplace_back(record->columns[i].value, record->columns[i].length);
  }
  return texts;
}

// The order of the ids is the order of the columns in a record: {7, 1, ...} puts column 7 at index
// 0.
void Select(const DataHandle& data, const Ids& columns, const tagYKS_DATACtrl& control) {
  ASSERT_TRUE(YKF_SetDBDataParams(data.get(), &control, columns.data(), columns.size()));
}

Ids Scan(const DataHandle& data) {
  Ids ids;
  int ok = true;
  // Each call continues after the id it is given, so 0 starts the scan. The 0 that ends it can
  // also mean an interruption, and only `ok` tells the two apart.
  for (uint32_t id = 0; (id = YKF_GetDBDataNextID(data.get(), id, UINT32_MAX, &ok)) != 0;) {
    ids.push_back(id);
  }
  EXPECT_TRUE(ok);
  return ids;
}

TEST(Records, ComeBackAsTheyWereLoaded) {
  TestHome home;
  // Only two records come of this input: the "\r\n" ends the first, {} is the second, and the
  // blank line after it adds none, so id 3 is an error below.
  home.WriteInput("all.jsonl",
                  R"({"text": "Two words", "tags": ["A\nB", "", "C"], "big": -9007199254740993,)"
                  R"( "exact": 12345678901234567890.125, "day": "2020.1.31 13:45:00",)"
                  R"( "bytes": "a\u0000b", "secret": "four words in all"})"
                  "\r\n{}\n\n");
  LoadDatabase(home, Json(R"([{'name': 'text', 'type': 'text'}, {'name': 'tags', 'type': 'string'},
                 {'name': 'big', 'type': 'int64'}, {'name': 'exact', 'type': 'decimal'},
                 {'name': 'day', 'type': 'date'}, {'name': 'bytes', 'type': 'binary'},
                 {'name': 'secret', 'type': 'text', 'stored': false}])"),
               "all.jsonl");
  const DataHandle data = OpenData();
  Select(data, {7, 1, 2, 3, 4, 5, 6}, {0, 0, "|", "; ", 0, true});
  // The unstored column reads as empty. The tags show both separators at work: the line break
  // inside "A\nB" becomes "|", "; " joins the values, and the empty tag is dropped. The integer is
  // one past 2 to the 53rd in size, which a double cannot hold, so a detour through floating point
  // would show.
  const Words first = {"",
                       "Two words",
                       "A|B; C",
                       "-9007199254740993",
                       "12345678901234567890.125",
                       "2020.01.31 13:45:00",
                       {'a', '\0', 'b'}};
  tagYKS_DATARecord* record = YKF_GetDBDataRecord(data.get(), 1);
  ASSERT_EQ(TextsOf(record), first);
  // Writing into a returned record must not reach the stored value: the next read still has to
  // equal `first`.
  record->columns[1].value[0] = 'X';
  EXPECT_EQ(TextsOf(YKF_GetDBDataRecord(data.get(), 1)), first);
  EXPECT_EQ(TextsOf(YKF_GetDBDataRecord(data.get(), 2)), Words(7));
  EXPECT_EQ(TextsOf(YKF_GetDBDataRecord(data.get(), 3)), Words{"error 18005"});
  // Stored form, before any separator is applied: values are parted by "\r", and a line break
  // within a value stays.
  EXPECT_EQ(StoredValue(data, 2, 1), "A\nB\rC");
  EXPECT_EQ(StoredValue(data, 3, 2), "none");
  EXPECT_EQ(StoredValue(data, 1, 3), "none");
  // The column is not stored but still indexed, so its words find the record although its text
  // cannot be read back.
  EXPECT_EQ(RecordsWith(OpenIndex(7), "four"), Ids{1});
  EXPECT_EQ(OpenIndex(6), nullptr);
  EXPECT_EQ(Y_GetLastError(), YKE_NO_INDEX);

  const tagYKS_DATAWeight* weights = YKF_GetDBDataWeight(data.get(), 1);
  // The expected weights are square roots of word counts: four words in column 7 give 2, and with
  // the two of column 1 the entry of column 0 has the root of 6.
  EXPECT_EQ((Ids{weights[0].column, weights[1].column, weights[2].column}), (Ids{1, 7, 0}));
  EXPECT_FLOAT_EQ(weights[1].weight, 2);
  EXPECT_FLOAT_EQ(weights[2].weight, std::sqrt(6.0f));

  Select(data, {2}, {0, 0, "", "/", 0, true});
  const tagYKS_DATAValue kept = {"x\ry", 3};
  EXPECT_EQ(TextsOf(YKF_NewDBDataRecord(data.get(), 1, &kept)), Words{"x/y"});
}

TEST(Records, EqualStringsShareAnAddressHoweverManyThereAre) {
  TestHome home;
  // 256 and 65536 are as many values as one byte and two bytes can number.
  for (const uint32_t distinct : {254u, 256u, 65536u}) {
    nlohmann::json values;
    // One more record than there are distinct values, so the last repeats the first. With 254,
    // records 1 and 255 both hold "0", and record 254 holds "253".
    for (uint32_t i = 0; i <= distinct; ++i) values.push_back(std::to_string(i % distinct));
    LoadDatabase(home, Json("[{'name': 'v', 'type': 'string', 'indexed': false}]"),
                 RecordsOf(values));
    const DataHandle data = OpenData();
    const uint32_t records[] = {1, distinct + 1};
    tagYKS_DATAValue read[2];
    ASSERT_TRUE(YKF_GetDBDataColumn(data.get(), 1, records, 2, read));
    // Compares addresses, not contents. The null check keeps two missing values from passing as
    // shared.
    EXPECT_TRUE(read[0].bytes != nullptr && read[0].bytes == read[1].bytes);
    EXPECT_EQ(StoredValue(data, 1, distinct), std::to_string(distinct - 1));
  }
}

TEST(Records, LongTextsAndDocumentsAreBroughtInOnDemand) {
  std::string ideographs;
  // Each ideograph takes three bytes in UTF-8, 120 in all.
  for (int i = 0; i < 40; ++i) ideographs += "中";
  const std::string page = "<p>Fish &amp; <b>chips</b></p>";
  TestHome home;
  home.WriteInput("page.html", page);
  nlohmann::json values =
      Json("[{'file': 'page.html', 'format': 'html'}, {'external': 'far/off'}]");
  values.push_back(ideographs);
  LoadDatabase(home, Json("[{'name': 'v', 'type': 'document'}]"), RecordsOf(values));
  // Markup and the entity leave no terms, the forty equal ideographs give one, and the external
  // reference gives none.
  EXPECT_EQ(Find(OpenIndex(), "%"), (Words{"chips", "fish", "中"}));
  const DataHandle data = OpenData();
  Select(data, {1}, {0, 0, "", "", 10, true});

  tagYKS_DATAColumn* column = YKF_GetDBDataRecord(data.get(), 1)->columns;
  EXPECT_TRUE(column->is_document && !column->is_present && column->format == YKS_FORMAT_HTML);
  // The order matters: refiling brings in the raw page, the reference then picks 4 bytes after the
  // 3 of "<p>", and uploading replaces the value with that part, now plain text.
  ASSERT_TRUE(YKF_RefileDBDataRecord(data.get(), column));
  EXPECT_EQ(column->value, page);
  ASSERT_TRUE(YKF_ReferDBDataRecord(data.get(), column, column->value + 3, 4));
  ASSERT_TRUE(YKF_UploadDBDataRecord(data.get(), column));
  EXPECT_STREQ(column->value, "Fish");
  EXPECT_TRUE(column->is_present && column->format == YKS_FORMAT_TEXT);

  column = YKF_GetDBDataRecord(data.get(), 2)->columns;
  EXPECT_TRUE(column->is_external);
  EXPECT_STREQ(column->value, "far/off");

  column = YKF_GetDBDataRecord(data.get(), 3)->columns;
  // The shortened text must end on a whole character, hence a length divisible by three.
  EXPECT_TRUE(column->length >= 26 && column->length < 120 && column->length % 3 == 0);
  ASSERT_TRUE(YKF_UploadDBDataRecord(data.get(), column));
  EXPECT_EQ(column->value, ideographs);
  // With -10 in place of 10, the same record comes back whole without an upload.
  Select(data, {1}, {0, 0, "", "", -10, true});
  EXPECT_EQ(TextsOf(YKF_GetDBDataRecord(data.get(), 3)), Words{ideographs});
}

TEST(Records, FiltersTestStoredValues) {
  TestHome home;
  LoadDatabase(home, Json(R"([{'name': 's', 'type': 'string'}, {'name': 'n', 'type': 'int32'},
                              {'name': 'd', 'type': 'date'}])"),
               Json(R"([{'s': ['Red', 'blue'], 'n': 9, 'd': '2020.01.31 10:00:00'},
                        {'s': 'red', 'n': 10, 'd': '2020.02.01'}, {}, {'s': 'red', '$state': 'deleted'}])"));
  // Record 4 is deleted and is never expected. Plain comparison is of text and minds case, so
  // "red" misses "Red", and "10" sorts before "9". By value, 9 is less than 9.5, and "2020.01"
  // takes in the whole month. A pattern ignores case and may match any one of several values; a
  // record without a value counts as not equal to "blue".
  const struct {
    uint32_t column;
    const char* value;
    bool by_value, as_pattern;
    int32_t relation;
    Ids expected;
  } cases[] = {{1, "red", false, false, YKS_FILTER_EQUAL, {2}},
               {1, "R?D", false, true, YKS_FILTER_EQUAL, {1, 2}},
               {1, "blue", false, true, YKS_FILTER_NOT_EQUAL, {2, 3}},
               {1, "zoo\1a\2c", false, true, YKS_FILTER_EQUAL, {1}},
               {1, "", false, true, YKS_FILTER_EQUAL, {3}},
               {1, "", false, true, YKS_FILTER_NOT_EQUAL, {1, 2}},
               {2, "9.5", true, false, YKS_FILTER_LESS, {1}},
               {2, "9", true, false, YKS_FILTER_GREATER, {2}},
               {2, "9", false, false, YKS_FILTER_LESS_EQUAL, {1, 2}},
               {3, "2020.01", true, false, YKS_FILTER_EQUAL, {1}},
               {3, "2020.01", false, false, YKS_FILTER_EQUAL, {}},
               {3, "2020.02", true, false, YKS_FILTER_GREATER_EQUAL, {2}}};
  const DataHandle data = OpenData();
  for (const auto& c : cases) {
    const tagYKS_DATAFlt filter = {nullptr,    nullptr,      c.column,  c.value,
                                   c.by_value, c.as_pattern, c.relation};
    ASSERT_TRUE(YKF_SetDBDataFilter(data.get(), &filter));
    EXPECT_EQ(Scan(data), c.expected) << c.column << ' ' << c.value;
  }
  const tagYKS_DATAFlt bad = {nullptr, nullptr, 2, "nine", true};
  EXPECT_FALSE(YKF_SetDBDataFilter(data.get(), &bad));
  EXPECT_EQ(Y_GetLastError(), YKE_BAD_NUMBER);
}

// A nonzero answer asks the scan to stop.
int Y_CALLBACK AlwaysStop(void*) { return true; }

TEST(Records, AScanCanBeInterrupted) {
  TestHome home;
  LoadDatabase(home, Json("[{'name': 'v', 'type': 'int32'}]"), RecordsOf(std::vector(3000, 1)));
  const DataHandle data = OpenData();
  const tagYKS_DATAFlt filter = {AlwaysStop, nullptr, 1, "2", true};
  ASSERT_TRUE(YKF_SetDBDataFilter(data.get(), &filter));
  int ok = true;
  // An id of 0 alone would look like the end of the range; the cleared `ok` marks the scan as cut
  // short.
  EXPECT_EQ(YKF_GetDBDataNextID(data.get(), 0, 3000, &ok), 0u);
  EXPECT_FALSE(ok);
}

TEST(Records, DeletionShowsOnlyInHandlesOpenedAfterIt) {
  TestHome home;
  nlohmann::json records = RecordsOf(Words(12, "w"));
  records[1]["$state"] = "withheld";
  LoadDatabase(home, Json("[{'name': 'v', 'type': 'string'}]"), records);
  const DataHandle before = OpenData();
  // There are 12 records, so 13 does not exist. Passing all four ids must fail and delete nothing,
  // not even the valid three; a count of 3 leaves 13 out.
  const uint32_t doomed[] = {5, 8, 12, 13};
  EXPECT_FALSE(YKF_DeleteDBRecords(1, doomed, 4));
  EXPECT_FALSE(YKF_HasDBDataDeleted(OpenData().get()));
  ASSERT_TRUE(YKF_DeleteDBRecords(1, doomed, 3));

  const DataHandle after = OpenData();
  // The older handle still finds all 12, the withheld record 2 included.
  EXPECT_EQ(Scan(before).size(), 12u);
  EXPECT_EQ(Scan(after), (Ids{1, 2, 3, 4, 6, 7, 9, 10, 11}));
  EXPECT_EQ(YKF_GetDBDataCount(after.get()), 9u);
  EXPECT_EQ(StoredValue(after, 1, 5), "none");
  EXPECT_EQ(TextsOf(YKF_GetDBDataRecord(after.get(), 5)), Words{"error 18005"});
  // A withheld record keeps its id in scans and counts, but reading it fails with a code of its
  // own, unlike a deleted one.
  EXPECT_EQ(TextsOf(YKF_GetDBDataRecord(after.get(), 2)), Words{"error 18011"});
  const tagYKS_DatabaseDict *old_dict = YKF_GetDBDataDict(before.get()),
                            *new_dict = YKF_GetDBDataDict(after.get());
  EXPECT_NE(old_dict->update_word, new_dict->update_word);
  EXPECT_EQ(old_dict->parse.build_stamp, new_dict->parse.build_stamp);

  const auto compress = [&](uint32_t from, size_t capacity) {
    Ids set(capacity);
    uint32_t ids = 0;
    set.resize(YKF_CompressDBDataIDs(after.get(), from, set.data(), capacity, &ids));
    return std::pair(set, ids);
  };
  // A 0 between two ids stands for the run between them: 1, 0, 4 is 1 to 4, then 6 and 7, then 9
  // to 11, nine ids in eight entries. The start is exclusive, so from 4 the first is 6; there only
  // one entry is left after 9, and 10 is written plainly.
  EXPECT_EQ(compress(0, 20), std::pair(Ids{1, 0, 4, 6, 7, 9, 0, 11}, 9u));
  EXPECT_EQ(compress(4, 4), std::pair(Ids{6, 7, 9, 10}, 4u));
  EXPECT_EQ(compress(11, 4), std::pair(Ids{}, 0u));
}

TEST(Records, AgeLimitsBecomeDistancesBetweenIds) {
  TestHome home;
  LoadDatabase(home, Json("[{'name': 'v', 'type': 'date'}]"),
               RecordsOf(Json("['2019.01.01', '2020.05.01', null, '2020.06.10', '2020.06.11']")));
  Y_SetClock([]() -> int64_t { return 1592222400; });  // about noon of 2020.06.15
  const uint32_t days[YKS_AGE_LIMITS] = {1, 30, 365, 3650, UINT32_MAX};
  tagYKS_DATAFocus focus;
  const int ok = YKF_FocusDBDataTime(OpenData().get(), days, 1, &focus);
  // The clock is put back before the assertion, which would otherwise leave the test with the
  // fixed time still set for later ones.
  Y_SetClock(nullptr);
  ASSERT_TRUE(ok);
  // Record 5 has the newest date, four days before the clock and so between the limits of 1 and 30
  // days.
  EXPECT_EQ(focus.record, 5u);
  EXPECT_EQ(focus.base_class, 1u);
  EXPECT_THAT(focus.distances, testing::ElementsAre(1, 3, UINT32_MAX, UINT32_MAX, UINT32_MAX));
}

}  // namespace
