/*
 * Checks that loading a home is all or nothing, that a refused load names the line at fault, and
 * that readers get either whole data or an error. FilesOf compares homes byte by byte, while
 * ReadEverything goes through the reading calls to every value, word and record list. The later
 * tests change the home from beneath its readers: they make file calls fail, damage files, replace
 * the data during reads and move the catalog away. The file hook and the last error are shared
 * with the kernel, so a test has to clear them at the right moment.
 */
#include <atomic>
#include <fstream>
#include <map>
#include <thread>

#include "kernel/loaded_home.h"
#include "support/file_content.h"

namespace {

namespace fs = std::filesystem;
using Files = std::map<fs::path, std::string>;

// Columns are numbered from 1 in this order. ReadEverything counts up to 4, so a further column
// must raise that bound too.
const char* const kColumns = R"([{'name': 'v', 'type': 'text'}, {'name': 'n', 'type': 'int32'},
                                 {'name': 'd', 'type': 'date'}, {'name': 's', 'type': 'string'}])";

// The whole content of each file is kept under its path, so two homes are equal only if they have
// the same files with the same bytes. Subdirectories are not entered.
Files FilesOf(const TestHome& home) {
  Files files;
  for (const fs::directory_entry& entry : fs::directory_iterator(home.path())) {
    files[entry.path()] = FileContent(entry.path());
  }
  return files;
}

void WriteFile(const fs::path& path, const std::string& content) {
  // The stream is a temporary, so the file is closed when this statement ends and the next reader
  // finds all of it.
  std::ofstream(path, std::ios::binary) << content;
}

// A catalog in which a sound database comes before "db".
nlohmann::json CatalogWith(const nlohmann::json& records) {
  nlohmann::json catalog = Json(R"({'databases': [{'name': 'other', 'kind': 'synonyms'},
                                                  {'name': 'db', 'charset': 'big5'}]})");
  // The bad data belongs to the second database, so a load that had already put "other" in place
  // would show in the files. The records may be a list or the name of an input file.
  catalog["databases"][1]["columns"] = Json(kColumns);
  catalog["databases"][1]["records"] = records;
  return catalog;
}

TEST(Load, NamesTheLineOfABadRecordAndChangesNothing) {
  // 2147483648 is one more than an int32 holds, and 2021 is no leap year. "2021" and "$DATE" can
  // be searched for but are no dates to store. "s" and "S" name the same column, an unknown column
  // is refused even when its value is null, and the Hangul letter has no code in Big5.
  const std::pair<const char*, const char*> cases[] = {
      {R"({"n": 2.5})", R"(column "n": "2.5" is no number)"},
      {R"({"n": 2147483648})", "is no number"},
      {R"({"n": [1]})", "must be a single number"},
      {R"({"d": "2021.02.29"})", "is no date"},
      {R"({"d": "2021"})", "is no date"},
      {R"({"d": "$DATE"})", "is no date"},
      {R"({"v": 5})", R"("v" must be a string)"},
      {R"({"v": "한"})", "character set"},
      {R"({"v": [{"text": "a", "bold": true}]})", R"(no attribute "bold")"},
      {R"({"s": "a", "s": "b"})", "twice"},
      {R"({"s": "a", "n": 1, "S": "b"})", "twice"},
      {R"({"colour": null})", R"(unknown column "colour")"},
      {R"({"v": "open)", "broken JSON"},
      {"{\"v\": \"\xFF\"}", "broken JSON"},
      {"[]", "must be an object"},
      {"", "blank"}};
  TestHome home;
  LoadDatabase(home, Json(kColumns), Json("[{'v': 'old'}]"));
  const Files before = FilesOf(home);
  for (const auto& [line, reason] : cases) {
    home.WriteInput("bad.jsonl", "{}\n" + std::string(line) + "\n{}\n");
    const host::LoadResult result = home.TryLoad(CatalogWith("bad.jsonl"));
    EXPECT_FALSE(result.ok);
    EXPECT_THAT(result.fault,
                testing::AllOf(testing::HasSubstr("bad.jsonl:2: "), testing::HasSubstr(reason)));
    EXPECT_TRUE(FilesOf(home) == before) << line;
  }
}

