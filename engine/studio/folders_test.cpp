/*
 * Checks which folders are chosen, how those of the former name are moved, how private new data
 * folders are, and which temporaries a start clears. The FoldersTest cases share a fixture that
 * gives each its own folder and puts the environment back afterwards. The other two tests work on
 * a whole shoot and on a started studio, with tables of cases that name what each writer makes or
 * whether each path must be gone.
 */
#include "studio/folders.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

#include "folders/folders.h"
#include "orders/orders.h"
#include "proof/proof.h"
#include "studio/design_service.h"
#include "studio/shoot.h"
#include "studio/spread_pictures_testing.h"
#include "studio/studio.h"
#include "studio/testing.h"

namespace fs = std::filesystem;

namespace {

// The tests change environment variables, which belong to the whole process, so SetUp saves them
// and TearDown restores them. The folder's path is kept in dir_ and not worked out again, because
// a test may point TMPDIR elsewhere.
class FoldersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process number and the test's name keep tests that run side by side out of each other's
    // folders.
    dir_ = fs::temp_directory_path() / ("folders-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    for (const char* v : {"HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "TMPDIR"}) {
      // A null result is kept as nullopt, so that a variable that was unset is told apart from one
      // that was set to nothing.
      const char* old = std::getenv(v);
      saved_.emplace_back(v, old ? std::optional<std::string>(old) : std::nullopt);
    }
  }
  void TearDown() override {
    for (auto& [name, value] : saved_) {
      if (value) {
        ::setenv(name.c_str(), value->c_str(), 1);
      } else {
        ::unsetenv(name.c_str());
      }
    }
    fs::remove_all(dir_);
  }
  static void touch(const fs::path& p) {
    fs::create_directories(p.parent_path());
    // The unnamed stream is closed at the end of the statement, so the file is complete when touch
    // returns.
    std::ofstream(p) << "x";
  }

  fs::path dir_;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(FoldersTest, TheFoldersFollowTheXdgVariables) {
  ::setenv("HOME", (dir_ / "home").c_str(), 1);
  ::setenv("XDG_DATA_HOME", (dir_ / "xdata").c_str(), 1);
  ::setenv("XDG_CACHE_HOME", (dir_ / "xcache").c_str(), 1);
  // Nothing exists under either name yet, so movedAcross gives the new paths without touching the
  // disk.
  auto f = studio::DefaultFolders();
  EXPECT_EQ(f.data, (dir_ / "xdata" / "Tessavine" / "data").string());
  EXPECT_EQ(f.cacheRoot, (dir_ / "xcache" / "Tessavine" / "thumbnails").string());

  // Unset or relative variables fall back to the home folder.
  ::unsetenv("XDG_DATA_HOME");
  ::setenv("XDG_CACHE_HOME", "relative/cache", 1);
  f = studio::DefaultFolders();
  EXPECT_EQ(f.data, (dir_ / "home" / ".local" / "share" / "Tessavine" / "data").string());
  EXPECT_EQ(f.cacheRoot, (dir_ / "home" / ".cache" / "Tessavine" / "thumbnails").string());
  EXPECT_FALSE(fs::exists(dir_ / "home"));  // nothing is made
}

TEST_F(FoldersTest, WithoutUserFoldersTheTemporaryFolderServes) {
  // Stands for a system where no user folder can be found, which sends appFolder to the temporary
  // folder.
  auto none = [] { return std::optional<std::string>(); };
  ::setenv("TMPDIR", dir_.c_str(), 1);
  EXPECT_EQ(studio::appFolder(none, "data"), (dir_ / "Tessavine" / "data").string());
  ::setenv("TMPDIR", "", 1);
  // An empty TMPDIR counts as unset and does not give a path relative to the working folder.
  EXPECT_EQ(studio::appFolder(none, "data"), "/tmp/Tessavine/data");

  ::unsetenv("XDG_DATA_HOME");
  ::unsetenv("HOME");
  // With neither variable there is nothing to build a path from; this is the empty result that
  // `none` imitates above.
  EXPECT_FALSE(folders::userDataFolder());
}

