/*
 * Loads databases of one searched column into a temporary home and checks which words an index
 * lists, and in which order. Most tests load through IndexOver, which hands back the index of
 * column 1; Find and FindRange then start a walk, and WalkFrom collects it into a list. The place
 * of a walk is kept in the index handle, so the next word is asked for with the handle alone. A
 * refused search shows up as the word "error N" and a search without hits as an empty list.
 */
#include "kernel/loaded_home.h"

namespace {

// The type is pasted into the column's definition with its own quotes, so a caller can add further
// members after it, as "'text', 'marked_forms': 4" does. Value number i becomes record i, counted
// from 1.
IndexHandle IndexOver(TestHome& home, const std::string& type, const std::string& values,
                      const std::string& options = "{}") {
  LoadDatabase(home, Json("[{'name': 'v', 'type': " + type + "}]"), RecordsOf(Json(values)),
               Json(options));
  return OpenIndex();
}

Words FindRange(const IndexHandle& index, tagYKS_INDEXFindEx range) {
  return WalkFrom(index, YKF_FindDBIndexFirstEx(index.get(), &range, nullptr));
}

TEST(IndexWords, AreFoundByPatternByPlaceAndInRanges) {
  TestHome home;
  // "Car" and "car" fold into one word and the second record gives two, so seven values make seven
  // words: 50%, 505, ann, car, cart, cat, dog.
  const IndexHandle index =
      IndexOver(home, "'string'", "['Car', ['cart', 'cat'], '50%', '505', 'ann', 'dog', 'car']");
  EXPECT_EQ(Find(index, "CA%"), (Words{"car", "cart", "cat"}));
  EXPECT_EQ(Find(index, "?a?"), (Words{"car", "cat"}));
  EXPECT_EQ(Find(index, "50%"), (Words{"50%", "505"}));
  // The index gets 50\% here: the backslash makes the percent sign stand for itself, so 505 no
  // longer matches.
  EXPECT_EQ(Find(index, "50\\%"), Words{"50%"});
  EXPECT_EQ(Find(index, "50%", YKS_FIND_EXACT), Words{"50%"});
  EXPECT_EQ(Find(index, "ca"), Words{});
  // A negative mode -n starts n-1 words before the first word that is not below the given one.
  // "cas" falls between cart and cat, so -1 starts at cat; -3 from dog starts at cart, and -100
  // stops at the first word.
  EXPECT_EQ(Find(index, "cas", -1), (Words{"cat", "dog"}));
  EXPECT_EQ(Find(index, "dog", -3), (Words{"cart", "cat", "dog"}));
  EXPECT_EQ(Find(index, "505", -100).size(), 7u);

  // A range is the lower bound and whether it belongs to the result, the upper bound and the same
  // for it, then 1 for the words between them or 0 for those outside. A null bound leaves that
  // side open.
  EXPECT_EQ(FindRange(index, {"CAR", 1, "cat", 0, 1}), (Words{"car", "cart"}));
  EXPECT_EQ(FindRange(index, {"cart", 0, nullptr, 0, 1}), (Words{"cat", "dog"}));
  // Outside the bounds means below 505 or from cat on, and the flags still say whether a bound
  // itself is listed: 505 is not, cat is.
  EXPECT_EQ(FindRange(index, {"505", 0, "cat", 1, 0}), (Words{"50%", "cat", "dog"}));
  EXPECT_EQ(FindRange(index, {"50%", 0, "cat", 0, 0}), Words{"dog"});
  // Crossed bounds have nothing between them, while the two outer parts overlap and together give
  // each of the seven words once.
  EXPECT_EQ(FindRange(index, {"dog", 1, "ann", 1, 1}), Words{});
  EXPECT_EQ(FindRange(index, {"dog", 1, "ann", 1, 0}).size(), 7u);

  // Ann is the first user that LoadDatabase defines, so her id is 1 and $USER finds her name as a
  // word.
  index->user = 1;
  EXPECT_EQ(Find(index, "$USER"), Words{"ann"});
  index->word_limit = 2;
  EXPECT_EQ(Find(index, "c%"), (Words{"car", "cart"}));

  tagYKS_INDEXInfo info;
  // "car" is in records 1 and 7, hence two records with 7 as the highest and 1 as the lowest.
  YKF_FindDBIndexFirst(index.get(), "car", YKS_FIND_EXACT, &info);
  EXPECT_THAT((Ids{info.record_count, info.highest_record, info.lowest_record}),
              testing::ElementsAre(2, 7, 1));
  // A missing word gives an empty string; null is kept for failures, and WalkFrom relies on that
  // difference.
  EXPECT_STREQ(YKF_FindDBIndexFirst(index.get(), "bus", YKS_FIND_EXACT, &info), "");
  EXPECT_EQ(info.record_count, 0u);
  EXPECT_EQ(RecordsWith(index, "bus"), Ids{});
}

TEST(IndexWords, NumbersCompareByValueWhateverTheirForm) {
  TestHome home;
  // The string '3' is taken as a number and null leaves no word, so eight values make seven words.
  IndexHandle index = IndexOver(home, "'int32'", "[10, -3, 2, '3', 100, -20, 0, null]");
  EXPECT_EQ(Find(index, "%"), (Words{"-20", "-3", "0", "2", "3", "10", "100"}));
  // A pattern is matched against the written form, although the words are sorted by value.
  EXPECT_EQ(Find(index, "1%"), (Words{"10", "100"}));
  EXPECT_EQ(Find(index, "+1.0e1", YKS_FIND_EXACT), Words{"10"});
  // A fraction is a valid number that no int32 equals, so the result is empty and not an error. As
  // a bound below it still divides 2 from 3, and bounds may lie far beyond the range of int32.
  EXPECT_EQ(Find(index, "2.5"), Words{});
  EXPECT_EQ(FindRange(index, {"2.5", 0, "1e30", 0, 1}), (Words{"3", "10", "100"}));
  EXPECT_EQ(FindRange(index, {"-99999999999", 1, "-2.5", 1, 1}), (Words{"-20", "-3"}));
  EXPECT_EQ(Find(index, "ten"), Words{"error 18030"});

  index = IndexOver(home, "'float'", "[0.123456789, 2.5, -0.5]");
  EXPECT_EQ(RecordsWith(index, "0.123456789"), Ids{1});
  // The nearest float to this bound is about 0.12345679104. The bound has to be rounded like the
  // stored value, or the stored one would count as greater and be listed too.
  EXPECT_EQ(FindRange(index, {"0.123456789", 0, "1e300", 0, 1}), Words{"2.5"});

  index = IndexOver(home, "'double'", "[1e300, -1e-300, 7]");
  const Words extremes = Find(index, "%");
  ASSERT_EQ(extremes.size(), 3u);
  EXPECT_LT(extremes[2].size(), size_t{YKS_WORD_SIZE});
  // A listed word must lead back to its own record when it is looked up, even for a value as small
  // as -1e-300.
  EXPECT_EQ(RecordsWith(index, extremes[0].c_str()), Ids{2});
  EXPECT_EQ(RecordsWith(index, "1e300"), Ids{1});
}

TEST(IndexWords, ADateStandsForItsPeriod) {
  TestHome home;
  const IndexHandle index = IndexOver(
      home, "'date'", "['2020.01.31 13:45:00', '2020.1.31', '2020.02.01', '2019.12.31 23:59:59']");
  // '2020.1.31' is listed with a two-digit month, and a date without a time sorts before the times
  // of that day.
  const Words january = {"2020.01.31", "2020.01.31 13:45:00"};
  EXPECT_EQ(Find(index, "2020.1"), january);
  EXPECT_EQ(Find(index, "2020.01.31"), january);
  EXPECT_EQ(Find(index, "2020.01.31", YKS_FIND_EXACT), Words{january[0]});
  // A date without a time counts as midnight, so hour 00 finds it.
  EXPECT_EQ(Find(index, "2020.01.31 00"), Words{january[0]});
  EXPECT_EQ(Find(index, "2020.01.31 13:45"), Words{january[1]});
  // With a wildcard the written form is compared, so only the date that ends in ".01" fits and no
  // period is meant.
  EXPECT_EQ(Find(index, "%.01"), Words{"2020.02.01"});
  // An excluded lower bound leaves out its whole period, here the last second of 2019 as well. An
  // included upper bound reaches to the end of its day and takes in 13:45.
  EXPECT_EQ(FindRange(index, {"2019", 0, "2020.01.31", 1, 1}), january);
  EXPECT_EQ(FindRange(index, {"2020", 0, "2020", 0, 0}), Words{"2019.12.31 23:59:59"});
  // This holds because the stored dates all lie before the day that $DATE stands for.
  EXPECT_EQ(FindRange(index, {"$DATE", 1, nullptr, 0, 1}), Words{});
  EXPECT_EQ(Find(index, "2020.13"), Words{"error 18031"});
}

TEST(IndexWords, FollowTheCaseAndTheCharacterSetOfTheirDatabase) {
  TestHome home;
  IndexHandle index = IndexOver(home, "'text'", "['Car car']", "{'case_sensitive': true}");
  EXPECT_EQ(Find(index, "C%"), Words{"Car"});

  // The second byte of the first ideograph is a backslash, and of the second a capital.
  index = IndexOver(home, "'string'", "['功夫', '乙']", "{'charset': 'big5'}");
  // The pattern is the two bytes of 功 and a question mark. Read byte by byte, 0x5C would escape
  // the question mark; read by character, the mark matches the two bytes of 夫.
  EXPECT_EQ(Find(index, "\xA5\x5C?"), Words{"\xA5\x5C\xA4\xD2"});
  EXPECT_EQ(Find(index, "\xA4\x41"), Words{"\xA4\x41"});

  const std::string long_value(300, 'x');
  index = IndexOver(home, "'string'", "['" + long_value + "']");
  // Words are cut at 256 bytes, and the word looked up is cut in the same way, so the full 300
  // letters still find it.
  EXPECT_EQ(Find(index, long_value.c_str()), Words{long_value.substr(0, 256)});
}

TEST(IndexWords, MarkedFormsStandBesideThePlainOnes) {
  TestHome home;
  IndexHandle index = IndexOver(home, "'text', 'marked_forms': 4, 'ideograph_variants': true",
                                "['us', 'Us', 'US 中']");
  // The plain word has the records of every form. Mark 1 holds "Us" and "US", mark 2 only "US",
  // and the ideograph has a marked form because the column keeps variants.
  EXPECT_EQ(RecordsWith(index, "us"), (Ids{3, 2, 1}));
  EXPECT_EQ(RecordsWith(index, "us\1"), (Ids{3, 2}));
  EXPECT_EQ(RecordsWith(index, "us\2"), Ids{3});
  EXPECT_EQ(RecordsWith(index, "中\1"), Ids{3});
  // This walk leaves out the marked forms, and it ends with null and no error, unlike
  // YKF_FindDBIndexNext, which ends with an empty string.
  EXPECT_STREQ(YKF_LexicalFindFirst(index.get(), nullptr, "%"), "us");
  EXPECT_STREQ(YKF_LexicalFindNext(index.get()), "中");
  EXPECT_EQ(YKF_LexicalFindNext(index.get()), nullptr);
  EXPECT_EQ(Y_GetLastError(), 0);

  index = IndexOver(home, "'string', 'marked_keys': true", "['Key']");
  // The marked key is the whole key between two bytes of value 1, which sort before letters.
  EXPECT_EQ(Find(index, "%"), (Words{"\1key\1", "key"}));
}

TEST(IndexWords, DictionariesAreIndexedUnderTheWordsLookedUp) {
  using namespace std::string_literals;
  TestHome home;
  home.Load(Json(R"({'databases': [
    {'name': 'terms', 'kind': 'thesaurus', 'records': [
      {'word': 'Car', 'BT': ['vehicle'], 'NT': ['taxi', 'Van']}, {'word': 'bus', 'BT': 'vehicle'}]},
    {'name': 'opposites', 'kind': 'antonyms', 'records': [{'words': ['hot'], 'opposite': ['cold']}]},
    {'name': 'hints', 'kind': 'suggestions', 'records': [{'word': 'cart'}, {'word': 'bus'}]},
    {'name': 'stops', 'kind': 'lexicon', 'lexicon_kind': 8, 'records': [{'word': 'cart'}]}]})"));
  home.Open();
  tagYKS_ColumnDict narrower;
  ASSERT_TRUE(YKF_GetColumnDict(1, 0, "CNT", &narrower));
  // The narrower terms are indexed under their headword: "car" is listed, and "bus" is not because
  // it has no NT.
  EXPECT_EQ(Find(OpenIndex(narrower.id), "%"), Words{"car"});
  EXPECT_EQ(StoredValue(OpenData(), narrower.id, 1), "taxi\0Van\0"s);
  EXPECT_EQ(Find(OpenIndex(1, 2), "%"), (Words{"cold", "hot"}));
  // Each term ends with a zero byte, and one more zero divides the two sides. The s suffix keeps
  // these zeros, where a plain literal would end at the first.
  EXPECT_EQ(StoredValue(OpenData(2), 1, 1), "hot\0\0cold\0"s);

  for (const auto& [name, first] : {std::pair{"hints", "cart"}, {"stops", ""}}) {
    tagYKS_LEXICON* lexicon = YKF_OpenLexicon(name, nullptr);
    ASSERT_NE(lexicon, nullptr);
    // The suggestions take "ca" as the beginning of a word and offer "cart", while the other
    // lexicon has no hit for it although it holds the same word.
    EXPECT_STREQ(YKF_FindLexiconFirst(lexicon, "ca"), first);
    EXPECT_STREQ(YKF_FindLexiconNext(lexicon), "");
    YKF_CloseLexicon(lexicon);
  }
  EXPECT_EQ(YKF_OpenLexicon("terms", nullptr), nullptr);
}

}  // namespace