TEST(Load, NamesTheLineOfABadDefinitionAndMakesNoHome) {
  // Each text leaves its last object open, because the catalog around it adds the closing
  // brackets. "ANN" repeats "ann" since case does not count, and the group column names itself,
  // which is not yet defined at that point.
  const std::pair<std::string, const char*> cases[] = {
      {R"("users": [{"name": "ann", "histroy": 3)", R"(unknown member "histroy")"},
      {R"("users": [{"name": "ann", "history": 70000)", "from 0 to 65535"},
      {R"("users": [{"name": "../up")", "is no name"},
      {R"("users": [{"name": "ann"}, {"name": "ANN")", "defined twice"},
      {R"("users": [{"name": "ann", "grants": [{"on": "x"}])", R"(no database or view "x")"},
      {R"("users": [{"name" 5)", "broken JSON"},
      {R"("views": [{"name": "v", "members": ["x"])", R"(no database "x")"},
      {R"("databases": [{"name": "d", "kind": "synonyms", "owner": "x")", R"(no user "x")"},
      {R"("databases": [{"name": "d", "kind": "synonyms", "records": "x")", "cannot read"},
      {R"("databases": [{"name": "d", "columns": [{"name": "c", "type": "blob"}])", "one of text"},
      {R"("databases": [{"name": "d", "columns": [{"name": "c", "type": "text", "positions": 9}])",
       R"(column "c": there is no position kind 9)"},
      {R"("databases": [{"name": "d", "columns": [{"name": "c", "type": "group", "columns": ["c"]}])",
       "must be defined before"}};
  TestHome home;
  for (const auto& [line, reason] : cases) {
    const host::LoadResult result =
        host::Load(home.path(), home.WriteInput("catalog.json", "{\n\n" + line + "\n}]}"));
    EXPECT_THAT(result.fault,
                testing::AllOf(testing::HasSubstr("catalog.json:3: "), testing::HasSubstr(reason)));
    // The first load of a home that is refused must not leave even its directory behind.
    EXPECT_FALSE(fs::exists(home.path())) << line;
  }
}

// The hook is a plain function pointer, so its lambda cannot capture anything and the count has to
// live outside the test.
int calls_left;

TEST(Load, IsAllOrNothingWhicheverFileCallFails) {
  // From the failing call on, the load cannot even tidy up: as if it had been killed.
  TestHome home;
  // Round n lets n file calls pass and refuses the later ones. With 2, the calls see 2, 1 and 0,
  // so the third fails and the count goes below zero. A count that is still zero or more means
  // nothing was refused, and the loop ends.
  for (int call = 0;; ++call) {
    // Every round begins with a full load of the old data, on top of whatever the interrupted load
    // left there.
    LoadDatabase(home, Json(kColumns), Json("[{'v': 'old'}]"));
    calls_left = call;
    Y_SetFileHook([](Y_FileCall, const char*) -> int { return calls_left-- > 0; });
    const bool ok = home.TryLoad(CatalogWith(Json("[{'v': 'new', '$state': 'locked'}]"))).ok;
    // The hook comes off first, or opening and reading the home would fail too.
    Y_SetFileHook(nullptr);
    home.Open();
    // The reported result has to match what readers see: "new" after success, "old" after any
    // failure.
    ASSERT_EQ(Find(OpenIndex(), "%"), Words{ok ? "new" : "old"}) << call;
    if (calls_left >= 0) break;
  }
  // The lock, the catalog, two data files and one of states: nothing was left lying about.
  EXPECT_EQ(FilesOf(home).size(), 5u);
}

// All that the database holds, or nothing when some of it cannot be read.
Words ReadEverything(const TestHome& home) {
  if (!YKF_OpenHome(reinterpret_cast<const char*>(home.path().u8string().c_str()))) return {};
  // From here on the last error belongs to the reads. When the home does not open, the function
  // returns earlier and leaves that error for the caller.
  Y_ClearError();
  Words all;
  const DataHandle data = OpenData();
  for (uint32_t column = 1; data != nullptr && column <= 4; ++column) {
    for (uint32_t record = 1; record <= YKF_GetDBDataMaxID(data.get()); ++record) {
      all.push_back(StoredValue(data, column, record));
    }
    const IndexHandle index = OpenIndex(column);
    for (const std::string& word : index != nullptr ? Find(index, "%") : Words{}) {
      all.push_back(word + testing::PrintToString(RecordsWith(index, word.c_str())));
    }
  }
  YKF_CloseHome();
  // StoredValue and Find turn a failure into text in the list, so the last error decides whether
  // the list counts at all.
  return Y_GetLastError() == 0 ? all : Words{};
}

