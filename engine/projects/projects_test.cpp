/*
 * Checks the album library mostly through real files: a test opens a store on a path in its own
 * temporary folder, changes it, then compares the list in memory with the JSON on disk. Some tests
 * write the file by hand first, to bring in damage, duplicate ids or ids that Add would refuse.
 * Opening the same path a second time shows what survives a restart, since the new store sees only
 * what was written. SetUp has to run before open(), because it fills in path_ and clears what an
 * earlier run left.
 */
#include "projects/projects.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;
using projects::Project;

namespace {

// Gives each test an empty folder and the path of a library that does not exist yet.
class ProjectsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name together keep runs side by side from sharing a folder.
    dir_ = fs::temp_directory_path() / ("projects-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    // The data folder is deliberately absent at this point, so the store's first write has to
    // create it.
    path_ = (dir_ / "data" / "projects.json").string();
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Reads the bytes unchanged; a file that cannot be opened gives an empty string.
  static std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Makes the parent folder first and replaces any earlier text. The stream is a temporary, closed
  // when the statement ends, so a store can read the file straight after.
  static void write(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
  }
  // A failed open is recorded with its message and gives null. EXPECT is used because gtest's
  // ASSERT macros return without a value, which does not compile in a function that returns one.
  std::shared_ptr<projects::Store> open() {
    auto s = projects::Open(path_);
    EXPECT_TRUE(s) << (s ? "" : s.error().message());
    return s ? *s : nullptr;
  }
  // Here openedUnix counts seconds from the start of 2024 in UTC, not from 1970: 10 gives
  // 2024-01-01T00:00:10Z. createdAt gets the same moment.
  static Project record(const std::string& id, const std::string& name, int64_t openedUnix) {
    Project p;
    p.id = id;
    p.name = name;
    p.folder = "/photos/" + name;
    p.openedAt = core::Time::from_civil(2024, 1, 1, 0, 0, 0, 0, 0).add_ns(openedUnix * 1000000000);
    p.createdAt = p.openedAt;
    return p;
  }

  fs::path dir_;
  std::string path_;
};

// Opening alone must not make the file. The padded arguments show that Create trims name, client
// and folder before it stores them.
TEST_F(ProjectsTest, AMissingLibraryIsEmptyAndTheFirstCreateWritesIt) {
  auto store = open();
  EXPECT_TRUE(store->All().empty());
  EXPECT_FALSE(fs::exists(path_));

  auto [p, s] = store->Create("  Anna & Ben  ", " Smith ", " /photos/wedding ", "12x12");
  ASSERT_TRUE(s) << s.error().message();
  EXPECT_TRUE(projects::validID(p.id));
  EXPECT_EQ(p.id.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_EQ(p.name, "Anna & Ben");
  EXPECT_EQ(p.client, "Smith");
  EXPECT_EQ(p.folder, "/photos/wedding");
  EXPECT_EQ(p.status, "designing");
  // A new album has no cover photo yet, and -1 says so because 0 would be the value of an unset
  // number.
  EXPECT_EQ(p.coverId, -1);
  EXPECT_EQ(p.createdAt, p.openedAt);

  auto file = core::json::parse(read(path_));
  ASSERT_TRUE(file);
  ASSERT_TRUE(file->is_array());
  ASSERT_EQ(file->size(), 1u);
  const auto& r = (*file)[0];
  std::vector<std::string> keys;
  for (auto it = r.begin(); it != r.end(); ++it) keys.push_back(it.key());
  // Keys follow the order of the field list. Fields marked "kept" appear even when empty, while
  // those marked "omit" are left out at their empty value, so a new record shows 13 of the 28
  // fields.
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "name", "client", "folder", "sizeName", "perSpread", "createdAt",
                                            "openedAt", "status", "spreads", "photos", "coverPath", "coverId"}));
  EXPECT_EQ(r["perSpread"].dump(), "[0,0]");
  EXPECT_EQ(r["coverId"], -1);
  EXPECT_EQ(r["createdAt"], r["openedAt"]);
  // The file is indented by two spaces and ends at the closing bracket, without a newline.
  EXPECT_NE(read(path_).back(), '\n');
  EXPECT_EQ(read(path_).substr(0, 6), "[\n  {\n");
  EXPECT_FALSE(fs::exists(path_ + ".new"));

  // A fresh store reads back what was written.
  auto again = open();
  auto got = again->Get(p.id);
  ASSERT_TRUE(got);
  // Comparing the JSON text covers the whole record, times included, in one check.
  EXPECT_EQ(core::json::dump(projects::toJSON(*got)), core::json::dump(projects::toJSON(p)));
}

