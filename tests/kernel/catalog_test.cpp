/*
 * Checks what the kernel's lookup functions answer about a loaded catalog: names, owners, views,
 * rights and the effect of loading again. The fixture loads one catalog into a fresh home and
 * opens it before each test, and the tests then call the YKF functions directly. Objects are
 * mostly compared by number, and those numbers follow from the order in which the catalog lists
 * them. Changing that order or inserting an entry therefore changes the expected values in several
 * tests.
 */
#include "kernel/loaded_home.h"

namespace {

class Catalog : public testing::Test {
 protected:
  // Databases and views share one numbering: the two synonym dictionaries take 3 and 4, so the
  // views start at 5.
  static constexpr uint32_t kNews = 1, kBlog = 2, kEverything = 5, kHeadlines = 6;

  void SetUp() override {
    home.Load(Json(R"({
      'config': {'result_limit': 7, 'memory_megabytes': 64, 'synonyms': 'second'},
      'groups': [{'name': 'guests', 'grants': [{'on': 'headlines', 'columns': ['head']}]}],
      'users': [{'name': 'ann', 'group': 'desk'},
                {'name': 'bob', 'grants': [{'on': 'news', 'columns': ['title']}, {'on': 'blog'}]},
                {'name': 'cy', 'group': 'desk', 'shares_group': true},
                {'name': 'di', 'group': 'desk', 'grants': [{'on': 'news', 'columns': []}]},
                {'name': 'eve', 'group': 'guests'}, {'name': 'root', 'administrator': true}],
      'databases': [
        {'name': 'news', 'owner': 'ann', 'default_column': 'body', 'columns': [
          {'name': 'title', 'type': 'text'}, {'name': 'body', 'type': 'text'},
          {'name': 'note', 'type': 'text', 'hidden': true},
          {'name': 'day', 'type': 'date', 'public': true},
          {'name': 'both', 'type': 'group', 'columns': ['title/3', 'body'], 'operator': '*'}]},
        {'name': 'blog', 'owner': 'ann', 'update_by_date': true, 'columns': [
          {'name': 'day', 'type': 'date'}, {'name': 'heading', 'type': 'text'}]},
        {'name': 'first', 'kind': 'synonyms', 'charset': 'big5'},
        {'name': 'second', 'kind': 'synonyms'}],
      'views': [{'name': 'everything', 'owner': 'ann', 'members': ['news', 'blog']},
                {'name': 'headlines', 'members': ['news', 'blog'], 'columns': [
                  'body', {'name': 'head', 'from': {'news': 'title', 'blog': 'heading'}}]}]})"));
    home.Open();
  }

  // The member's column behind each of the view's.
  static Ids ColumnsBehind(uint32_t view, uint32_t database) {
    Ids ids;
    // The walk starts from a zeroed record, which is handed back on each call. An id of 0 in the
    // list means that the member has nothing behind that column of the view.
    tagYKS_ColumnDict column = {};
    while (YKF_GetOnticColumnNext(view, database, &column) > 0) ids.push_back(column.id);
    return ids;
  }

