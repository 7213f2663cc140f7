/*
 * Runs the atomicfile writers on real folders and judges them by what is on the disk afterwards:
 * content, mode, times and stray temporaries. The fixture gives each test a fresh folder of its
 * own and removes it at the end, and the tests look at results through its helpers read, mode and
 * leftovers. Failure tests look for temporaries left behind as well as for the error. Two tests
 * use threads: one reads a file while it is being replaced, the other has several writers share a
 * folder.
 */
#include "atomicfile/atomicfile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <sys/file.h>

#include <atomic>
#include <functional>
#include <filesystem>
#include <thread>
#include <fstream>
#include <sstream>

#include <fmt/format.h>

namespace fs = std::filesystem;

namespace {

class AtomicFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test runs that go on at once apart, and the test's name keeps the tests
    // of one run apart.
    dir_ = fs::temp_directory_path() / ("atomicfile-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // A file that is missing or can't be opened reads as an empty string, so a test that expects
  // content fails on it.
  static std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // The struct starts zeroed, so a failed stat gives 0, which none of the expected modes equals.
  // The mask drops the file type and keeps the special bits along with the permissions.
  static mode_t mode(const fs::path& p) {
    struct stat st {};
    ::stat(p.c_str(), &st);
    return st.st_mode & 07777;
  }
  // Searches the subfolders too and goes by the extension alone, so a test that plants its own
  // .new files can't rely on it.
  std::vector<std::string> leftovers() const {
    std::vector<std::string> out;
    for (auto& e : fs::recursive_directory_iterator(dir_)) {
      if (e.path().extension() == ".new") out.push_back(e.path().string());
    }
    return out;
  }

  fs::path dir_;
};

TEST_F(AtomicFileTest, MakesMissingFoldersPrivate) {
  fs::path target = dir_ / "a" / "b" / "app.json";
  ASSERT_TRUE(atomicfile::Write(target, "{}"));
  EXPECT_EQ(read(target), "{}");
  EXPECT_EQ(mode(target), 0600u);
  EXPECT_EQ(mode(dir_ / "a"), 0700u);
  EXPECT_EQ(mode(dir_ / "a" / "b"), 0700u);
}

TEST_F(AtomicFileTest, ReplacesAnOpenFileWithAPrivateOne) {
  fs::path target = dir_ / "accounts.json";
  {
    // The old text is longer than the new, so writing over it in place without truncating would
    // leave its tail after the three new bytes.
    std::ofstream(target) << "old content that is longer";
  }
  ::chmod(target.c_str(), 0644);
  ASSERT_TRUE(atomicfile::Write(target, "new"));
  EXPECT_EQ(read(target), "new");
  EXPECT_EQ(mode(target), 0600u);
  EXPECT_TRUE(leftovers().empty());
}

TEST_F(AtomicFileTest, ModesOfNewFilesAndFolders) {
  struct Case {
    mode_t file, folder;
  } cases[] = {{0600, 0700}, {0644, 0755}, {0644, 0700}};
  ::umask(077);  // the modes asked for are given whole, whatever the umask takes away
  // Under 077 a plain creation would cut 0644 to 0600 and 0755 to 0700, while 0600 and 0700 lose
  // nothing to it.
  for (const auto& c : cases) {
    fs::path target = dir_ / fmt::format("{:o}-{:o}", c.file, c.folder) / "deep" / "record.json";
    ASSERT_TRUE(atomicfile::Write(target, "{}", c.file, c.folder));
    EXPECT_EQ(mode(target), c.file) << target;
    EXPECT_EQ(mode(target.parent_path()), c.folder) << target;
    EXPECT_EQ(mode(target.parent_path().parent_path()), c.folder) << target;
  }
  ::umask(022);
}

TEST_F(AtomicFileTest, AnExistingFolderKeepsItsMode) {
  for (mode_t m : {0750, 0700, 0777}) {
    fs::path folder = dir_ / fmt::format("{:o}", m);
    fs::create_directories(folder);
    ::chmod(folder.c_str(), m);
    // Write asks for 0755, which differs from all three modes, and MakeFolders for 0700, which
    // differs from two, so a mode set on an existing folder would show.
    ASSERT_TRUE(atomicfile::Write(folder / "a.json", "{}", 0644, 0755));
    ASSERT_TRUE(atomicfile::MakeFolders(folder.string(), 0700));
    EXPECT_EQ(mode(folder), m);
  }
}

TEST_F(AtomicFileTest, FailedRenameLeavesNothingBehind) {
  fs::path target = dir_ / "taken";
  fs::create_directories(target / "inside");  // a folder that is not empty can't be replaced by a file
  auto s = atomicfile::Write(target, "data");
  ASSERT_FALSE(s);
  // The temporary is already written when the rename fails, so a failure at this step is what
  // gives the check for leftovers its meaning.
  EXPECT_NE(s.error().message().find("rename"), std::string::npos) << s.error().message();
  EXPECT_TRUE(leftovers().empty());
  EXPECT_TRUE(fs::is_directory(target));
}

TEST_F(AtomicFileTest, FolderInTheWayIsReported) {
  std::ofstream(dir_ / "file") << "x";
  auto s = atomicfile::Write(dir_ / "file" / "below.json", "{}");
  ASSERT_FALSE(s);
  EXPECT_TRUE(leftovers().empty());
}

TEST_F(AtomicFileTest, ReadersSeeOldOrNewNeverHalf) {
  fs::path target = dir_ / "projects.json";
  // Each content is one repeated letter, so a mix of the two or a short read equals neither.
  std::string a(256 * 1024, 'a'), b(256 * 1024, 'b');
  // The file must exist before the reader starts: a missing one would read as empty and count as
  // torn.
  ASSERT_TRUE(atomicfile::Write(target, a));
  std::atomic<bool> stop{false};
  std::atomic<int> torn{0};
  std::thread reader([&] {
    while (!stop) {
      std::string got = read(target);
      if (got != a && got != b) ++torn;
    }
  });
  // Starts with b over the a written above and alternates from there, so each of the 40 writes
  // changes the content.
  for (int i = 0; i < 40; ++i) ASSERT_TRUE(atomicfile::Write(target, i % 2 ? a : b));
  stop = true;
  reader.join();
  EXPECT_EQ(torn.load(), 0);
}

TEST_F(AtomicFileTest, CopiesWholeWithTheSourcesTimesWhenAsked) {
  fs::path source = dir_ / "card" / "IMG_0001.JPG";
  fs::create_directories(source.parent_path());
  std::string bytes(3 << 20, 'x');  // more than one read
  bytes[12345] = 'y';
  std::ofstream(source, std::ios::binary) << bytes;
  // Access time first, then modification time. They differ, so swapping them shows, and so does a
  // loss of precision: cut to microseconds, 123456789 would become 123456000.
  const struct timespec then[2] = {{1600000000, 111111111}, {1700000000, 123456789}};
  struct Case {
    bool keep;
    mode_t umask, mode;
  } cases[] = {{true, 022, 0644}, {false, 022, 0644}, {true, 077, 0600}};
  // Copy's mode is subject to the umask, unlike Write's: 0644 stays 0644 under 022 and becomes
  // 0600 under 077.
  for (const auto& c : cases) {
    const bool keep = c.keep;
    ASSERT_EQ(::utimensat(AT_FDCWD, source.c_str(), then, 0), 0);  // a read moves the access time on
    fs::path target = dir_ / (keep ? "kept.jpg" : "now.jpg");
    std::ofstream(target) << "an older copy";
    const mode_t was = ::umask(c.umask);
    ASSERT_TRUE(atomicfile::Copy(source, target, keep)) << keep;
    ::umask(was);
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);  // before reading it moves the access time
    EXPECT_EQ(read(target), bytes) << keep;
    EXPECT_EQ(mode(target), c.mode) << std::oct << c.umask;
    const bool sameTimes = st.st_mtim.tv_sec == then[1].tv_sec && st.st_mtim.tv_nsec == then[1].tv_nsec &&
                           st.st_atim.tv_sec == then[0].tv_sec && st.st_atim.tv_nsec == then[0].tv_nsec;
    EXPECT_EQ(sameTimes, keep);
  }
  EXPECT_TRUE(leftovers().empty());
}