// The first row leaves both values blank and expects the message about the name, which fixes the
// order of the two checks. A tab counts as blank too. A refused Create must leave no file and no
// record behind.
TEST_F(ProjectsTest, CreateRefusesBlankNamesAndFolders) {
  struct Case {
    std::string name, folder, message;
  } cases[] = {
      {"   ", "", "Give the album a name."},
      {"\t", "/photos", "Give the album a name."},
      {"Anna", "", "Choose the folder with the photos."},
      {"Anna", "  ", "Choose the folder with the photos."},
  };
  auto store = open();
  for (const auto& c : cases) {
    auto [p, s] = store->Create(c.name, "", c.folder, "12x12");
    ASSERT_FALSE(s) << c.name;
    EXPECT_EQ(s.error().message(), c.message);
  }
  EXPECT_FALSE(fs::exists(path_));
  EXPECT_TRUE(store->All().empty());
}

// Each field gets a value that is not its empty one, so the "omit" fields are written as well. A
// field added to the list needs a value here and a place in the expected text.
TEST_F(ProjectsTest, EveryFieldIsWrittenInOrderAndReadBack) {
  Project p = record("00112233aabbccdd", "Full", 0);
  p.client = "C";
  p.sizeName = "10x10";
  p.kind = "wedding";
  p.borders = "mix";
  p.frames = "even";
  p.perSpread = {2, 5};
  p.use = 80;
  p.choosing = "balanced";
  p.story = "time";
  // The last two arguments are nanoseconds and the offset from UTC in seconds: 500000000 and 3600
  // are written as ".5+01:00". Further down, 0 gives "Z" and -18000 gives "-05:00".
  p.createdAt = core::Time::from_civil(2024, 3, 4, 5, 6, 7, 500000000, 3600);
  p.openedAt = core::Time::from_civil(2024, 3, 5, 5, 6, 7, 0, 3600);
  p.status = projects::StatusApproved;
  p.spreads = 20;
  p.photos = 150;
  p.coverPath = "/photos/a.jpg";
  p.coverId = 12;
  p.coverLook = "lk";
  p.printedMark = "pm";
  p.designJob = "job1";
  p.designStatus = "review";
  p.designSeen = core::Time::from_civil(2024, 3, 6, 0, 0, 0, 0, 0);
  p.deletedAt = core::Time::from_civil(2024, 3, 7, 0, 0, 0, 0, -18000);
  p.photosOnline = true;
  p.sync = "off";
  p.copyOf = "ffeeddccbbaa9988";
  std::string want =
      R"({"id":"00112233aabbccdd","name":"Full","client":"C","folder":"/photos/Full","sizeName":"10x10",)"
      R"("kind":"wedding","borders":"mix","frames":"even","perSpread":[2,5],"use":80,"choosing":"balanced",)"
      R"("story":"time","createdAt":"2024-03-04T05:06:07.5+01:00","openedAt":"2024-03-05T05:06:07+01:00",)"
      R"("status":"approved","spreads":20,"photos":150,"coverPath":"/photos/a.jpg","coverId":12,"coverLook":"lk",)"
      R"("printedMark":"pm","designJob":"job1","designStatus":"review","designSeen":"2024-03-06T00:00:00Z",)"
      R"("deletedAt":"2024-03-07T00:00:00-05:00","photosOnline":true,"sync":"off","copyOf":"ffeeddccbbaa9988"})";
  EXPECT_EQ(core::json::dump(projects::toJSON(p)), want);
  // Going from text to record and back to the same text shows that reading loses no field either.
  auto back = projects::projectFromJSON(*core::json::parse(want));
  ASSERT_TRUE(back);
  EXPECT_EQ(core::json::dump(projects::toJSON(*back)), want);
}