TEST_F(FoldersTest, AFolderOfTheFormerNameIsMovedAcrossOnce) {
  ::setenv("XDG_CACHE_HOME", (dir_ / "cache").c_str(), 1);
  ::setenv("XDG_DATA_HOME", (dir_ / "share").c_str(), 1);
  touch(dir_ / "cache" / "Corvelland" / "thumbnails" / "abc" / "1.jpg");
  touch(dir_ / "share" / "Corvelland" / "data" / "app.json");
  touch(dir_ / "share" / "Corvelland" / "notes.txt");  // keeps the old parent from emptying

  auto f = studio::DefaultFolders();
  EXPECT_EQ(f.cacheRoot, (dir_ / "cache" / "Tessavine" / "thumbnails").string());
  EXPECT_TRUE(fs::exists(dir_ / "cache" / "Tessavine" / "thumbnails" / "abc" / "1.jpg"));
  // thumbnails was the only thing in this parent, so once it is renamed away rmdir succeeds.
  EXPECT_FALSE(fs::exists(dir_ / "cache" / "Corvelland"));  // emptied and removed
  EXPECT_EQ(f.data, (dir_ / "share" / "Tessavine" / "data").string());
  EXPECT_TRUE(fs::exists(dir_ / "share" / "Tessavine" / "data" / "app.json"));
  // Here notes.txt makes rmdir refuse, and only the data folder has gone across.
  EXPECT_TRUE(fs::exists(dir_ / "share" / "Corvelland" / "notes.txt"));
  EXPECT_FALSE(fs::exists(dir_ / "share" / "Corvelland" / "data"));

  // Once the new folder exists an old one is left alone.
  touch(dir_ / "cache" / "Corvelland" / "thumbnails" / "later.jpg");
  // movedAcross returns at its first check because the new path exists, so the two folders are
  // never merged and later.jpg stays where it is.
  f = studio::DefaultFolders();
  EXPECT_EQ(f.cacheRoot, (dir_ / "cache" / "Tessavine" / "thumbnails").string());
  EXPECT_TRUE(fs::exists(dir_ / "cache" / "Corvelland" / "thumbnails" / "later.jpg"));
  EXPECT_FALSE(fs::exists(dir_ / "cache" / "Tessavine" / "thumbnails" / "later.jpg"));
}

TEST_F(FoldersTest, AMoveThatFailsKeepsTheOldPlace) {
  fs::path oldPath = dir_ / "Corvelland" / "data";
  touch(oldPath / "app.json");
  touch(dir_ / "blocked");  // a file where the new parent folder would be
  // "blocked" exists, so makeFolders is content, but the rename can't put anything below a plain
  // file and the old path comes back.
  std::string got = studio::movedAcross(oldPath.string(), (dir_ / "blocked" / "data").string());
  EXPECT_EQ(got, oldPath.string());
  EXPECT_TRUE(fs::exists(oldPath / "app.json"));

  // Neither exists: the new path is given and nothing is made.
  EXPECT_EQ(studio::movedAcross((dir_ / "no-old").string(), (dir_ / "no-new").string()), (dir_ / "no-new").string());
  EXPECT_FALSE(fs::exists(dir_ / "no-new"));
}

// Every writer of a record in the data folder makes a missing data folder private.
TEST(DataFolder, IsPrivateWhicheverWriterMakesIt) {
  studio::picturetest::Shoot shoot;
  const std::string data = shoot.s->data;
  // `made` is a path below the data folder that the writer must leave behind, either a file or a
  // folder; `what` names the writer in a failure message.
  struct Case {
    const char* what;
    std::function<void()> write;
    std::string made;
  } cases[] = {
      {"saved layouts", [&] { ASSERT_TRUE(shoot.s->layouts.saveDesigns({})); }, "my-designs.json"},
      {"the chapter order", [&] { shoot.s->chapterOrder.keepChapterOrder({"ceremony"}); }, "chapter-order.json"},
      {"a shoot's memory", [&] { studio::rememberShoot(*shoot.s, shoot.folder, {}, {}); }, "shoots"},
      {"a spread's picture", [&] { ASSERT_EQ(shoot.get("/api/spreads/0/picture").status, 200); }, "preview"},
      {"a proof", [&] { ASSERT_TRUE(proof::Save(proof::Proof{}, data + "/proofs/0123456789abcdef/proof.json")); },
       "proofs/0123456789abcdef"},
      {"an order's design file",
       [&] { ASSERT_TRUE(orders::writeDesignFile(data + "/outgoing/0123456789abcdef.tessavine", studio::designFile{})); },
       "outgoing"},
      {"a design from the design service",
       [&] { ASSERT_TRUE(studio::saveIncoming(data + "/incoming/0123456789abcdef.tessavine", "{}")); }, "incoming"},
  };
  // Under a mask of 022 a folder made with the usual wide mode comes out as 0755 and fails the
  // check. A stricter mask such as 077 would give 0700 whatever the writer asked for, and the test
  // would prove nothing.
  const mode_t mask = ::umask(022);
  for (const auto& c : cases) {
    // Each writer must find the data folder missing, or it would be judged by the folder an
    // earlier case made.
    fs::remove_all(data);
    c.write();
    EXPECT_TRUE(fs::exists(fs::path(data) / c.made)) << c.what;
    // The data folder and every folder the writer made inside it on the way.
    for (fs::path f = fs::path(data) / c.made; f.string().size() >= data.size(); f = f.parent_path()) {
      // The walk goes from `made` up to the data folder and stops above it, where the path gets
      // shorter than data. A case that names a file, such as my-designs.json, starts at that file,
      // which is passed over.
      if (!fs::is_directory(f)) continue;
      struct stat st {};
      ASSERT_EQ(::stat(f.c_str(), &st), 0) << c.what;
      // The mask drops the file type bits that st_mode also carries.
      EXPECT_EQ(st.st_mode & 0777, 0700u) << c.what << ": " << f;
    }
  }
  ::umask(mask);
}