TEST_F(AtomicFileTest, ACopyThatCannotBeMadeLeavesTheTargetAndNothingElse) {
  fs::path fifo = dir_ / "pipe.jpg", file = dir_ / "a.jpg", target = dir_ / "b.jpg";
  // Nothing opens this pipe for writing, so an ordinary blocking open for reading would hang the
  // test; Copy has to refuse it without waiting.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::ofstream(file) << "photo";
  std::ofstream(target) << "before";
  struct Case {
    const char* what;
    fs::path from, to;
  } cases[] = {
      {"a pipe for a source", fifo, target},
      {"a folder for a source", dir_, target},
      {"no source", dir_ / "gone.jpg", target},
      {"no folder for the copy", file, dir_ / "missing" / "a.jpg"},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(atomicfile::Copy(c.from, c.to, true)) << c.what;
    EXPECT_TRUE(leftovers().empty()) << c.what;
  }
  EXPECT_EQ(read(target), "before");
  // Unlike Write, Copy makes no missing folders on the way.
  EXPECT_FALSE(fs::exists(dir_ / "missing"));
}

// A name of 245 bytes: 80 letters of three bytes each and ".jpeg", within a folder's limit of
// 255 bytes but not with much more after it.
std::string longName() {
  std::string n;
  for (int i = 0; i < 80; i++) n += "\xe5\x86\x99";  // 写
  return n + ".jpeg";
}

