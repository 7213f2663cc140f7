/*
 * Runs openLibrary on real files in a temporary folder, through its three outcomes: the main file,
 * the new file and memory. Each test prepares the folder, opens the library, then creates one
 * album to see where it lands. Damaged files are compared byte for byte afterwards, and the log
 * tail shows which fallback was reported.
 */
#include "studio/library_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/log.h"

namespace fs = std::filesystem;

namespace {

class LibraryFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep parallel runs apart.
    dir_ = fs::temp_directory_path() / ("libfile-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    core::log_to_stderr(false);
    // The tail is shared by the whole process, so lines from an earlier test could satisfy a later
    // search.
    core::log_tail_reset();
  }
  void TearDown() override {
    core::log_to_stderr(true);
    fs::remove_all(dir_);
  }
  static std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // The temporary stream closes at the end of the statement, so the text is in the file before the
  // library opens.
  static void write(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

  fs::path dir_;
};

TEST_F(LibraryFileTest, AGoodLibraryIsUsedWhereItIs) {
  auto lib = studio::openLibrary(dir_.string());
  EXPECT_EQ(lib->path(), (dir_ / "projects.json").string());
  ASSERT_TRUE(lib->Create("a", "", "/f", "12x12").second);
  EXPECT_TRUE(fs::exists(dir_ / "projects.json"));
}

TEST_F(LibraryFileTest, ADamagedLibraryIsLeftAloneAndTheNewFileTakesOver) {
  // The text stops inside a string, with object and array still open, so it cannot parse.
  std::string damaged = "[{\"id\":\"000000000000000a\",\"name\":\"cut off";
  write(dir_ / "projects.json", damaged);
  auto lib = studio::openLibrary(dir_.string());
  EXPECT_EQ(lib->path(), (dir_ / "projects-new.json").string());
  EXPECT_TRUE(lib->All().empty());
  ASSERT_TRUE(lib->Create("a", "", "/f", "12x12").second);
  EXPECT_EQ(read(dir_ / "projects.json"), damaged);
  EXPECT_EQ(core::json::parse(read(dir_ / "projects-new.json"))->size(), 1u);
  EXPECT_NE(core::log_tail().find("your album library is damaged"), std::string::npos);

  // The next start finds the same and reads what was kept in the new file.
  auto again = studio::openLibrary(dir_.string());
  EXPECT_EQ(again->All().size(), 1u);
  EXPECT_EQ(read(dir_ / "projects.json"), damaged);
}

TEST_F(LibraryFileTest, WhenNeitherFileOpensTheLibraryLivesInMemory) {
  write(dir_ / "projects.json", "{");
  write(dir_ / "projects-new.json", "nonsense");
  auto lib = studio::openLibrary(dir_.string());
  // The store in memory has no file, which shows as an empty path.
  EXPECT_EQ(lib->path(), "");
  ASSERT_TRUE(lib->Create("a", "", "/f", "12x12").second);
  EXPECT_EQ(lib->All().size(), 1u);
  EXPECT_EQ(read(dir_ / "projects.json"), "{");
  EXPECT_EQ(read(dir_ / "projects-new.json"), "nonsense");
  EXPECT_NE(core::log_tail().find("kept in memory only"), std::string::npos);
}

}  // namespace