// What writes cut off by a kill left in the data and cache folders is cleared at the next start:
// only this program's own temporaries, and only those nothing has changed for a while.
TEST(StaleTemporaries, TheStartClearsThisProgramsOwnOldOnes) {
  studio::testing::TempDir dir;
  const fs::path data = dir.path() + "/data", cache = dir.path() + "/cache";
  // Eleven minutes back, one more than the limit of ten, so that the age is clearly past it.
  const auto old = fs::file_time_type::clock::now() - studio::kStaleTemporary - std::chrono::minutes(1);
  // `stale` sets the age and `cleared` says what must happen. Old entries that stay each miss part
  // of the form: "projects.json.new" has no number, "12x" is not all digits, ".5.new" has no name,
  // and "jpg.-7.part" lacks the number before its dash.
  struct Case {
    fs::path path;
    bool folder, stale, cleared;
  } cases[] = {
      {data / "projects.json.1234567.new", false, true, true},
      {data / "albums" / "0123456789abcdef.json.4294967295.new", false, true, true},
      {data / "albums" / "0123456789abcdef.json.77.new", false, false, false},  // a write going on
      {data / "albums" / ".tessavine-0123456789abcdef.new", false, true, true},
      {data / ".tessavine-notes.new", false, true, false},
      {cache / "3f" / "IMG_0001-1600.jpg.4242-7.part", false, true, true},
      {cache / "3f" / "IMG_0002-1600.jpg.4242-8.part", false, false, false},
      {data / "preview" / "work-9c1e.jpg-Q1w2E3", true, true, true},
      {data / "preview" / "work-9c1e.jpg-Q1w2E3" / "spread-01.jpg-a1B2c3.part", false, true, true},
      {data / "preview" / "spread-02.jpg-a1B2c3.part", false, true, true},
      {data / "preview" / "9c1e.jpg", false, true, false},
      {data / "notes.new", false, true, false},
      {data / "projects.json.new", false, true, false},
      {data / "projects.json.12x.new", false, true, false},
      {data / ".5.new", false, true, false},
      {data / "IMG_0001.part", false, true, false},
      {data / "IMG_0001-1600.jpg.-7.part", false, true, false},
      {data / "albums" / "work-9c1e.jpg-Q1w2E3", true, true, false},  // no picture's work folder
  };
  for (const auto& c : cases) {
    if (c.folder) {
      fs::create_directories(c.path);
    } else {
      fs::create_directories(c.path.parent_path());
      std::ofstream(c.path) << "x";
    }
  }
  // Times last: a file made inside a folder changes the folder's time.
  for (const auto& c : cases) fs::last_write_time(c.path, c.stale ? old : fs::file_time_type::clock::now());
  // A link in the form of a temporary is no temporary, nor is what it points at.
  const fs::path outside = dir.path() + "/outside.json", link = data / "link.json.5.new";
  std::ofstream(outside) << "kept";
  fs::create_symlink(outside, link);
  // Reading a link's time gives that of its target, so the link looks old as well. Its name fits
  // too, which leaves its being a link as the reason it is kept.
  fs::last_write_time(outside, old);

  auto s = studio::New(cache.string(), data.string());
  // The entries are looked at only after the background work of the start has ended.
  s->warming.wait();
  for (const auto& c : cases) EXPECT_EQ(fs::exists(c.path), !c.cleared) << c.path;
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_TRUE(fs::exists(outside));
}

}  // namespace