TEST_F(AtomicFileTest, ATargetWhoseNameOnlyJustFitsIsWrittenAndCopied) {
  const std::string name = longName();
  // This leaves 10 of the 255 bytes. A temporary named by adding to the target's name, say the 12
  // bytes of ".1234567.new", would not fit, while the fixed form takes 31 bytes whatever the
  // target.
  ASSERT_EQ(name.size(), 245u);
  fs::path source = dir_ / "source.jpg";
  std::ofstream(source, std::ios::binary) << "the photo";
  struct Case {
    const char* what;
    std::function<core::Status(const fs::path&)> write;
  } cases[] = {
      {"Write", [](const fs::path& p) { return atomicfile::Write(p, "the photo", 0644, 0755); }},
      {"WriteInFolder", [](const fs::path& p) { return atomicfile::WriteInFolder(p, "the photo", 0644); }},
      {"Copy", [&](const fs::path& p) { return atomicfile::Copy(source, p, true); }},
  };
  for (const auto& c : cases) {
    fs::path folder = dir_ / c.what;
    // Made beforehand because WriteInFolder and Copy need a folder that exists; only Write would
    // make it.
    fs::create_directories(folder);
    auto s = c.write(folder / name);
    ASSERT_TRUE(s) << c.what << ": " << s.error().message();
    EXPECT_EQ(read(folder / name), "the photo") << c.what;
  }
  EXPECT_TRUE(leftovers().empty());
}

TEST_F(AtomicFileTest, TemporaryNamesAreTheWritersOwn) {
  // The near misses each break one part of the pattern: upper-case digits, 15 or 17 digits in
  // place of 16, text after the ending, no leading dot, a letter that is not hexadecimal.
  const std::pair<const char*, bool> cases[] = {
      {".tessavine-0123456789abcdef.new", true},
      {".tessavine-0123456789ABCDEF.new", false},
      {".tessavine-0123456789abcde.new", false},
      {".tessavine-0123456789abcdef0.new", false},
      {".tessavine-0123456789abcdef.new.jpg", false},
      {"tessavine-0123456789abcdef.new", false},
      {".tessavine-0123456789abcdeg.new", false},
      {".tessavine-selection", false},
      {"IMG_1.jpg.1234567.new", false},
      {"IMG_1.jpg", false},
  };
  for (auto [name, want] : cases) EXPECT_EQ(atomicfile::IsTemporaryName(name), want) << name;
}

