#include "studio/folders.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

#include "folders/folders.h"

namespace fs = std::filesystem;

namespace {

class FoldersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("folders-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    for (const char* v : {"HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "TMPDIR"}) {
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
    std::ofstream(p) << "x";
  }

  fs::path dir_;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(FoldersTest, TheFoldersFollowTheXdgVariables) {
  ::setenv("HOME", (dir_ / "home").c_str(), 1);
  ::setenv("XDG_DATA_HOME", (dir_ / "xdata").c_str(), 1);
  ::setenv("XDG_CACHE_HOME", (dir_ / "xcache").c_str(), 1);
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
  auto none = [] { return std::optional<std::string>(); };
  ::setenv("TMPDIR", dir_.c_str(), 1);
  EXPECT_EQ(studio::appFolder(none, "data"), (dir_ / "Tessavine" / "data").string());
  ::setenv("TMPDIR", "", 1);
  EXPECT_EQ(studio::appFolder(none, "data"), "/tmp/Tessavine/data");

  ::unsetenv("XDG_DATA_HOME");
  ::unsetenv("HOME");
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
  EXPECT_FALSE(fs::exists(dir_ / "cache" / "Corvelland"));  // emptied and removed
  EXPECT_EQ(f.data, (dir_ / "share" / "Tessavine" / "data").string());
  EXPECT_TRUE(fs::exists(dir_ / "share" / "Tessavine" / "data" / "app.json"));
  EXPECT_TRUE(fs::exists(dir_ / "share" / "Corvelland" / "notes.txt"));
  EXPECT_FALSE(fs::exists(dir_ / "share" / "Corvelland" / "data"));

  // Once the new folder exists an old one is left alone.
  touch(dir_ / "cache" / "Corvelland" / "thumbnails" / "later.jpg");
  f = studio::DefaultFolders();
  EXPECT_EQ(f.cacheRoot, (dir_ / "cache" / "Tessavine" / "thumbnails").string());
  EXPECT_TRUE(fs::exists(dir_ / "cache" / "Corvelland" / "thumbnails" / "later.jpg"));
  EXPECT_FALSE(fs::exists(dir_ / "cache" / "Tessavine" / "thumbnails" / "later.jpg"));
}

TEST_F(FoldersTest, AMoveThatFailsKeepsTheOldPlace) {
  fs::path oldPath = dir_ / "Corvelland" / "data";
  touch(oldPath / "app.json");
  touch(dir_ / "blocked");  // a file where the new parent folder would be
  std::string got = studio::movedAcross(oldPath.string(), (dir_ / "blocked" / "data").string());
  EXPECT_EQ(got, oldPath.string());
  EXPECT_TRUE(fs::exists(oldPath / "app.json"));

  // Neither exists: the new path is given and nothing is made.
  EXPECT_EQ(studio::movedAcross((dir_ / "no-old").string(), (dir_ / "no-new").string()), (dir_ / "no-new").string());
  EXPECT_FALSE(fs::exists(dir_ / "no-new"));
}

}  // namespace
