/*
 * Checks exporting at two levels: the helpers for options, names and folders directly, and whole
 * exports through the HTTP routes. The fixture writes small JPEGs into a temporary shoot folder
 * and opens an album on them. Since an export runs in the background, these tests post a request,
 * wait with finished() and only then read the files back, checking sizes, pixels or raw bytes.
 * Opening a folder is replaced by recording its path.
 */
#include "studio/print_files.h"

#include <sys/stat.h>

#include <array>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "photo/decode.h"
#include "picture/encode.h"
#include "printfile/canvas.h"
#include "studio/open_album_testing.h"
#include "studio/studio.h"

namespace studio {
namespace {

namespace fs = std::filesystem;
using albumtest::errorOf;

// The handler's own text is private to its source file, so this copy has to change along with it.
constexpr const char* kNoSave =
    "Tessavine can't save to this folder. Under Save to, click Change and choose another folder.";

// The qualities 59, 60, 100 and 101 test both ends of the accepted range. The same 70 is taken for
// web copies but ignored for proofs, which stay at 82. An unknown kind gets the print folder, and
// an unknown sharpening word gets 0.7.
TEST(ExportPlan, KindsChooseFolderAndOptions) {
  album::Album a = albumtest::albumOf({"cover", ""});
  struct Case {
    exportRequest req;
    const char* folder;
    int dpi, quality;
    bool trim, splits, marks, fileNames;
    double sharpen;
  } cases[] = {
      {{}, "/b/Tessavine print files/12x12", 300, 95, false, false, false, false, 0.7},
      {{.kind = "print", .quality = 59, .fileNames = true}, "/b/Tessavine print files/12x12", 300, 95, false, false,
       false, false, 0.7},
      {{.kind = "print", .quality = 60, .sharpen = "none"}, "/b/Tessavine print files/12x12", 300, 60, false, false,
       false, false, 0},
      {{.kind = "other", .quality = 100, .sharpen = "low"}, "/b/Tessavine print files/12x12", 300, 100, false, false,
       false, false, 0.4},
      {{.kind = "print", .quality = 101, .sharpen = "high"}, "/b/Tessavine print files/12x12", 300, 95, false, false,
       false, false, 1.1},
      {{.kind = "splits", .sharpen = "medium"}, "/b/Tessavine print files/12x12 pages", 300, 95, false, true, false,
       false, 0.7},
      {{.kind = "web", .quality = 70, .fileNames = true}, "/b/Tessavine web copies/12x12", 85, 70, true, false, false,
       true, 0.7},
      {{.kind = "proof", .quality = 70, .fileNames = true, .sharpen = "odd"}, "/b/Tessavine proofs/12x12", 66, 82,
       true, false, true, true, 0.7},
  };
  for (const auto& c : cases) {
    auto [folder, o] = exportPlan("/b", c.req, a);
    EXPECT_EQ(folder, c.folder) << c.req.kind;
    EXPECT_EQ(o.DotsPerInch, c.dpi) << c.req.kind;
    EXPECT_EQ(o.Quality, c.quality) << c.req.kind;
    EXPECT_EQ(o.TrimBleed, c.trim) << c.req.kind;
    EXPECT_EQ(o.Splits, c.splits) << c.req.kind;
    EXPECT_EQ(o.ProofMarks && o.Overlay, c.marks) << c.req.kind;
    EXPECT_EQ(o.FileNames, c.fileNames) << c.req.kind;
    EXPECT_DOUBLE_EQ(o.Sharpen, c.sharpen) << c.req.kind;
    // exportPlan sets LabNames itself but doesn't touch Background, so this also guards the value
    // that its starting options bring along.
    EXPECT_TRUE(o.LabNames && o.Background);
  }
  auto [psdFolder, psd] = exportPlan("/b", {.kind = "psd"}, a);
  EXPECT_EQ(psdFolder, "/b/Tessavine Photoshop files/12x12");
  EXPECT_TRUE(psd.Photoshop);
  EXPECT_EQ(psd.Workers, 1);
  auto [proofFolder, proof] = exportPlan("/b", {.kind = "proof"}, a);
  // The cover has its own label and isn't counted, so the second spread is "Spread 1".
  EXPECT_EQ(proof.SpreadNames, (std::vector<std::string>{"Cover", "Spread 1"}));
}

// Covers forbidden characters, a control character, outer spaces and dots, and names with nothing
// left. Inner spaces and the ampersand must survive.
TEST(FolderSafe, ReplacesWhatFoldersCannotHold) {
  struct Case {
    const char* in;
    const char* want;
  } cases[] = {{"..:A/B..", "-A-B"},       {"  Smith & Co  ", "Smith & Co"}, {"a<b>c\"d\\e|f?g*h", "a-b-c-d-e-f-g-h"},
               {"tab\there", "tab-here"}, {" . ", "Album"},                 {"", "Album"}};
  for (const auto& c : cases) EXPECT_EQ(folderSafe(c.in), c.want) << c.in;
}

TEST(CanSaveIn, TriesTheNearestFolderAndLeavesNothing) {
  albumtest::Folder dir;
  // Three levels are missing here, so the trial file is made in the temporary folder itself.
  EXPECT_TRUE(canSaveIn(dir.path() + "/not/yet/there"));
  // Neither the trial file nor any of the missing folders may remain.
  EXPECT_TRUE(fs::is_empty(dir.path()));
  // Linux lets no one create files in /proc, not even root, so this fails whichever user runs the
  // tests.
  EXPECT_FALSE(canSaveIn("/proc/no-such-folder"));
}

// A shoot folder with real photos and an album open on it, signed in.
struct ExportTest : ::testing::Test {
  albumtest::Service svc;
  std::string shoot;
  std::vector<std::string> opened;

