/*
 * Checks the postings of a word: its records, how often and where it occurs in each, and its
 * weight. Fetch is the common path: it asks an object for one window, walks the window's blocks
 * and unpacks each entry into a Posting, whose raw units FieldsOf splits into numbers. An object
 * remembers how far it has been read, so repeated fetches without a target go on from there.
 * ManyPostings compares this with positions noted while the text was made; the other tests use one
 * short or one very long value.
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <random>

#include "kernel/loaded_home.h"

namespace {

// The units stay raw bytes because the width and number of their fields depend on the column's
// kind of positions. The weight is 0 when the window has no weights.
struct Posting {
  uint32_t record;
  uint32_t frequency;
  std::string units;
  float weight;
};

// The postings of the next window, from the highest record down.
std::vector<Posting> Fetch(const IndexHandle& index, const ObjectHandle& object,
                           uint32_t target = 0, bool ascending = false) {
  tagYKS_INDEXInvert window = {ascending};
  const int32_t count = YKF_SeekDBIndexInvert(object.get(), target, &window);
  std::vector<Posting> postings;
  // The entry number runs on through all blocks of the window, while i starts again in each.
  for (uint32_t block = 0, entry = 0; block < window.block_count; ++block) {
    // The low byte of a header is the number of its entries less one, and the rest is the upper
    // part of their record ids. Header 0x0102 has three entries from 256 on, and an entry with low
    // byte 5 is record 261.
    for (uint32_t i = 0; i <= (window.headers[block] & 255); ++i, ++entry) {
      // This call fills in the units of one entry, so it has to come before they are read, and
      // they are copied out before the next entry.
      EXPECT_TRUE(YKF_GetDBIndexAttribs(object.get(), &window, block, entry));
      postings.push_back({(window.headers[block] & ~255u) | (window.entries[entry] & 255),
                          window.frequencies[entry],
                          {reinterpret_cast<const char*>(window.units), window.unit_bytes},
                          window.weight_bytes ? index->weights[window.weight_bytes[entry]] : 0});
    }
  }
  EXPECT_EQ(count, static_cast<int32_t>(postings.size()));
  return postings;
}

template <typename Field>
Ids FieldsOf(const std::string& units) {
  Ids fields;
  // The size of the units must be a multiple of the field's, or the last copy would read past
  // their end. Copying avoids any demand on alignment.
  for (size_t i = 0; i < units.size(); i += sizeof(Field)) {
    Field field;
    std::memcpy(&field, &units[i], sizeof field);
    fields.push_back(field);
  }
  return fields;
}

// The word "w" in full blocks, in sparse ones and around a long gap, over several windows.
class ManyPostings : public testing::Test {
 protected:
  static constexpr uint32_t kRecords = 30000;

  void SetUp() override {
    // The fixed seed gives the same texts in every run.
    std::mt19937 random(7);
    nlohmann::json values;
    for (uint32_t id = 1; id <= kRecords; ++id) {
      // Records up to 600 all have the word, later ones about one time in 90, and those from 12000
      // to 14000 never.
      const bool has_word = id <= 600 || ((id < 12000 || id > 14000) && random() % 90 == 0);
      std::string text;
      for (uint32_t position = 0; has_word && position < 1 + id % 5; ++position) {
        // The last position is always the word, so a chosen record has it at least once. Record 7
        // has three words, and the one at position 2 is sure to be "w".
        const bool is_word = position == id % 5 || random() % 2 == 0;
        text += is_word ? "w " : "x ";
        if (is_word) positions[id].push_back(position);
      }
      values.push_back(text);
    }
    LoadDatabase(home, Json("[{'name': 'v', 'type': 'text', 'positions': 1}]"), RecordsOf(values));
    index = OpenIndex();
  }

  // Members are destroyed in reverse order, so the index is closed before its home goes away.
  TestHome home;
  IndexHandle index{nullptr, YKF_CloseDBIndex};
  std::map<uint32_t, Ids> positions;
};

TEST_F(ManyPostings, WindowsCoverThemInEitherDirection) {
  Ids upwards;
  for (const auto& entry : positions) upwards.push_back(entry.first);
  for (const bool ascending : {true, false}) {
    const ObjectHandle object = PostingsOf(index, "w");
    Ids seen;
    size_t windows = 0;
    for (std::vector<Posting> window; !(window = Fetch(index, object, 0, ascending)).empty();) {
      // A window lists its records from the highest down even when the windows themselves go
      // upwards, so it is turned round before it is added.
      if (ascending) std::reverse(window.begin(), window.end());
      for (const Posting& posting : window) {
        seen.push_back(posting.record);
        ASSERT_EQ(FieldsOf<uint16_t>(posting.units), positions[posting.record]);
        ASSERT_EQ(posting.frequency, positions[posting.record].size());
        // The weight is the root of the number of words in the value: record 7 has three, which
        // gives about 1.73.
        ASSERT_FLOAT_EQ(posting.weight, std::sqrt(static_cast<float>(1 + posting.record % 5)));
      }
      ++windows;
    }
    // With several windows the test also covers going on from one to the next.
    EXPECT_GT(windows, 2u);
    EXPECT_EQ(seen, ascending ? upwards : Ids(upwards.rbegin(), upwards.rend()));
  }
  EXPECT_EQ(RecordsWith(index, "w"), Ids(upwards.rbegin(), upwards.rend()));
}

TEST_F(ManyPostings, ASeekFindsTheNearestOneAtOrBeyondItsTarget) {
  const ObjectHandle object = PostingsOf(index, "w");
  // The steps vary from 1 to 37, so targets fall at many places within a block, and the last ones
  // lie beyond the highest record. One object serves them all, in both directions.
  for (uint32_t target = 1; target < kRecords + 300; target += 1 + target % 37) {
    const auto above = positions.lower_bound(target);
    const std::vector<Posting> up = Fetch(index, object, target, true);
    ASSERT_EQ(up.empty(), above == positions.end()) << target;
    // The window begins with that posting's block, in which the caller goes on searching.
    if (!up.empty()) {
      // Only the block is compared, that is the id without its low 8 bits. The last posting is the
      // lowest of the window, which is where an upward search begins.
      ASSERT_EQ(up.back().record >> 8, above->first >> 8) << target;
    }

    // There is a posting at or below every target, because record 1 has the word and targets start
    // at 1.
    const uint32_t below = std::prev(positions.upper_bound(target))->first;
    ASSERT_EQ(Fetch(index, object, target).front().record >> 8, below >> 8) << target;
  }
}

TEST(Postings, EachUnitKindCountsItsOwnWay) {
  // In 16-bit halves. The word has the second attribute.
  const std::map<int, Ids> units = {{1, {6}},          {2, {6, 2, 0}},       {3, {3, 1}},
                                    {4, {3, 1, 2, 0}}, {5, {1, 3}},          {6, {1, 3, 2, 0}},
                                    {7, {1, 1, 1}},    {8, {1, 1, 1, 2, 0}}, {11, {6, 0}},
                                    {12, {6, 0, 2, 0}}};
  TestHome home;
  for (const auto& [kind, expected] : units) {
    nlohmann::json column = {{"name", "v"}, {"type", "text"}, {"positions", kind}};
    nlohmann::json text = Json(R"(['a b. c\n\nd e! f ', {'text': 'w'}])");
    // Only the even kinds keep attributes, so only their columns define any.
    if (kind % 2 == 0) {
      column["attributes"] = {"first", "second"};
      text[1]["second"] = true;
    }
    LoadDatabase(home, nlohmann::json::array({column}), RecordsOf(nlohmann::json::array({text})));
    const IndexHandle index = OpenIndex();
    EXPECT_EQ(index->unit_kind, kind);
    EXPECT_EQ(FieldsOf<uint16_t>(Fetch(index, PostingsOf(index, "w")).at(0).units), expected)
        << kind;
  }
}

TEST(Postings, OnlyWidePositionsHoldAnyText) {
  std::string text;
  // This makes 65537 words, and the last position, 65536, is one more than 16 bits can hold.
  for (int i = 0; i <= 65536; ++i) text += "w ";
  const nlohmann::json records = RecordsOf(nlohmann::json::array({text}));
  TestHome home;
  EXPECT_THROW(LoadDatabase(home, Json("[{'name': 'v', 'type': 'text'}]"), records),
               std::runtime_error);
  LoadDatabase(home, Json("[{'name': 'v', 'type': 'text', 'positions': 11}]"), records);
  const IndexHandle index = OpenIndex();
  const Posting posting = Fetch(index, PostingsOf(index, "w")).at(0);
  // So many occurrences are not counted exactly; the frequency is a fixed value that stands for
  // many.
  EXPECT_EQ(posting.frequency, uint32_t{YKS_FREQUENCY_MANY});
  EXPECT_EQ(FieldsOf<uint32_t>(posting.units).back(), 65536u);
  // The exact root is just above 256. The index keeps a one-byte code for a weight, so the value
  // read back is only near it.
  EXPECT_NEAR(posting.weight, 256, 7);
  EXPECT_EQ(YKF_GetDBDataWeight(OpenData().get(), 1)->weight, posting.weight);
}

TEST(Postings, LimitsAgreeWithTheAttributeWordsOfTheUnits) {
  TestHome home;
  const auto load = [&](const std::string& limits) {
    LoadDatabase(
        home,
        Json("[{'name': 'v', 'type': 'text', 'positions': 12, 'limits': '" + limits +
             "', 'attributes': ['bold', {'name': 'font$size', 'valued': true}]}]"),
        Json("[{'v': ['w ', {'text': 'w ', 'bold': true}, {'text': 'w', 'font$size': 12}]}]"));
    return OpenIndex();
  };
  tagYKS_INDEXLimit bold, size;

  IndexHandle index = load("value");
  Ids fields = FieldsOf<uint32_t>(Fetch(index, PostingsOf(index, "w")).at(0).units);
  ASSERT_TRUE(YKF_FindDBIndexLimit(index.get(), "BOLD", "", "", &bold));
  ASSERT_TRUE(YKF_FindDBIndexLimit(index.get(), "font", "size", "12", &size));
  // Each unit is a position and its attribute word: the plain "w", the bold one, then the one with
  // a size.
  EXPECT_EQ(fields, (Ids{0, 0, 1, bold.value, 2, size.value}));
  EXPECT_TRUE(bold.is_flag && size.has_value && !size.is_flag);
  // Under the mask of the size the two must differ, or a search for size 12 would also take the
  // bold word.
  EXPECT_NE(bold.value & size.mask, size.value & size.mask);
  // A valued attribute is found only by both parts of its name, and 16777216, which is 2 to the
  // power of 24, is refused as a value.
  EXPECT_FALSE(YKF_FindDBIndexLimit(index.get(), "font", "", "", &size));
  EXPECT_FALSE(YKF_FindDBIndexLimit(index.get(), "font", "size", "16777216", &size));
  EXPECT_EQ(Y_GetLastError(), YKE_NO_LIMIT);

  for (const bool is_masked : {false, true}) {
    index = load(is_masked ? "masked_objects" : "objects");
    fields = FieldsOf<uint32_t>(Fetch(index, PostingsOf(index, "w")).at(0).units);
    ASSERT_TRUE(YKF_FindDBIndexLimit(index.get(), "font", "size", "9", &size));
    // With objects the number asked for comes back as it is, although no text has size 9.
    EXPECT_EQ(size.bits, 9u);
    tagYKS_INDEXInfo info;
    const ObjectHandle object(
        YKF_ObjectDBIndexLimit(index.get(), nullptr, size.first, size.second, &info),
        YKF_FreeDBIndexObject);
    EXPECT_EQ(index->masks_limit_keys, is_masked);
    // The object's unit holds the attribute word of the third "w", two higher when the keys are
    // masked, and then the stored size 12.
    EXPECT_EQ(FieldsOf<uint32_t>(Fetch(index, object).at(0).units),
              (Ids{fields.at(5) + (is_masked ? 2 : 0), 12}));
  }
}

}  // namespace