  TestHome home;
};

// Names are matched without regard to case, an owner given must be the right one, and a view is
// not found as a database.
TEST_F(Catalog, LooksThingsUpByNameAndOwner) {
  tagYKS_DatabaseDict database;
  ASSERT_TRUE(YKF_GetDatabaseDict(0, "NEWS", "Ann", &database));
  EXPECT_EQ((Ids{database.id, database.owner, database.default_column}), (Ids{kNews, 1, 2}));
  EXPECT_FALSE(YKF_GetDatabaseDict(0, "news", "bob", &database));
  EXPECT_EQ(Y_GetLastError(), YKE_NO_DATABASE);
  EXPECT_FALSE(YKF_GetDatabaseDict(0, "everything", nullptr, &database));

  // With no charset given, the configured dictionary "second" wins over "first", although that is
  // listed earlier; asking for Big5 finds "first".
  ASSERT_TRUE(YKF_GetConfigDictionary(YKS_KIND_SYNONYMS, 0, &database));
  EXPECT_STREQ(database.name, "second");
  ASSERT_TRUE(YKF_GetConfigDictionary(YKS_KIND_SYNONYMS, Y_CHARSET_BIG5, &database));
  EXPECT_STREQ(database.name, "first");
  EXPECT_FALSE(YKF_GetConfigDictionary(YKS_KIND_ANTONYMS, 0, &database));

  // "$DUMMY" is a group that the catalog does not define: it joins the visible text columns,
  // leaving out the hidden note and the date.
  for (const auto& [name, members] :
       {std::pair{"both", "title/3;body;*"}, {"$DUMMY", "title;body;+"}}) {
    tagYKS_ColumnDict group;
    ASSERT_TRUE(YKF_GetColumnDict(kNews, 0, name, &group));
    // The text belongs to the caller, who has to release it with Y_MemFree.
    char* text = YKF_GetColumnAttrib(kNews, group.id);
    EXPECT_STREQ(text, members);
    Y_MemFree(text);
  }
}

TEST_F(Catalog, ViewColumnsStandForThoseOfTheMembers) {
  // A view that lists no columns gets those of its members merged by name: the five of news, then
  // "heading" as the sixth. The "day" of blog, its column 1, therefore appears in fourth place.
  EXPECT_EQ(ColumnsBehind(kEverything, kNews), (Ids{1, 2, 3, 4, 5, 0}));
  EXPECT_EQ(ColumnsBehind(kEverything, kBlog), (Ids{0, 0, 0, 1, 0, 2}));
  EXPECT_EQ(ColumnsBehind(kHeadlines, kBlog), (Ids{0, 2}));
  tagYKS_ViewDict view;
  ASSERT_TRUE(YKF_GetViewDict(0, "headlines", nullptr, &view));
  EXPECT_EQ(view.default_column, 1u);
  tagYKS_ColumnDict column;
  ASSERT_TRUE(YKF_GetOnticColumnDict(kHeadlines, 0, "head", kNews, &column));
  EXPECT_STREQ(column.name, "title");
  EXPECT_STREQ(column.view_column_name, "head");
  EXPECT_FALSE(YKF_GetOnticColumnDict(kHeadlines, 0, "title", kNews, &column));
  EXPECT_EQ(Y_GetLastError(), YKE_NO_COLUMN);
}

// Column 0 asks for the whole database or view. Being in a group is not enough to read what its
// members own: cy, who shares the group, reads ann's news, while di does not. Rights on members do
// not open a view either, so ann is refused "headlines", and eve's right to the view does not open
// news.
TEST_F(Catalog, RightsReachNoFurtherThanTheyWereGiven) {
  const struct {
    const char* user;
    uint32_t view, database, column;
    bool may_read;
  } cases[] = {{"ann", 0, kNews, 0, true},        {"root", kHeadlines, 0, 0, true},
               {"bob", 0, kNews, 1, true},        {"bob", 0, kNews, 2, false},
               {"bob", 0, kNews, 0, false},       {"bob", 0, kBlog, 0, true},
               {"bob", kEverything, 0, 1, false}, {"cy", 0, kNews, 0, true},
               {"di", 0, kNews, 1, false},        {"di", 0, kNews, 4, true},
               {"di", kEverything, 0, 4, false},  // public in one member only
               {"eve", kHeadlines, 0, 2, true},   {"eve", kHeadlines, 0, 1, false},
               {"eve", 0, kNews, 1, false},       {"ann", kHeadlines, 0, 0, false}};
  for (const auto& c : cases) {
    tagYKS_UserDict user;
    ASSERT_TRUE(YKF_GetUserDict(0, c.user, &user));
    EXPECT_EQ(YKF_CheckAccessToken(user.id, user.group, c.view, c.database, c.column), c.may_read)
        << c.user << ' ' << c.view << ' ' << c.database << ' ' << c.column;
  }
  EXPECT_FALSE(YKF_CheckAccessToken(0, 0, kHeadlines, 0, 0));  // which nobody owns
}

TEST_F(Catalog, AReloadReplacesNamesakesAndKeepsTheRest) {
  tagYKS_ConfigInfo before, after;
  uint32_t old_date = 0, new_date = 0;
  // Both values must be read before the second load, which replaces them.
  ASSERT_TRUE(YKF_GetConfigInfo(&before) && YKF_GetDBMaintDate(kBlog, &old_date));
  home.Load(Json(R"({'users': [{'name': 'fay'}, {'name': 'BOB', 'history': 5}], 'databases': [
    {'name': 'blog', 'update_by_date': true, 'records': [{'heading': 'new'}],
     'columns': [{'name': 'heading', 'type': 'text'}]}]})"));

  ASSERT_TRUE(YKF_GetConfigInfo(&after) && YKF_GetDBMaintDate(kBlog, &new_date));
  EXPECT_NE(after.catalog_stamp, before.catalog_stamp);
  EXPECT_EQ(after.result_limit, 7u);
  EXPECT_GT(new_date, old_date);
  EXPECT_EQ(YKF_GetDBDataDict(OpenData(kBlog).get())->update_word, YKS_UPDATE_BY_DATE);
  tagYKS_UserDict bob;
  ASSERT_TRUE(YKF_GetUserDict(0, "bob", &bob));
  // "BOB" replaces "bob" and keeps number 2, but brings no grants, so the right to read titles is
  // gone.
  EXPECT_EQ((Ids{bob.id, bob.history}), (Ids{2, 5}));
  EXPECT_FALSE(YKF_CheckAccessToken(bob.id, 0, 0, kNews, 1));
  EXPECT_EQ(RecordsWith(OpenIndex(1, kBlog), "new"), Ids{1});
  // The new blog has no "day", which moves "heading" from column 2 to 1; the view has to follow
  // the name, not the old number.
  EXPECT_EQ(ColumnsBehind(kHeadlines, kBlog), (Ids{0, 1}));
  EXPECT_NE(OpenData(kNews), nullptr);
}

}  // namespace