  void SetUp() override {
    shoot = svc.dir.path() + "/Wedding Smith";
    fs::create_directories(shoot);
    // The opener holds a pointer to this fixture, so TearDown has to unset it before the fixture
    // is gone.
    setOpener([this](const std::string& path) { opened.push_back(path); });
  }
  void TearDown() override { setOpener(nullptr); }

  // Writes a real JPEG named after its index and returns its path. The index shifts the red
  // channel, so the photos differ from each other.
  std::string photo(int i, int w, int h) {
    picture::RGBA p(picture::rect(w, h));
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        uint8_t* px = p.at(x, y);
        // The red value runs past 255 in a 300 pixel row and wraps around in the cast, which is
        // fine for test content.
        px[0] = static_cast<uint8_t>(40 * i + x), px[1] = static_cast<uint8_t>(y), px[2] = 90, px[3] = 255;
      }
    std::string path = shoot + "/IMG_" + std::to_string(i) + ".jpg";
    std::ofstream(path, std::ios::binary) << *picture::encodeJPEG(p);
    return path;
  }

  // Cover, two spreads; the photo paths in the shoot folder.
  void openAlbum(std::vector<std::string> kinds = {"cover", "", ""}) {
    // Each photo gets a real file before the album is opened, so that the export has something to
    // decode.
    album::Album a = albumtest::albumOf(kinds);
    for (size_t i = 0; i < a.photos.size(); ++i) a.photos[i].Path = photo(static_cast<int>(i), 300, 200);
    {
      // The session is shared with the service, so it is changed under the service's mutex.
      std::lock_guard lock(svc.s->mu);
      svc.s->sess.folder = shoot;
    }
    svc.open(a, "");
  }