// What a write killed midway leaves in a folder goes at the next write there, and only that: the
// photographer's files of similar names, links and a write still going on are left alone.
TEST_F(AtomicFileTest, TheNextWriteClearsWhatAKilledWriteLeft) {
  const fs::path folder = dir_ / "photos", victim = dir_ / "victim";
  fs::create_directories(folder);
  std::ofstream(victim) << "not yours";
  const std::vector<std::string> left = {".tessavine-0123456789abcdef.new", ".tessavine-fedcba9876543210.new"};
  const std::vector<std::string> kept = {".tessavine-0123456789ABCDEF.new", ".tessavine-notes.new", "IMG_1.jpg.new",
                                         "IMG_1.jpg.1234567.new", ".tessavine-0123456789abcdef.new.jpg", "IMG_1.jpg"};
  for (const auto& n : left) std::ofstream(folder / n) << "half a photo";
  for (const auto& n : kept) std::ofstream(folder / n) << "the photographer's";
  // Both names have the form of a temporary, so only being a link or being locked can save them.
  const std::string linked = ".tessavine-1111111111111111.new", busy = ".tessavine-2222222222222222.new";
  fs::create_symlink(victim, folder / linked);
  // Another write, still going on: its temporary is locked.
  std::ofstream(folder / busy) << "being written";
  const int held = ::open((folder / busy).c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  // A flock belongs to the open file, not to the process, so this lock stands in the way of the
  // copy below even though both run in the same process.
  ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);

  std::ofstream(dir_ / "source.jpg") << "the photo";
  ASSERT_TRUE(atomicfile::Copy(dir_ / "source.jpg", folder / "IMG_2.jpg", false));
  ::close(held);
  for (const auto& n : left) EXPECT_FALSE(fs::exists(folder / n)) << n;
  for (const auto& n : kept) EXPECT_EQ(read(folder / n), "the photographer's") << n;
  EXPECT_TRUE(fs::is_symlink(folder / linked));
  EXPECT_EQ(read(victim), "not yours");
  EXPECT_EQ(read(folder / busy), "being written");
  EXPECT_EQ(read(folder / "IMG_2.jpg"), "the photo");

  // Once that write is gone too, the next one clears its temporary as well.
  ASSERT_TRUE(atomicfile::WriteInFolder(folder / "IMG_3.jpg", "x", 0644));
  // Closing the descriptor released the lock, so the same file now counts as a leftover.
  EXPECT_FALSE(fs::exists(folder / busy));
}

// Writes that run at once into one folder never take each other's temporaries for leftovers.
TEST_F(AtomicFileTest, WritesSideBySideInOneFolderAllLand) {
  constexpr int kWriters = 4, kEach = 50;
  std::vector<std::thread> writers;
  std::atomic<int> failed{0};
  for (int w = 0; w < kWriters; w++) {
    // The writer's number is captured by value, since the loop changes w while the threads run.
    writers.emplace_back([&, w] {
      for (int i = 0; i < kEach; i++) {
        if (!atomicfile::Write(dir_ / fmt::format("{}-{}.json", w, i), std::string(4096, 'a' + w))) ++failed;
      }
    });
  }
  for (auto& t : writers) t.join();
  EXPECT_EQ(failed.load(), 0);
  EXPECT_TRUE(leftovers().empty());
  // With 4 writers of 50 distinct names each, exactly 200 entries means that every file landed and
  // nothing else stayed.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), kWriters * kEach);
}

}  // namespace