// The opening times are 10, 20, 30 and 20 seconds, so the list must run 30, 20, 20, 10, with the
// two ties in the order they were added. Adding 100 seconds to "old" then makes it 110, ahead of
// 30.
TEST_F(ProjectsTest, AllListsNewestOpenedFirstAndKeepsFileOrderForTies) {
  auto store = open();
  ASSERT_TRUE(store->Add(record("000000000000000a", "old", 10)));
  ASSERT_TRUE(store->Add(record("000000000000000b", "tie-first", 20)));
  ASSERT_TRUE(store->Add(record("000000000000000c", "newest", 30)));
  ASSERT_TRUE(store->Add(record("000000000000000d", "tie-second", 20)));
  std::vector<std::string> names;
  for (const auto& p : store->All()) names.push_back(p.name);
  EXPECT_EQ(names, (std::vector<std::string>{"newest", "tie-first", "tie-second", "old"}));

  // Opening an album moves it to the top; the file keeps its own order.
  ASSERT_TRUE(store->Update("000000000000000a", [](Project& p) { p.openedAt = p.openedAt.add_ns(100'000'000'000); }));
  EXPECT_EQ(store->All().front().name, "old");
  auto file = core::json::parse(read(path_));
  // Sorting belongs to All() alone: "old" is still first in the file although it now leads the
  // list.
  EXPECT_EQ((*file)[0]["name"], "old");
  EXPECT_EQ((*file)[3]["name"], "tie-second");
}

// The replaced record gives up its first place: a, b becomes b, "a again", with no second record
// under the same id.
TEST_F(ProjectsTest, AddReplacesAndMovesToTheEnd) {
  auto store = open();
  ASSERT_TRUE(store->Add(record("000000000000000a", "a", 1)));
  ASSERT_TRUE(store->Add(record("000000000000000b", "b", 2)));
  Project changed = record("000000000000000a", "a again", 3);
  ASSERT_TRUE(store->Add(changed));
  auto file = core::json::parse(read(path_));
  ASSERT_EQ(file->size(), 2u);
  EXPECT_EQ((*file)[0]["name"], "b");
  EXPECT_EQ((*file)[1]["name"], "a again");
}

// Ids name files, so a path, 15 digits, a "g" and a capital "A" are all refused. An empty id gets
// the message about a missing name, not the one about a bad id.
TEST_F(ProjectsTest, AddAndTheEditorsRefuseBadRecordsAndIds) {
  auto store = open();
  ASSERT_TRUE(store->Add(record("000000000000000a", "a", 1)));
  std::string before = read(path_);
  struct Case {
    std::string id, name, message;
  } cases[] = {
      {"", "x", "That album has no name."},
      {"000000000000000b", "  ", "That album has no name."},
      {"../../etc/passwd", "x", "That album's id is not valid."},
      {"000000000000000", "x", "That album's id is not valid."},
      {"000000000000000g", "x", "That album's id is not valid."},
      {"000000000000000A", "x", "That album's id is not valid."},
  };
  for (const auto& c : cases) {
    auto s = store->Add(record(c.id, c.name, 1));
    ASSERT_FALSE(s) << c.id;
    EXPECT_EQ(s.error().message(), c.message);
  }
  // A malformed id is an error here, unlike a well-formed id that matches nothing, which Update
  // and Remove accept.
  EXPECT_FALSE(store->Update("../x", [](Project&) {}));
  EXPECT_FALSE(store->Remove("../x"));
  EXPECT_FALSE(store->Get("../x"));
  // The same bytes as before show that no refused call changed the file.
  EXPECT_EQ(read(path_), before);
}

// The file is written by hand because Add replaces a record with the same id and so cannot produce
// duplicates.
TEST_F(ProjectsTest, UpdateRunsOnEveryMatchAndRewritesEvenWithoutOne) {
  write(path_, R"([{"id":"000000000000000a","name":"one"},{"id":"000000000000000a","name":"two"},)"
               R"({"id":"000000000000000b","name":"three"}])");
  auto store = open();
  ASSERT_TRUE(store->Update("000000000000000a", [](Project& p) { p.status = "approved"; }));
  auto file = core::json::parse(read(path_));
  EXPECT_EQ((*file)[0]["status"], "approved");
  EXPECT_EQ((*file)[1]["status"], "approved");
  // The third record had no status. It reads as empty and, being a "kept" field, is written back
  // as an empty string.
  EXPECT_EQ((*file)[2]["status"], "");
  EXPECT_EQ(store->Get("000000000000000a")->name, "one");  // the first wins

  // With the file gone, an Update that matches nothing must still write it again, from the three
  // records in memory.
  fs::remove(path_);
  ASSERT_TRUE(store->Update("00000000000000ff", [](Project& p) { p.name = "never"; }));
  EXPECT_TRUE(fs::exists(path_));
  EXPECT_EQ(store->All().size(), 3u);
}

// An empty library is written as "[]", which reads back as a list; an empty file would count as
// damaged.
TEST_F(ProjectsTest, RemovingTheLastRecordWritesAnEmptyList) {
  auto store = open();
  auto [p, s] = store->Create("a", "", "/f", "12x12");
  ASSERT_TRUE(s);
  ASSERT_TRUE(store->Remove("00000000000000ff"));  // none: no error
  EXPECT_EQ(store->All().size(), 1u);
  ASSERT_TRUE(store->Remove(p.id));
  EXPECT_EQ(read(path_), "[]");
  EXPECT_TRUE(store->All().empty());
}

// Covers a data folder the store makes itself, which only its owner may enter, and one that
// already exists with wider permissions.
TEST_F(ProjectsTest, TheWriteNeverGoesThroughALinkAndKeepsTheDataFolderPrivate) {
  auto store = open();
  ASSERT_TRUE(store->Add(record("000000000000000a", "a", 1)));
  EXPECT_EQ(fs::status(dir_ / "data").permissions(), fs::perms::owner_all);
  // A link planted where an older version put its temporary file leaves its target alone.
  write(dir_ / "victim", "precious");
  fs::create_symlink(dir_ / "victim", path_ + ".new");
  ASSERT_TRUE(store->Add(record("000000000000000b", "b", 2)));
  // Had the write opened the ".new" name and followed the link, the library's JSON would have
  // replaced this text.
  EXPECT_EQ(read(dir_ / "victim"), "precious");
  EXPECT_EQ(core::json::parse(read(path_))->size(), 2u);
  EXPECT_FALSE(fs::is_symlink(path_ + ".new"));
  // A data folder that exists keeps the mode it has.
  fs::permissions(dir_ / "data", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
  ASSERT_TRUE(store->Remove("000000000000000b"));
  EXPECT_EQ(fs::status(dir_ / "data").permissions(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
}

// A folder in the file's place makes the last step of the write fail, after the edited copy is
// ready. That copy must be dropped: the store still lists only "a", and the new id is not found.
TEST_F(ProjectsTest, AFailedWriteLeavesTheListAsItWas) {
  auto store = open();
  ASSERT_TRUE(store->Add(record("000000000000000a", "a", 1)));
  // The rename cannot replace a folder that holds something.
  fs::remove(path_);
  fs::create_directories(fs::path(path_) / "blocker");
  auto [p, s] = store->Create("b", "", "/f", "12x12");
  ASSERT_FALSE(s);
  EXPECT_NE(s.error().message().find("rename"), std::string::npos) << s.error().message();
  EXPECT_EQ(p.name, "b");  // the record is still given back
  ASSERT_EQ(store->All().size(), 1u);
  EXPECT_EQ(store->All()[0].name, "a");
  EXPECT_FALSE(store->Get(p.id));
}

// The rows are cut-off JSON, an object in place of the list, text in place of a number, a time
// that cannot be read, and an empty file. Only a missing file counts as an empty library.
TEST_F(ProjectsTest, DamagedAndUnreadableLibrariesAreErrors) {
  struct Case {
    std::string text, start;
  } cases[] = {
      {"[{\"id\":\"000000000000000a\"", "your album library is damaged: "},
      {"{\"id\":\"000000000000000a\"}", "your album library is damaged: "},
      {"[{\"id\":\"000000000000000a\",\"spreads\":\"many\"}]", "your album library is damaged: "},
      {"[{\"id\":\"000000000000000a\",\"openedAt\":\"yesterday\"}]", "your album library is damaged: "},
      {"", "your album library is damaged: "},
  };
  for (const auto& c : cases) {
    write(path_, c.text);
    auto s = projects::Open(path_);
    ASSERT_FALSE(s) << c.text;
    EXPECT_EQ(s.error().message().substr(0, c.start.size()), c.start) << s.error().message();
  }
  fs::remove(path_);
  // A folder at the path exists but cannot be read as a file, so the error speaks of reading and
  // not of damage.
  fs::create_directories(path_);
  auto s = projects::Open(path_);
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error().message().substr(0, 29), "reading your album library: r") << s.error().message();
}

// Goes through the three outcomes in turn: a good file replaces the list, a damaged one leaves "b"
// in place, and a missing one empties it.
TEST_F(ProjectsTest, ReloadReplacesTheListOrKeepsItOnFailure) {
  auto store = open();
  ASSERT_TRUE(store->Add(record("000000000000000a", "a", 1)));
  write(path_, R"([{"id":"000000000000000b","name":"b"}])");
  ASSERT_TRUE(store->Reload());
  ASSERT_EQ(store->All().size(), 1u);
  EXPECT_EQ(store->All()[0].name, "b");
  write(path_, "[{");
  EXPECT_FALSE(store->Reload());
  EXPECT_EQ(store->All()[0].name, "b");
  fs::remove(path_);
  ASSERT_TRUE(store->Reload());
  EXPECT_TRUE(store->All().empty());
}

// Since each change rewrites the whole file, a record dropped on loading would be lost at the next
// Update. It is therefore hidden from All() but still written, in its old place.
TEST_F(ProjectsTest, RecordsWithUnusableIdsAreHiddenButKept) {
  write(path_, R"([{"id":"../../escape","name":"bad"},{"id":"000000000000000a","name":"good"}])");
  auto store = open();
  ASSERT_EQ(store->All().size(), 1u);
  EXPECT_EQ(store->All()[0].name, "good");
  ASSERT_TRUE(store->Update("000000000000000a", [](Project& p) { p.client = "c"; }));
  auto file = core::json::parse(read(path_));
  ASSERT_EQ(file->size(), 2u);
  EXPECT_EQ((*file)[0]["id"], "../../escape");
}

// Four threads make ten albums each and update every one. If two changes could start from the same
// copy of the list, the later write would drop the earlier change, and fewer than 40 records or
// some without spreads 7 would remain.
TEST_F(ProjectsTest, ChangesFromManyTasksAreAllKept) {
  auto store = open();
  std::vector<std::thread> workers;
  for (int t = 0; t < 4; ++t) {
    workers.emplace_back([&, t] {
      for (int i = 0; i < 10; ++i) {
        auto [p, s] = store->Create("album " + std::to_string(t * 100 + i), "", "/f", "12x12");
        // A failed ASSERT leaves only this thread's function; the others go on, and the count
        // after the join shows the gap.
        ASSERT_TRUE(s);
        ASSERT_TRUE(store->Update(p.id, [](Project& q) { q.spreads = 7; }));
      }
    });
  }
  for (auto& w : workers) w.join();
  // A new store reads the file, so the counts below are about what reached the disk.
  auto reread = open();
  auto all = reread->All();
  ASSERT_EQ(all.size(), 40u);
  for (const auto& p : all) EXPECT_EQ(p.spreads, 7);
}

// Reload must leave a memory library alone. Treating its empty path as a missing file would empty
// the list.
TEST_F(ProjectsTest, AMemoryLibraryWorksWithoutAFile) {
  auto store = projects::Store::inMemory();
  EXPECT_EQ(store->path(), "");
  auto [p, s] = store->Create("a", "", "/f", "12x12");
  ASSERT_TRUE(s);
  EXPECT_TRUE(store->Get(p.id));
  ASSERT_TRUE(store->Reload());
  EXPECT_EQ(store->All().size(), 1u);
}

}  // namespace
