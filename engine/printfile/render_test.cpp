/*
 * Runs whole renders of tiny albums into temporary folders and judges them by what lands on disk:
 * file names, pixel sizes, decoded colours and the returned error. The pure helpers behind a
 * render (memory tiers, names, colours, geometry, framing) are checked first with tables of cases.
 * Most renders start from one low-resolution set of options, which each test then bends to its
 * purpose, and callbacks lock before they record because workers may call them together. The later
 * tests cover interruption and memory: the read-ahead, a killed export, and the pool of spare
 * canvases, which must be empty once no work keeps it.
 */
#include "printfile/render.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "memory/memory.h"
#include "photo/decode.h"
#include "picture/draw.h"
#include "printfile/canvas.h"
#include "printfile/pdf.h"
#include "printfile/testing.h"

namespace printfile {
namespace {

namespace fs = std::filesystem;
using testing::albumOf;
using testing::TempDir;

// Reads only the header, so no pixels are decoded. A file that is missing or has no readable
// header gives 0 × 0, which fails the caller's size comparison instead of crashing the test.
std::pair<int, int> sizeOf(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return {0, 0};
  auto h = photo::ReadHeader(f);
  std::fclose(f);
  return h ? std::pair{h->width, h->height} : std::pair{0, 0};
}

std::vector<std::string> names(const std::vector<std::string>& paths) {
  std::vector<std::string> out;
  for (const auto& p : paths) out.push_back(fs::path(p).filename().string());
  return out;
}

Options small() {
  Options o;
  o.DotsPerInch = 10;
  o.Quality = 90;
  o.Workers = 2;
  o.PhotosAtOnce = 2;
  o.LabNames = true;
  return o;
}

// The expected budgets fit an eighth of the memory held between two bounds: 16 GiB gives 2048 MiB,
// 2 GiB would give 256 and is raised to 512, and 128 GiB would give 16 GiB and is held at 4 GiB.
// One processor still gets one worker, although half of it is none.
TEST(WithBudget, TiersFollowMemoryAndProcessors) {
  constexpr uint64_t GiB = uint64_t(1) << 30;
  struct Case {
    uint64_t memory;
    int processors;
    int workers, photos;
    int64_t budget;
  } cases[] = {
      {2 * GiB, 16, 2, 3, 512ll << 20},   // the budget never falls below 512 MiB
      {4 * GiB, 16, 2, 3, 512ll << 20},
      {8 * GiB, 16, 3, 3, 1024ll << 20},
      {16 * GiB, 16, 6, 6, 2048ll << 20},
      {32 * GiB, 32, 12, 12, 4096ll << 20},
      {128 * GiB, 32, 12, 12, 4096ll << 20},  // nor rises above 4 GiB
      {32 * GiB, 8, 4, 4, 4096ll << 20},      // half the processors at most
      {8 * GiB, 1, 1, 1, 1024ll << 20},
  };
  for (const auto& c : cases) {
    // The worker and photo counts set by `small` must be replaced by the tier's, while the
    // quality, which no tier decides, must come through unchanged.
    Options in = small();
    in.Quality = 77;
    Options o = withBudgetFor(in, c.memory, c.processors);
    EXPECT_EQ(o.Workers, c.workers) << c.memory / GiB;
    EXPECT_EQ(o.PhotosAtOnce, c.photos) << c.memory / GiB;
    EXPECT_EQ(o.MemoryBudget, c.budget) << c.memory / GiB;
    EXPECT_TRUE(o.Background && o.ReadAhead);
    EXPECT_EQ(o.Quality, 77);
  }
}

// With lab names a cover takes no number, so the spread after it is 01; without them the cover
// counts as spread 01. Two digits are a minimum width, not a limit: index 99 becomes spread-100.
TEST(FileName, LabNamesCountFromTheCover) {
  album::Album withCover = albumOf({"cover", "", ""}, {});
  album::Album without = albumOf({"", "", ""}, {});
  EXPECT_EQ(FileNames(true, withCover), (std::vector<std::string>{"cover.jpg", "spread-01.jpg", "spread-02.jpg"}));
  EXPECT_EQ(FileNames(true, without), (std::vector<std::string>{"spread-01.jpg", "spread-02.jpg", "spread-03.jpg"}));
  EXPECT_EQ(FileNames(false, withCover), (std::vector<std::string>{"spread-01.jpg", "spread-02.jpg", "spread-03.jpg"}));
  EXPECT_EQ(fileName(99, false, without), "spread-100.jpg");
}

// The last text has the right length and digits but its hash at the wrong end, so length alone
// must not be enough to accept a colour.
TEST(ColourOf, ReadsSixHexDigitsElseTheFallback) {
  struct Case {
    const char* text;
    bool read;
  } cases[] = {{"#FF8000", true}, {"#ff8000", true}, {"", false},        {"#FF800", false},
               {"red", false},    {"#GG8000", false}, {"#FF80000", false}, {"FF8000#", false}};
  for (const auto& c : cases) {
    auto got = colourOf(c.text, kWhite);
    if (c.read)
      EXPECT_EQ(got, picture::fromNRGBA(255, 128, 0, 255)) << c.text;
    else
      EXPECT_EQ(got, kWhite) << c.text;
  }
}

// Halves round up: the fold lies at (12 + 0.125) × 300 = 3637.5, so column 3638, and a box
// starting at 0 lands on 37.5, so pixel 38. A box with negative width and height is turned the
// right way round: from 2 back to 1 inch covers pixels 300 to 600.
TEST(Geometry, TwelveInchSpreadAtPrintResolution) {
  album::Spec spec = album::NewSpec(12, 12, 1);
  EXPECT_EQ(foldColumn(spec, 0.125, 300), 3638);
  EXPECT_EQ(boxInPixels(300, {0, 0, 1, 1}, 0.125), (picture::Rect{38, 38, 338, 338}));
  EXPECT_EQ(boxInPixels(300, {2, 2, -1, -1}, 0), (picture::Rect{300, 300, 600, 600}));
  picture::RGBA c = blankSpread(spec, 0.125, 30, kWhite);
  EXPECT_EQ(c.bounds, picture::rect(728, 368));
  returnCanvas(c);
}

// A box of 24 × 12 inches touches all four sides of the spread, so each edge is flagged. A mask or
// a rotation must clear all four, even though the box's area is the same.
TEST(FrameFor, EdgesOnlyForPlainBoxes) {
  album::Album a = albumOf({""}, {"x"});
  a.style.border = 0.1;
  album::PhotoBox touching = testing::box(0, 0, 0, 24, 12);
  framing f = frameFor(a, a.spreads[0], touching, 100);
  EXPECT_TRUE(f.edges.left && f.edges.top && f.edges.right && f.edges.bottom);
  EXPECT_EQ(f.border, 10);
  album::PhotoBox masked = touching;
  masked.mask = "circle";
  album::PhotoBox turned = touching;
  turned.rotate = 3;
  for (const auto& b : {masked, turned}) {
    framing g = frameFor(a, a.spreads[0], b, 100);
    EXPECT_FALSE(g.edges.left || g.edges.top || g.edges.right || g.edges.bottom);
  }
  // The same box and style on a cover get no border, since the album style's frame is not applied
  // there.
  a.spreads[0].kind = "cover";
  EXPECT_EQ(frameFor(a, a.spreads[0], touching, 100).border, 0);
}

class RenderTest : public ::testing::Test {
 protected:
  TempDir dir;
  std::string red, blue;
  void SetUp() override {
    red = testing::writePhoto(dir / "red.jpg", 120, 80, picture::fromNRGBA(255, 0, 0, 255));
    blue = testing::writePhoto(dir / "blue.jpg", 80, 120, picture::fromNRGBA(0, 0, 255, 255));
  }
};

// An absent list means every spread, an empty one means none. Indexes 7 and -1 do not exist: they
// give neither a path nor a progress call, yet they still count in the total, which is why two
// files report a total of 4.
TEST_F(RenderTest, OnlyChoosesSpreadsAndProgressCountsTheList) {
  album::Album a = albumOf({"cover", "", ""}, {red, blue});
  struct Case {
    std::optional<std::vector<int>> only;
    std::vector<std::string> files;
    int total;
  } cases[] = {
      {std::nullopt, {"cover.jpg", "spread-01.jpg", "spread-02.jpg"}, 3},
      {std::vector<int>{}, {}, 0},
      {std::vector<int>{2, 7, -1, 0}, {"spread-02.jpg", "cover.jpg"}, 4},
  };
  for (const auto& c : cases) {
    TempDir out;
    Options o = small();
    o.Only = c.only;
    std::mutex mu;
    int calls = 0, lastTotal = -1;
    o.OnProgress = [&](int, int total) {
      std::lock_guard lock(mu);
      ++calls;
      lastTotal = total;
    };
    auto [files, err] = Render(out / "f", a, o);
    ASSERT_TRUE(err) << err.error().message();
    EXPECT_EQ(names(files), c.files);
    EXPECT_EQ(calls, static_cast<int>(c.files.size()));
    // With an empty list the callback never runs, so there is no total to compare.
    if (calls) {
      EXPECT_EQ(lastTotal, c.total);
    }
    for (const auto& f : files) EXPECT_EQ(sizeOf(f), (std::pair{243, 123}));
  }
}

// Spreads with index 1 and 3 fail, and 3 comes first in the list, so an error picked by list order
// or by time would name spread 4. The message counts from one, hence "spread 2". The returned
// paths keep all four entries, so a path in the list does not prove that its file exists.
TEST_F(RenderTest, ALowerSpreadsErrorWinsAndTheRestAreWritten) {
  // Photo 2 is garbage, photo 3 is not in the file list at all.
  std::string garbage = dir / "garbage.jpg";
  std::ofstream(garbage) << "not a photo";
  album::Album a = albumOf({"", "", "", ""}, {red, blue, garbage});
  a.spreads[1].boxes[0].photoId = 2;
  a.spreads[2].boxes[0].photoId = 0;
  // Id 9 matches none of the album's three photos, so this spread fails for want of a photo rather
  // than for a bad file.
  a.spreads[3].boxes[0].photoId = 9;
  Options o = small();
  o.Workers = 0;  // still one worker
  o.Only = std::vector<int>{3, 0, 1, 2};
  auto [files, err] = Render(dir / "out", a, o);
  ASSERT_FALSE(err);
  EXPECT_TRUE(err.error().message().starts_with("spread 2: ")) << err.error().message();
  EXPECT_EQ(files.size(), 4u);
  EXPECT_TRUE(fs::exists(dir / "out/spread-01.jpg"));
  EXPECT_TRUE(fs::exists(dir / "out/spread-03.jpg"));
  EXPECT_FALSE(fs::exists(dir / "out/spread-02.jpg"));
  EXPECT_FALSE(fs::exists(dir / "out/spread-04.jpg"));
}

// The fold is at column 120, so x = 20 samples the left page and x = 200 the right. The limits of
// 15 and 240 leave room for JPEG loss. Testing red on the right page tells white from the green
// background, whose red is near 0.
TEST_F(RenderTest, TrimmedBleedAndPaperColour) {
  album::Album a = albumOf({""}, {});
  a.spreads[0].background = "#00FF00";
  a.spreads[0].rightPaper = "nonsense";
  Options o = small();
  o.TrimBleed = true;
  auto [files, err] = Render(dir / "t", a, o);
  ASSERT_TRUE(err);
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(sizeOf(files[0]), (std::pair{240, 120}));
  std::FILE* f = std::fopen(files[0].c_str(), "rb");
  auto img = photo::DecodeWholeFile(f);
  std::fclose(f);
  ASSERT_TRUE(img);
  auto px = [&](int x, int y) { return img->pix.data() + (static_cast<size_t>(y) * img->width + x) * 4; };
  EXPECT_GT(px(20, 60)[1], 240);  // green left page
  EXPECT_LT(px(20, 60)[0], 15);
  EXPECT_GT(px(200, 60)[0], 240);  // an unreadable right paper paints white
}

// The size is read back from disk inside the callback, which proves that the file is complete by
// then. One failing callback must not keep the other spreads from being saved, so all three are
// seen, and its message is returned as it stands, without a spread number in front.
TEST_F(RenderTest, SavedSeesEachFlatSpreadsPixelsOnceItsFileIsWritten) {
  album::Album a = albumOf({"", "", ""}, {red, blue});
  Options o = small();
  o.TrimBleed = true;
  std::mutex mu;
  std::map<std::string, std::pair<int, int>> seen;
  o.Saved = [&](const picture::RGBA& canvas, const std::string& path) -> core::Status {
    EXPECT_EQ(sizeOf(path), (std::pair{canvas.width(), canvas.height()})) << "the file is there first";
    std::lock_guard lock(mu);
    seen[fs::path(path).filename().string()] = {canvas.width(), canvas.height()};
    if (path.ends_with("spread-02.jpg")) return core::fail("no room for the copy");
    return {};
  };
  auto [files, err] = Render(dir / "saved", a, o);
  ASSERT_FALSE(err);
  EXPECT_EQ(err.error().message(), "no room for the copy") << "its error is the spread's";
  EXPECT_EQ(seen.size(), 3u);
  for (const auto& [name, size] : seen) EXPECT_EQ(size, (std::pair{240, 120})) << name;
}

// A render without bleed is the print less its bleed: photos at the spread's edges are cut for
// the area the print grows them to, not for their trimmed boxes.
TEST_F(RenderTest, TrimmedBleedShowsEdgePhotosAsThePrintCutsThem) {
  album::Album a = albumOf({""}, {red, red, red});
  // The first box touches the left, top and bottom edges, the second only the right edge, and the
  // third none, so both grown and ungrown photos are compared.
  a.spreads[0].boxes = {testing::box(0, 0, 0, 12, 12), testing::box(1, 14, 2, 10, 6), testing::box(2, 14, 9, 6, 2)};
  a.spreads[0].boxes[1].focusX = 0.2;
  // A photo with something to cut everywhere: waves across and down, so that a crop moved by a
  // few pixels shows.
  Loader waves = [](const photo::Photo&) -> core::Result<Loaded> {
    picture::RGBA p(picture::rect(400, 300));
    for (int y = 0; y < 300; ++y)
      for (int x = 0; x < 400; ++x) {
        uint8_t* q = p.at(x, y);
        // The values stay between 1 and 255, so nothing wraps in a byte. One wave takes about 31
        // pixels across and 44 down.
        q[0] = static_cast<uint8_t>(128 + 127 * std::sin(x / 5.0)), q[1] = static_cast<uint8_t>(128 + 127 * std::sin(y / 7.0));
        q[2] = 128, q[3] = 255;
      }
    return Loaded{std::move(p), 0};
  };
  auto render = [&](bool trim) {
    Options o = small();
    o.DotsPerInch = 48;
    o.Load = waves;
    o.TrimBleed = trim;
    picture::RGBA kept;
    o.Saved = [&](const picture::RGBA& canvas, const std::string&) -> core::Status {
      // The pixels are drawn into a picture of the test's own, because the render's canvas must
      // not be relied on after the callback returns. The album has one spread, so this runs once
      // and needs no lock.
      kept = picture::RGBA(canvas.bounds);
      picture::draw(kept, kept.bounds, canvas, canvas.bounds.min(), picture::Op::replace);
      return {};
    };
    auto [files, err] = Render(dir / (trim ? "trimmed" : "whole"), a, o);
    EXPECT_TRUE(err);
    return kept;
  };
  picture::RGBA whole = render(false), trimmed = render(true);
  // The bleed is exactly 6 pixels here, so each trimmed pixel has one counterpart in the whole
  // canvas, 6 further right and down. At 10 dots per inch it would be 1.25 pixels and the two
  // could not be laid over each other.
  const int b = 6;  // 0.125 in at 48 dpi
  ASSERT_EQ(trimmed.bounds, picture::rect(24 * 48, 12 * 48));
  ASSERT_EQ(whole.bounds, picture::rect(24 * 48 + 2 * b, 12 * 48 + 2 * b));
  double sum = 0;
  for (int y = 0; y < trimmed.height(); ++y)
    for (int x = 0; x < trimmed.width(); ++x)
      for (int c = 0; c < 3; ++c) sum += std::abs(trimmed.at(x, y)[c] - whole.at(x + b, y + b)[c]);
  // The mean difference per colour channel may be at most one level out of 255.
  EXPECT_LE(sum / (3.0 * trimmed.width() * trimmed.height()), 1.0);
}

// An opening uses only its right page and a closing only its left. At 100 dots per inch the canvas
// is 2425 pixels wide and the fold at 1212.5 rounds to 1213, so the left half gets 1213 columns
// and the right the remaining 1212.
TEST_F(RenderTest, SplitsWriteThePagesTheSpreadUses) {
  album::Album a = albumOf({"opening", "", "closing"}, {red});
  TempDir out;
  // Stale halves that the opening and closing pages must not keep.
  fs::create_directories(out.path);
  for (const char* stale : {"spread-01-left.jpg", "spread-03-right.jpg"}) std::ofstream(out / stale) << "old";
  Options o = small();
  o.Splits = true;
  o.DotsPerInch = 100;
  auto [files, err] = Render(out.path.string(), a, o);
  ASSERT_TRUE(err) << err.error().message();
  EXPECT_FALSE(fs::exists(out / "spread-01-left.jpg"));
  EXPECT_EQ(sizeOf(out / "spread-01-right.jpg"), (std::pair{1212, 1225}));
  EXPECT_EQ(sizeOf(out / "spread-02-left.jpg"), (std::pair{1213, 1225}));
  EXPECT_EQ(sizeOf(out / "spread-02-right.jpg"), (std::pair{1212, 1225}));
  EXPECT_TRUE(fs::exists(out / "spread-03-left.jpg"));
  EXPECT_FALSE(fs::exists(out / "spread-03-right.jpg"));
  EXPECT_FALSE(fs::exists(out / "spread-02.jpg"));
}

// The parent of the wanted folder is a plain file, so creating it must fail. This error concerns
// the whole render: no paths come back, and the message names the folder, not a spread.
TEST_F(RenderTest, AFolderThatCannotBeMadeRendersNothing) {
  std::ofstream(dir / "file") << "x";
  album::Album a = albumOf({""}, {red});
  auto [files, err] = Render(dir / "file/sub", a, small());
  ASSERT_FALSE(err);
  EXPECT_TRUE(err.error().message().starts_with("creating " + (dir / "file/sub") + ": ")) << err.error().message();
  EXPECT_TRUE(files.empty());
}

TEST_F(RenderTest, ReadAheadReadsThePlannedPhotosAndStops) {
  album::Album a = albumOf({"", ""}, {red, blue});
  std::atomic<int> done{0};
  // Index 5 is outside the two-spread album and must be passed over. With one worker and none done
  // the read-ahead may go 1 + 0 + 4 = 5 spreads ahead, so both photos are in reach without `done`
  // ever moving.
  auto r = readAhead({0, 1, 5}, done, 1, a);
  r->wait(red);
  r->wait(blue);
  r->wait(dir / "never-planned.jpg");  // returns at once
  // A wait also ends when the read-ahead stops, so only this shows that both files were really
  // read.
  EXPECT_TRUE(r->wasRead(red) && r->wasRead(blue));
  r->stop();
  r->stop();
}

// A finished export is overwritten by a child that is killed at different moments. Each JPEG must
// still decode in full, whether it is the old or the new one, and the PDF must be the old bytes or
// end with its closing mark.
TEST_F(RenderTest, AKilledExportLeavesOnlyWholeFiles) {
  album::Album a = albumOf(std::vector<std::string>(12, ""), {red, blue});
  std::string out = dir / "k";
  Options o = small();
  o.DotsPerInch = 150;
  auto [first, err] = Render(out, a, o);
  ASSERT_TRUE(err);
  ASSERT_TRUE(WritePDF(first, out + "/album.pdf", 24.25, 12.25));
  std::string pdf = testing::readWhole(out + "/album.pdf");
  for (int delay : {60, 250, 600}) {
    pid_t child = fork();
    if (child == 0) {
      // This changes only the child's copy of the album, so the new files differ from the old
      // ones.
      a.spreads[0].background = "#102030";
      auto [files, e] = Render(out, a, o);
      // `_exit` leaves at once, so the child does not run the test program's own clean-up, which
      // belongs to the parent.
      _exit(e && WritePDF(files, out + "/album.pdf", 24.25, 12.25) ? 0 : 3);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(delay));
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    for (const auto& e : fs::directory_iterator(out)) {
      std::string name = e.path().filename().string();
      if (name.ends_with(".jpg")) {
        std::FILE* f = std::fopen(e.path().c_str(), "rb");
        auto img = photo::DecodeWholeFile(f);
        std::fclose(f);
        EXPECT_TRUE(img) << name << " after " << delay << " ms";
      }
    }
    std::string now = testing::readWhole(out + "/album.pdf");
    // A child that finished before the signal is not counted as killed, and the PDF check is then
    // skipped.
    if (WIFSIGNALED(status)) {
      EXPECT_TRUE(now == pdf || now.ends_with("%%EOF\n")) << delay;
    }
  }
}

TEST(CanvasPool, KeepsACoupleOfOneSizeOnlyWhileWorkKeepsThem) {
  album::Spec spec = album::NewSpec(12, 12, 1);
  // Canvases given back, by dots per inch, and how many then wait in the pool.
  struct Case {
    const char* what;
    bool kept;
    std::vector<int> given;
    int pooled;
  } cases[] = {
      {"workers finishing together", true, {5, 5, 5, 5, 5}, kPooledCanvases},
      {"a canvas of another size pushes out the old size", true, {5, 5, 6}, 1},
      {"no work keeps spares", false, {5, 5}, 0},
  };
  for (const auto& c : cases) {
    std::optional<CanvasSpares> keep;
    if (c.kept) keep.emplace();
    std::vector<picture::RGBA> out;
    // All canvases are taken before the first is given back; otherwise a later one could reuse a
    // pooled canvas and fewer would be returned together.
    for (int dpi : c.given) out.push_back(blankSpread(spec, 0, dpi, kWhite));
    for (auto& canvas : out) returnCanvas(std::move(canvas));
    EXPECT_EQ(pooledCanvases(), c.pooled) << c.what;
    keep.reset();
    EXPECT_EQ(pooledCanvases(), 0) << c.what << ": the last keeper empties the pool";
  }

  CanvasSpares keep;
  returnCanvas(blankSpread(spec, 0, 5, kWhite));
  ASSERT_EQ(pooledCanvases(), 1);
  // `keep` is still alive here, so it is the handing back of memory that empties the pool, not the
  // end of the last keeper.
  memory::HandBack();
  EXPECT_EQ(pooledCanvases(), 0) << "memory handed back";
}

// Live pixel bytes are compared with the count before the first run, so a canvas or photo left
// behind by any of the three renders shows up even if it is not in the pool.
TEST_F(RenderTest, NoCanvasOutlivesTheRender) {
  std::vector<std::string> kinds(8, "");
  album::Album a = albumOf(kinds, {red, blue});
  Options o = small();
  o.Workers = 4;
  const int64_t before = photo::LivePixelBytes();
  for (int run = 0; run < 3; ++run) {
    auto [files, err] = Render(dir / ("p" + std::to_string(run)), a, o);
    ASSERT_TRUE(err) << err.error().message();
    ASSERT_EQ(files.size(), kinds.size());
    EXPECT_EQ(pooledCanvases(), 0) << "after render " << run;
    EXPECT_EQ(photo::LivePixelBytes(), before) << "after render " << run;
  }
}

}  // namespace
}  // namespace printfile