TEST(Load, ADamagedOrCutFileIsAnError) {
  // Large enough for several chunks, each of which is checked only when it is read.
  nlohmann::json records = Json("[{'$state': 'deleted'}]");
  for (int i = 0; i < 100; ++i) {
    records.push_back({{"v", std::string(700, ' ') + std::to_string(i)}, {"n", i}, {"s", "tag"}});
  }
  TestHome home;
  LoadDatabase(home, Json(kColumns), records);
  // Without this check, a sound home that read as nothing would make the comparisons below pass
  // for no reason.
  ASSERT_FALSE(ReadEverything(home).empty());
  for (const auto& [path, sound] : FilesOf(home)) {
    // The places are dense at the end of the file and thin out towards its beginning: 1, 8, 17, 28
    // bytes from the end, and so on. An empty file gets no round.
    for (size_t back = 1; back <= sound.size(); back += 7 + back / 4) {
      std::string damaged = sound;
      // Flipping one bit makes sure that the byte differs from the sound one.
      damaged[sound.size() - back] ^= 0x10;
      for (const std::string& content : {damaged, sound.substr(0, sound.size() - back)}) {
        WriteFile(path, content);
        ASSERT_EQ(ReadEverything(home), Words{}) << path << ' ' << back;
        ASSERT_EQ(Y_GetLastError(), YKE_DAMAGED);
      }
    }
    // The sound content goes back before the next file is damaged, so each error comes from a
    // single file.
    WriteFile(path, sound);
  }
}

TEST(Load, ReadersSeeOneWholeVersionWhileItIsReplaced) {
  TestHome home;
  const auto load = [&](size_t count) {
    nlohmann::json catalog = Json("{'databases': [{'name': 'db'}]}");
    catalog["databases"][0]["columns"] = Json(kColumns);
    // Version n has n records that all hold the text "n". A reader can therefore tell from the
    // last record alone whether the count and the value come from the same version.
    catalog["databases"][0]["records"] = RecordsOf(std::vector(count, std::to_string(count)));
    home.Load(catalog);
  };
  load(1);
  home.Open();
  std::atomic<bool> is_done = false;
  const auto read = [&] {
    while (!is_done) {
      const DataHandle data = OpenData();
      // A failed assertion ends only this reader's function; the other threads go on.
      ASSERT_NE(data, nullptr) << Y_GetLastError();
      const uint32_t last = YKF_GetDBDataMaxID(data.get());
      ASSERT_EQ(StoredValue(data, 1, last), std::to_string(last));
    }
  };
  std::thread readers[] = {std::thread(read), std::thread(read)};
  // An exception that left the test here would destroy threads that are still running and end the
  // program, so it is caught and reported, and the readers are joined.
  for (size_t count = 2; count <= 30; ++count) EXPECT_NO_THROW(load(count));
  is_done = true;
  for (std::thread& reader : readers) reader.join();
  // The home was opened once, at version 1, and newly opened data still shows the last version.
  EXPECT_EQ(YKF_GetDBDataMaxID(OpenData().get()), 30u);
}

// Some systems cannot rename a file over one that is open, and move the catalog aside for a moment
// before its successor takes the name.
TEST(Load, ACatalogMissingForAMomentIsWaitedFor) {
  TestHome home;
  LoadDatabase(home, Json(kColumns), RecordsOf({"a"}));
  const fs::path catalog = home.path() / "CATALOG";
  const fs::path aside = home.path() / "CATALOG.ASIDE";
  tagYKS_ConfigInfo config{};

  fs::rename(catalog, aside);
  std::thread put_back([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    fs::rename(aside, catalog);
  });
  // The catalog comes back about 30 milliseconds after the thread starts, and a call made in the
  // gap has to wait for it.
  EXPECT_TRUE(YKF_GetConfigInfo(&config)) << Y_GetLastError();
  // The thread must be done before the catalog is moved again, or the two renames would race.
  put_back.join();

  fs::rename(catalog, aside);
  // Nobody puts the catalog back this time, so the wait must end by itself with an error.
  EXPECT_FALSE(YKF_GetConfigInfo(&config));
  EXPECT_EQ(Y_GetLastError(), YKE_NO_HOME);
  fs::rename(aside, catalog);
  // The failure is not remembered: the next call works as soon as the file is back.
  EXPECT_TRUE(YKF_GetConfigInfo(&config)) << Y_GetLastError();
}

}  // namespace