  // Waits at most 6000 times 10 ms, about a minute. After that it returns the progress as it
  // stands, so a stuck job fails the test's checks instead of hanging the run.
  jobProgress finished() {
    for (int i = 0; i < 6000 && svc.s->printing.running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return svc.s->printing.progress();
  }

  // An unreadable file gives 0 by 0, which shows up as a plain mismatch instead of reading an
  // empty optional.
  static std::pair<int, int> size(const std::string& path) {
    auto s = jpegSize(path);
    return s ? *s : std::pair{0, 0};
  }
};

// The requests combine several faults, so the error that comes back shows which check runs first.
TEST_F(ExportTest, RefusalsComeInTheHandlersOrder) {
  openAlbum({"", ""});
  {
    std::lock_guard lock(svc.s->mu);
    // This photo is on the second spread, so a request for page 1 alone gets past the
    // missing-photo check.
    svc.s->sess.design->photos[1].Missing = true;
  }
  // Straight on the route table, without the sign-in gate before it.
  Router routes;
  addPrintRoutes(*svc.s, routes);
  auto call = [&](std::string body) {
    Response w;
    Request r = NewRequest("POST", "/api/print-files", std::move(body));
    routes.serve(w, r);
    return w;
  };
  svc.s->hasAccount = false;
  // Page 9 doesn't exist either, but the account check has to answer first.
  Response w = call(R"({"pages":"9"})");
  EXPECT_EQ(w.status, 401);
  EXPECT_EQ(errorOf(w), "Log in to export.");
  svc.s->hasAccount = true;

  // A relative folder goes with each of the first three requests: the bad page wins in the first,
  // the missing photo in the second, and the folder itself is refused only in the third. The last
  // has a full path that can't be written to.
  struct Case {
    std::string body;
    int status;
    std::string error;
  } cases[] = {
      {R"({"pages":"9","into":"Work"})", 400, "there's no spread 9 in this album"},
      {R"({"pages":"1, 2","into":"Work"})", 409,
       "1 photo is missing from the album's folder: IMG_1.jpg. Put it back in the folder and open the album again, or "
       "swap or remove it, then export."},
      {R"({"pages":"1","into":" Work "})", 400,
       "the export folder in Settings isn't a full folder path: choose it again"},
      {R"({"pages":"1","into":"/proc/nowhere"})", 400, kNoSave},
  };
  for (const auto& c : cases) {
    Response got = call(c.body);
    EXPECT_EQ(got.status, c.status) << c.body;
    EXPECT_EQ(errorOf(got), c.error) << c.body;
  }
  // None of the refusals may have started a job.
  EXPECT_FALSE(svc.s->printing.running());
}

TEST_F(ExportTest, PrintFilesThenOnePageAgain) {
  openAlbum();
  std::string folder = shoot + "/Tessavine print files/12x12";
  Response w = svc.post("/api/print-files", "{}");
  ASSERT_EQ(w.status, 200) << w.body;
  EXPECT_EQ(albumtest::bodyOf(w)["folder"], folder);
  jobProgress p = finished();
  EXPECT_EQ(p.error, "");
  EXPECT_EQ(p.result, folder);
  EXPECT_EQ(p.done, 3);
  // At 300 dpi, 24.25 by 12.25 inches with the bleed is 7275 by 3675 pixels.
  for (const char* name : {"cover.jpg", "spread-01.jpg", "spread-02.jpg"})
    EXPECT_EQ(size(folder + "/" + name), (std::pair{7275, 3675})) << name;
  ASSERT_TRUE(fs::exists(folder + "/album.pdf"));
  // The PDF is checked with outside tools only where both are installed; elsewhere this part is
  // skipped.
  if (std::system("command -v pdfinfo >/dev/null && command -v qpdf >/dev/null") == 0) {
    EXPECT_EQ(std::system(("qpdf --check '" + folder + "/album.pdf' >/dev/null").c_str()), 0);
    std::string pages = folder + "/pages.txt";
    // PDF points are 72 to the inch, so 24.25 by 12.25 inches is 1746 by 882. The count of
    // matching lines should equal the three pages.
    std::system(("pdfinfo -f 1 -l 3 '" + folder + "/album.pdf' | grep -c 'size: *1746 x 882 pts' > '" + pages + "'").c_str());
    std::ifstream in(pages);
    int n = 0;
    in >> n;
    EXPECT_EQ(n, 3);
    fs::remove(pages);
  }
  core::json::Value progress = albumtest::bodyOf(svc.get("/api/print-files"));
  EXPECT_EQ(progress["running"], false);
  EXPECT_EQ(progress["result"], folder);
  EXPECT_FALSE(progress.contains("stage"));
  EXPECT_EQ(svc.post("/api/print-files/open").status, 204);
  EXPECT_EQ(opened, (std::vector<std::string>{folder}));

  // One page again: only its file changes, and the PDF is made again from every file.
  auto before = fs::last_write_time(folder + "/spread-02.jpg");
  auto pdfBefore = fs::last_write_time(folder + "/album.pdf");
  // Puts a gap between the two exports, so that a rewritten PDF gets a later file time.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_EQ(svc.post("/api/print-files", R"({"pages":"1"})").status, 200);
  EXPECT_EQ(finished().error, "");
  EXPECT_EQ(fs::last_write_time(folder + "/spread-02.jpg"), before);
  EXPECT_GT(fs::last_write_time(folder + "/album.pdf"), pdfBefore);

  // A page of another size leaves no PDF that would mix them.
  std::ofstream(folder + "/spread-02.jpg", std::ios::binary) << *picture::encodeJPEG(picture::RGBA(picture::rect(8, 8)));
  // The spread not being exported is now 8 by 8 pixels. matchPDF finds the difference, removes the
  // PDF and still reports success.
  ASSERT_EQ(svc.post("/api/print-files", R"({"pages":"1"})").status, 200);
  EXPECT_EQ(finished().error, "");
  EXPECT_FALSE(fs::exists(folder + "/album.pdf"));
}

TEST_F(ExportTest, FinishedPhotosShowInTheSpreadFile) {
  // Four flat photos, so that the probes read the finishing and not the photo: a red one in black
  // and white, a green one framed in blue, a yellow one turned a quarter, and one black on its
  // left half and white on its right, straightened by 10 degrees.
  auto flat = [&](int i, picture::Colour16 c, bool split) {
    picture::RGBA p(picture::rect(300, 200));
    printfile::fill(p, p.bounds, c);
    if (split) printfile::fill(p, {0, 0, 150, 200}, printfile::kBlack);
    std::string path = shoot + "/FLAT_" + std::to_string(i) + ".jpg";
    std::ofstream(path, std::ios::binary) << *picture::encodeJPEG(p, {95, picture::Sampling::s444});
    photo::Photo ph = albumtest::photoAt(i, path);
    ph.Width = 300, ph.Height = 200;
    return ph;
  };
  album::Album a = albumtest::albumOf({""});
  a.photos.clear();
  a.photos.push_back(flat(0, {65535, 0, 0, 65535}, false));
  // Colours here have 16 bits per channel; multiplying by 257 widens an 8-bit value, so 200
  // becomes 51400 and is read back as 200.
  a.photos.push_back(flat(1, {0, 200 * 257, 0, 65535}, false));
  a.photos.push_back(flat(2, {200 * 257, 200 * 257, 0, 65535}, false));
  a.photos.push_back(flat(3, printfile::kWhite, true));
  album::Spread& s = a.spreads[0];
  s.boxes.clear();
  // Areas are left, top, width and height in inches, so {1, 1, 4, 4} has its middle at 3, 3.
  auto box = [](int64_t id, album::Area area) {
    album::PhotoBox b = albumtest::boxOf(id, 0);
    b.area = area;
    return b;
  };
  s.boxes.push_back(box(0, {1, 1, 4, 4}));
  s.boxes.back().mono = true;
  s.boxes.push_back(box(1, {6, 1, 4, 4}));
  s.boxes.back().frame = album::BoxFrame{0.25, "#0000FF", 0};
  s.boxes.push_back(box(2, {13, 3, 4, 2}));
  // The 4 by 2 box is centred at 15, 4. A quarter turn makes the photo cover 14 to 16 across and 2
  // to 6 down, so it passes the box's top and leaves its sides bare.
  s.boxes.back().rotate = 90;
  s.boxes.push_back(box(3, {18, 1, 4, 4}));
  // The photo's black and white halves meet at x = 20, the box's middle. At 1.7 inches above or
  // below the centre, a 10 degree tilt moves that edge by about 0.3, to 20.3 near the top and 19.7
  // near the bottom. The probes at 20.1 and 19.9 lie between the old edge and the new one.
  s.boxes.back().tilt = 10;
  {
    std::lock_guard lock(svc.s->mu);
    svc.s->sess.folder = shoot;
  }
  svc.open(a, "");
  ASSERT_EQ(svc.post("/api/print-files", "{}").status, 200);
  EXPECT_EQ(finished().error, "");
  std::string file = shoot + "/Tessavine print files/12x12/spread-01.jpg";
  std::FILE* f = std::fopen(file.c_str(), "rb");
  ASSERT_NE(f, nullptr) << file;
  auto img = photo::DecodeWholeFile(f);
  std::fclose(f);
  ASSERT_TRUE(img);
  const double bleed = a.spec.bleed;
  // Takes inches from the trimmed corner, adds the bleed the file carries, and converts at 300
  // dpi. The decoded picture has four bytes per pixel.
  auto probe = [&](double x, double y) {
    int px = static_cast<int>(std::round((x + bleed) * 300)), py = static_cast<int>(std::round((y + bleed) * 300));
    const uint8_t* q = img->pix.data() + (static_cast<size_t>(py) * static_cast<size_t>(img->width) + static_cast<size_t>(px)) * 4;
    return std::array<int, 3>{q[0], q[1], q[2]};
  };
  // JPEG doesn't keep colours exactly, so each channel may be off by up to 8.
  auto near = [](std::array<int, 3> got, std::array<int, 3> want) {
    for (int c = 0; c < 3; ++c)
      if (std::abs(got[c] - want[c]) > 8) return false;
    return true;
  };
  // The expected grey fits the Rec. 709 weight of red, 0.2126 × 255 = 54.2. The 0.25 inch frame
  // lies inside its box, so it covers 6 to 6.25 at the left and 4.75 to 5 at the bottom, where two
  // of the probes read blue.
  struct Case {
    const char* what;
    double x, y;
    std::array<int, 3> want;
  } cases[] = {
      {"mono red is grey", 3, 3, {54, 54, 54}},
      {"framed photo inside", 8, 3, {0, 200, 0}},
      {"framed photo's border", 6.1, 3, {0, 0, 255}},
      {"framed photo's border at the bottom", 8, 4.9, {0, 0, 255}},
      {"turned photo reaches above its box", 15, 2.3, {200, 200, 0}},
      {"turned photo leaves its box's sides", 13.5, 4, {255, 255, 255}},
      {"tilt brings the black over the middle at the top", 20.1, 1.3, {0, 0, 0}},
      {"and the white under it at the bottom", 19.9, 4.7, {255, 255, 255}},
      {"paper", 11.5, 8, {255, 255, 255}},
  };
  for (const auto& c : cases) {
    auto got = probe(c.x, c.y);
    EXPECT_TRUE(near(got, c.want)) << c.what << ": " << got[0] << "," << got[1] << "," << got[2];
  }
}

TEST_F(ExportTest, SplitsWriteHalvesAndNoPDF) {
  openAlbum({"", ""});
  ASSERT_EQ(svc.post("/api/print-files", R"({"kind":"splits","pages":"1"})").status, 200);
  jobProgress p = finished();
  std::string folder = shoot + "/Tessavine print files/12x12 pages";
  EXPECT_EQ(p.error, "");
  EXPECT_EQ(p.result, folder);
  // The spread is 7275 pixels wide, an odd number, so the left half takes the extra pixel.
  EXPECT_EQ(size(folder + "/spread-01-left.jpg"), (std::pair{3638, 3675}));
  EXPECT_EQ(size(folder + "/spread-01-right.jpg"), (std::pair{3637, 3675}));
  EXPECT_FALSE(fs::exists(folder + "/spread-01.jpg"));
  EXPECT_FALSE(fs::exists(folder + "/album.pdf"));
}

TEST_F(ExportTest, PhotoshopFilesAreLayeredAtPrintSize) {
  openAlbum({"", ""});
  ASSERT_EQ(svc.post("/api/print-files", R"({"kind":"psd","pages":"1"})").status, 200);
  jobProgress p = finished();
  std::string folder = shoot + "/Tessavine Photoshop files/12x12";
  EXPECT_EQ(p.error, "");
  EXPECT_EQ(p.result, folder);
  std::string f;
  {
    std::ifstream in(folder + "/spread-01.psd", std::ios::binary);
    f.assign(std::istreambuf_iterator<char>(in), {});
  }
  // A PSD header is 26 bytes long, so the fixed offsets below are in range.
  ASSERT_GT(f.size(), 26u);
  // PSD stores numbers with the high byte first. The inner cast keeps bytes above 127 from being
  // sign-extended.
  auto be32 = [&](size_t at) {
    return (uint32_t(uint8_t(f[at])) << 24) | (uint32_t(uint8_t(f[at + 1])) << 16) | (uint32_t(uint8_t(f[at + 2])) << 8) |
           uint32_t(uint8_t(f[at + 3]));
  };
  // Signature and version 1. The length is given because the text holds a zero byte, which would
  // otherwise end it early.
  EXPECT_EQ(f.substr(0, 6), std::string("8BPS\0\1", 6));
  EXPECT_EQ(f.substr(12, 2), std::string("\0\3", 2));
  // The header holds the height before the width.
  EXPECT_EQ(be32(14), 3675u);
  EXPECT_EQ(be32(18), 7275u);
  // Looks for a layer name stored with its length in front: 5, then "Paper".
  EXPECT_NE(f.find("\x05Paper"), std::string::npos);
  EXPECT_NE(f.find("IMG_"), std::string::npos);
  // Only the layered file: no JPEGs beside it and no PDF.
  for (const auto& e : fs::directory_iterator(folder)) EXPECT_EQ(e.path().filename(), "spread-01.psd");
}

// Both small kinds drop the bleed: 24 by 12 inches at 85 dpi is 2040 by 1020, and at 66 dpi 1584
// by 792.
TEST_F(ExportTest, SmallCopiesAndABrokenPhotoFailingOnlyItsSpread) {
  openAlbum();
  struct Case {
    const char* kind;
    const char* folder;
    std::pair<int, int> size;
  } cases[] = {{"web", "Tessavine web copies", {2040, 1020}}, {"proof", "Tessavine proofs", {1584, 792}}};
  for (const auto& c : cases) {
    ASSERT_EQ(svc.post("/api/print-files", fmt::format(R"({{"kind":"{}"}})", c.kind)).status, 200);
    EXPECT_EQ(finished().error, "");
    EXPECT_EQ(size(shoot + "/" + c.folder + "/12x12/spread-02.jpg"), c.size) << c.kind;
  }
  // The photo on the first spread after the cover is overwritten with garbage.
  std::ofstream(shoot + "/IMG_1.jpg", std::ios::binary) << "garbage, not a photo";
  std::string web = shoot + "/Tessavine web copies/12x12";
  fs::remove(web + "/cover.jpg");
  ASSERT_EQ(svc.post("/api/print-files", R"({"kind":"web"})").status, 200);
  jobProgress p = finished();
  // The message counts the cover as the first spread, so "spread 2" is the one whose file is
  // spread-01.jpg.
  EXPECT_TRUE(p.error.starts_with("the files could not be made: spread 2: decoding " + shoot + "/IMG_1.jpg: "))
      << p.error;
  EXPECT_TRUE(fs::exists(web + "/cover.jpg"));
  EXPECT_TRUE(fs::exists(web + "/spread-02.jpg"));
  // The loop above had made this file. A whole export clears the old files before rendering, so no
  // outdated copy stands in for the failed spread.
  EXPECT_FALSE(fs::exists(web + "/spread-01.jpg"));
  Response open = svc.post("/api/print-files/open");
  // Some files were written, but a job that ended in an error can't be opened.
  EXPECT_EQ(open.status, 409);
  EXPECT_EQ(errorOf(open), "There's no completed export to open.");
}

// Follows a record's name into the export path and checks that a finished print export updates
// that same record. The spaces around the chosen path must be trimmed.
TEST_F(ExportTest, ChosenFolderTakesTheAlbumsNameAndTheLibraryIsMarked) {
  openAlbum({"", ""});
  auto [record, st] = svc.s->library->Create("..:A/B..", "", shoot, "12x12");
  ASSERT_TRUE(st);
  {
    std::lock_guard lock(svc.s->mu);
    // Without a project ID, finishPrint skips the library.
    svc.s->sess.projectID = record.id;
  }
  albumtest::Folder chosen;
  Response w = svc.post("/api/print-files", fmt::format(R"({{"into":"  {}  ","kind":"print","sharpen":"none"}})", chosen.path()));
  ASSERT_EQ(w.status, 200) << w.body;
  EXPECT_EQ(albumtest::bodyOf(w)["folder"], chosen.path() + "/-A-B/Tessavine print files/12x12");
  EXPECT_EQ(finished().error, "");
  auto marked = svc.s->library->Get(record.id);
  ASSERT_TRUE(marked);
  EXPECT_EQ(marked->status, "print files made");
  EXPECT_EQ(marked->printedMark.size(), 16u);
}

// The removed names cover whole spreads, halves, layered files and temporaries. Of those kept,
// "my-album.pdf" shows that a pattern has to match from the start of the name.
TEST(ClearOldExport, RemovesEarlierFilesAndCutTemporaries) {
  albumtest::Folder dir;
  std::vector<std::string> gone = {"cover.jpg", "cover-left.jpg", "spread-01.jpg", "spread-02-right.jpg",
                                   "spread-03.psd", "album.pdf", "spread-04.jpg.123.new", "album.pdf.Ab12cd.new"};
  std::vector<std::string> kept = {"IMG_1.jpg", "notes.txt", "my-album.pdf"};
  for (const auto& n : gone) std::ofstream(dir.path() + "/" + n) << "x";
  for (const auto& n : kept) std::ofstream(dir.path() + "/" + n) << "x";
  clearOldExport(dir.path());
  for (const auto& n : gone) EXPECT_FALSE(fs::exists(dir.path() + "/" + n)) << n;
  for (const auto& n : kept) EXPECT_TRUE(fs::exists(dir.path() + "/" + n)) << n;
}

}  // namespace
}  // namespace studio
