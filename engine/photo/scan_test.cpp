/*
 * Checks the scan of a photo folder from its file listing to the numbered shoot, on small files
 * written into temporary folders and on a sample shoot kept beside the tests. Most tests call Scan
 * and look at the photos, the error or the callbacks; others go straight to the parts under it:
 * the memory budget, the read-ahead and the reading of single photos. Callbacks that run on the
 * reading workers share their records with the test through a mutex or atomics. Tests of waiting
 * give a thread 50 ms to show that it is held back, then release what it waits for before joining
 * it.
 */
#include "photo/scan.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <set>
#include <thread>

#include "photo/read.h"
#include "photo/scan_testing.h"
#include "photo/work_queue.h"
#include "core/log.h"

namespace photo {
namespace {

using testing::TempDir;
namespace fs = std::filesystem;

const std::string kShoot = std::string(TV_TEST_DIR) + "/testdata/shoot";

TEST(Scan, PhotoFileNames) {
  // A name that is nothing but ".png" counts, although std::filesystem finds no extension in such
  // a name.
  for (const char* yes : {"IMG_0001.JPG", "b.Jpeg", "/x/y/a.png", ".png", "a.b.jpg"}) EXPECT_TRUE(IsPhotoFile(yes)) << yes;
  // In "/x.jpg/y" the ending belongs to the folder, so the last path component decides.
  for (const char* no : {"a.jpg.bak", "notes", "/x.jpg/y", "a.gif", "jpg"}) EXPECT_FALSE(IsPhotoFile(no)) << no;
}

TEST(Scan, ListsPhotoFilesOnly) {
  TempDir dir;
  for (const char* name : {"IMG_0001.JPG", "b.Jpeg", "a.jpg.bak", "notes", "c.png"}) testing::write_file(dir / name, "x");
  // The folder and the pipe both have photo names, so the kind of file must rule them out; opening
  // a pipe that has no writer would block the scan.
  fs::create_directory(dir / "x.jpg");
  ASSERT_EQ(::mkfifo((dir / "pipe.jpg").c_str(), 0600), 0);
  // The two trailing slashes must not show up in the listed paths, which are compared as whole
  // strings.
  auto list = listImageFiles(dir.path.string() + "//");
  ASSERT_TRUE(list) << list.error().message();
  // Byte order puts "IMG_0001.JPG" before "b.Jpeg", since capitals sort before small letters.
  std::vector<std::string> want = {dir / "IMG_0001.JPG", dir / "b.Jpeg", dir / "c.png"};
  EXPECT_EQ(*list, want);
}

TEST(Scan, FolderErrors) {
  TempDir dir;
  auto empty = Scan(dir.path.string(), {});
  ASSERT_FALSE(empty);
  EXPECT_EQ(empty.error().message(), "no JPEG or PNG photos in " + dir.path.string());

  fs::create_directory(dir / "sub");
  testing::write_file(dir / "readme.txt", "x");
  auto only_other = Scan(dir.path.string(), {});
  ASSERT_FALSE(only_other);
  EXPECT_EQ(only_other.error().message(), "no JPEG or PNG photos in " + dir.path.string());

  std::string gone = dir / "gone";
  auto unreadable = Scan(gone, {});
  ASSERT_FALSE(unreadable);
  EXPECT_EQ(unreadable.error().message(), "reading folder " + gone + ": open " + gone + ": no such file or directory");
  ASSERT_NE(unreadable.error().cause(), nullptr);

  // These pass the name check and fail in the decoder, which gives a different error from a folder
  // without photos. The count of 3 leaves out readme.txt and the subfolder made above.
  for (const char* name : {"a.jpg", "b.jpg", "c.png"}) testing::write_file(dir / name, "broken");
  auto broken = Scan(dir.path.string(), {});
  ASSERT_FALSE(broken);
  EXPECT_EQ(broken.error().message(), "none of the 3 files could be read as photos");
}

// The sample shoot: coffee at 09:00 (stored 600 × 400, turned 90), the astronaut at 10:00 and
// the cat at 11:00, listed by name as astronaut, chelsea, coffee.
TEST(Scan, SampleShootInStoryOrder) {
  ScanOptions options;
  options.DecodeWhenNoPreview = true;
  options.Workers = 2;
  std::vector<std::pair<int, int>> progress;
  // The two workers may report at the same moment, and a vector can't be appended to from both
  // without a lock.
  std::mutex mu;
  options.OnProgress = [&](int done, int total) {
    std::lock_guard lock(mu);
    progress.emplace_back(done, total);
  };
  auto shoot = Scan(kShoot, options);
  ASSERT_TRUE(shoot) << shoot.error().message();
  ASSERT_EQ(shoot->size(), 3u);
  const auto& s = *shoot;
  EXPECT_EQ(fs::path(s[0].Path).filename(), "coffee.jpg");
  EXPECT_EQ(fs::path(s[1].Path).filename(), "astronaut.jpg");
  EXPECT_EQ(fs::path(s[2].Path).filename(), "chelsea.jpg");
  for (int i = 0; i < 3; ++i) {
    // Numbers follow the story order, not the listing: coffee.jpg is listed last but gets 0.
    EXPECT_EQ(s[static_cast<size_t>(i)].ID, i);
    EXPECT_TRUE(s[static_cast<size_t>(i)].Judged);
    EXPECT_TRUE(s[static_cast<size_t>(i)].HasTime);
    EXPECT_GT(s[static_cast<size_t>(i)].Sharpness, 0);
    EXPECT_LT(s[static_cast<size_t>(i)].Sharpness, 1);
    EXPECT_EQ(s[static_cast<size_t>(i)].Palette.size(), 64u);
  }
  EXPECT_EQ(s[0].TurnClockwise, 90);
  // Width and Height are those of the turned picture: 600 × 400 stored, turned by 90, gives 400 ×
  // 600 and so a portrait.
  EXPECT_EQ(s[0].Width, 400);
  EXPECT_EQ(s[0].Height, 600);
  EXPECT_EQ(s[0].Shape, "portrait");
  EXPECT_EQ(s[1].Width, 512);
  EXPECT_EQ(s[1].Shape, "square");
  EXPECT_EQ(s[2].Shape, "landscape");
  EXPECT_EQ(s[1].Faces.size(), 1u);
  EXPECT_TRUE(s[0].Faces.empty());
  // A set, because the workers' reports may arrive in either order.
  std::set<int> dones;
  for (auto [d, t] : progress) {
    dones.insert(d);
    EXPECT_EQ(t, 3);
  }
  EXPECT_EQ(dones, (std::set<int>{1, 2, 3}));
}

TEST(Scan, BrokenFileAmongGoodOnesIsDropped) {
  TempDir dir;
  for (const char* name : {"a.jpg", "c.jpg"}) testing::write_file(dir / name, testing::jpeg_bytes(testing::busy(200, 100)));
  testing::write_file(dir / "b.jpg", "broken");
  ScanOptions options;
  // The generated JPEGs carry no EXIF block and thus no preview, so they have to be decoded
  // themselves.
  options.DecodeWhenNoPreview = true;
  options.Workers = -1;
  auto shoot = Scan(dir.path.string(), options);
  ASSERT_TRUE(shoot);
  ASSERT_EQ(shoot->size(), 2u);
  EXPECT_EQ((*shoot)[0].ID, 0);
  // Numbering comes after the broken file is dropped, so c.jpg gets 1 and no gap is left.
  EXPECT_EQ((*shoot)[1].ID, 1);
  EXPECT_EQ(fs::path((*shoot)[1].Path).filename(), "c.jpg");
}

TEST(Scan, FilesLeftOutAreToldWithTheirReasons) {
  TempDir dir;
  const std::string whole = testing::jpeg_bytes(testing::busy(900, 600));
  testing::write_file(dir / "a.jpg", whole);
  // Half a JPEG still starts like a real one, so it fails later than the text file does and gives
  // another reason.
  testing::write_file(dir / "b-cut.jpg", whole.substr(0, whole.size() / 2));
  testing::write_file(dir / "c.jpg", whole);
  testing::write_file(dir / "d-text.png", "not a picture");
  ScanOptions options;
  options.DecodeWhenNoPreview = true;
  options.Workers = 2;
  std::vector<std::pair<std::string, std::string>> told;
  // No lock is needed here: this callback runs on the caller's task after the reading is done.
  options.OnLeftOut = [&](const std::string& path, const core::Error& why) { told.emplace_back(path, why.message()); };
  auto shoot = Scan(dir.path.string(), options);
  ASSERT_TRUE(shoot) << shoot.error().message();
  ASSERT_EQ(shoot->size(), 2u);
  ASSERT_EQ(told.size(), 2u);
  EXPECT_EQ(told[0].first, dir / "b-cut.jpg");
  EXPECT_EQ(told[0].second, dir / "b-cut.jpg" + " is not a readable image: jpeg: the file ends before the picture does");
  EXPECT_EQ(told[1].first, dir / "d-text.png");
  EXPECT_EQ(told[1].second, dir / "d-text.png" + " is not a readable image: not a JPEG or PNG picture");
}

TEST(Scan, StopFromTheStartReadsNothing) {
  std::atomic<int> read{0};
  ScanOptions options;
  options.Stop = [] { return true; };
  options.OnProgress = [&](int, int) { ++read; };
  auto shoot = Scan(kShoot, options);
  ASSERT_FALSE(shoot);
  EXPECT_TRUE(shoot.error().is(ErrStopped));
  // An error with the same text is not a match, so callers can't mistake another failure for a
  // stop.
  EXPECT_FALSE(core::Error("the photos stopped being read").is(ErrStopped));
  EXPECT_EQ(read.load(), 0);
}

// Stopping a scan of many files returns as soon as the files already queued are read; the
// files never queued are not read at all.
TEST(Scan, StoppingMidwayReturnsPromptly) {
  TempDir dir;
  std::string bytes = testing::jpeg_bytes(testing::busy(400, 300));
  for (int i = 0; i < 60; ++i) testing::write_file(dir / ("p" + std::to_string(i) + ".jpg"), bytes);
  std::atomic<bool> stop{false};
  std::atomic<int> done{0};
  ScanOptions options;
  options.DecodeWhenNoPreview = true;
  options.Workers = 2;
  options.Stop = [&] { return stop.load(); };
  options.OnProgress = [&](int d, int) {
    ++done;
    if (d >= 3) stop = true;
  };
  auto shoot = Scan(dir.path.string(), options);
  ASSERT_FALSE(shoot);
  EXPECT_TRUE(shoot.error().is(ErrStopped));
  // At most the queue's eight waiting files, the one being queued and the ones being read.
  EXPECT_LE(done.load(), 3 + 8 + 1 + 2);
}

TEST(Scan, MemoryLimitTable) {
  constexpr uint64_t GiB = uint64_t{1} << 30;
  // A quarter of 2 GiB is 512 MiB, raised to the 1 GiB floor; a quarter of 64 GiB is 16 GiB, cut
  // to the 8 GiB ceiling.
  EXPECT_EQ(memoryLimitFor(2 * GiB), static_cast<int64_t>(GiB));
  EXPECT_EQ(memoryLimitFor(16 * GiB), static_cast<int64_t>(4 * GiB));
  EXPECT_EQ(memoryLimitFor(64 * GiB), static_cast<int64_t>(8 * GiB));
  EXPECT_EQ(memoryLimitFor(0), static_cast<int64_t>(2 * GiB));
  EXPECT_EQ(workerCount(0), processorCount());
  EXPECT_EQ(workerCount(-3), processorCount());
  EXPECT_EQ(workerCount(3), 3);
}

// A cost above the whole limit waits until nothing else is taken, and every other cost waits
// until it is given back.
TEST(Scan, BudgetLetsAnOversizedCostThroughAlone) {
  memoryBudget budget(100);
  auto small = budget.take(30);
  std::atomic<bool> big_in{false}, other_in{false};
  // Declared outside the thread so that the cost stays taken after the lambda ends; a local one
  // would give it back at once.
  memoryBudget::Taken big_release;
  std::thread big([&] {
    big_release = budget.take(200);
    big_in = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(big_in.load());
  // Use drops from 30 to 0, which lets the 200 in although the limit is 100.
  small.release();
  big.join();
  EXPECT_TRUE(big_in.load());
  std::thread other([&] {
    auto r = budget.take(1);
    other_in = true;
    r.release();
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(other_in.load());
  // Must come before the join, as the other thread waits for this cost and the join would hang.
  big_release.release();
  other.join();
  EXPECT_TRUE(other_in.load());
  EXPECT_EQ(budget.used(), 0);
}

// Large PNGs are decoded whole and charged what they take: with a budget with room for two,
// never more pixel memory is alive than the budget and the small copies each reader makes.
TEST(Scan, LargePngsStayWithinTheBudget) {
  TempDir dir;
  std::string png = testing::png_bytes(testing::busy(1500, 1000));  // 6 MB decoded
  for (int i = 0; i < 8; ++i) testing::write_file(dir / ("p" + std::to_string(i) + ".png"), png);
  // 1500 × 1000 pixels at 4 bytes each.
  int64_t per_photo = chargeFor(Header{Format::png, 1500, 1000});
  ASSERT_EQ(per_photo, 6'000'000);
  // Four readers share a budget with room for two photos, as a scan's workers do.
  ScanOptions options;
  options.DecodeWhenNoPreview = true;
  options.Workers = 4;
  // Set by hand because readPhoto is called here without a scan around it to supply the budget.
  options.budget = std::make_shared<memoryBudget>(2 * per_photo);
  // Pixel memory is counted beyond this test's own pictures, so what is already alive is
  // subtracted from the peak.
  int64_t base = LivePixelBytes();
  ResetPeakPixelBytes();
  std::vector<std::thread> workers;
  std::atomic<int> next{0};
  for (int w = 0; w < 4; ++w) {
    workers.emplace_back([&] {
      for (int i; (i = next++) < 8;) {
        auto p = readPhoto(dir / ("p" + std::to_string(i) + ".png"), options);
        EXPECT_TRUE(p && p->Judged);
      }
    });
  }
  for (auto& t : workers) t.join();
  // Allows 2 MB a reader, so the ceiling is 12 + 8 = 20 MB. Four whole pictures open at once would
  // take 24 MB and fail the check.
  int64_t small_copies = 4 * int64_t{2'000'000};
  EXPECT_LE(PeakPixelBytes() - base, 2 * per_photo + small_copies);
  EXPECT_GE(PeakPixelBytes() - base, per_photo);
  EXPECT_LE(options.budget->peak(), 2 * per_photo);
}

TEST(Scan, ReadAheadCountsRegularFilesAndJudgesSpeed) {
  using namespace std::chrono_literals;
  // Exactly 300 × 1,048,576 bytes in a second is the limit itself, which doesn't yet count as too
  // fast; one byte more does.
  EXPECT_FALSE(readAhead::tooFastToHelp(314572800, 1s));
  EXPECT_TRUE(readAhead::tooFastToHelp(314572801, 1s));
  EXPECT_TRUE(readAhead::tooFastToHelp(400, 0ns));  // no measurable time: a millionth of a second
  // 300 bytes in a millionth of a second is 300,000,000 a second, just under the limit of
  // 314,572,800.
  EXPECT_FALSE(readAhead::tooFastToHelp(300, 0ns));

  TempDir dir;
  testing::write_file(dir / "f", std::string(3'000'000, 'x'));
  readAhead ahead;
  ahead.read(dir / "missing");
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
  ahead.read(dir / "pipe");  // neither blocks nor counts
  EXPECT_EQ(ahead.files(), 0);
  // The same file counts again at each read, so one file is enough to reach seven.
  for (int i = 0; i < 7; ++i) ahead.read(dir / "f");
  EXPECT_EQ(ahead.files(), 7);
  EXPECT_FALSE(ahead.off());  // never decided before the eighth file
}

TEST(Scan, UnexpectedFailureDropsOnlyThatFile) {
  TempDir dir;
  for (const char* name : {"a.jpg", "b.jpg"}) testing::write_file(dir / name, testing::jpeg_bytes(testing::busy(200, 100)));
  ScanOptions options;
  options.DecodeWhenNoPreview = true;
  // The exception leaves the callback on a worker thread, where it would end the program if the
  // reader didn't catch it.
  options.OnLook = [](const Photo& p, const Image&) {
    if (fs::path(p.Path).filename() == "a.jpg") throw std::runtime_error("boom");
  };
  core::log_to_stderr(false);
  auto results = readAll({dir / "a.jpg", dir / "b.jpg"}, options);
  core::log_to_stderr(true);
  ASSERT_EQ(results.size(), 2u);
  // Results keep the order of the paths, so slot 0 belongs to a.jpg whichever worker finishes
  // first.
  ASSERT_TRUE(results[0].error);
  EXPECT_EQ(results[0].error->message(), "a.jpg couldn't be read");
  EXPECT_FALSE(results[1].error);
  // The exception's own text goes to the log, while the error above names just the file.
  EXPECT_NE(core::log_tail().find("reading a.jpg: boom"), std::string::npos);
}

}  // namespace
}  // namespace photo
