/*
 * Follows a design out of one album and into another: designFileOf and designFileText turn an
 * album into text, readDesignFile and albumFrom lay it over a different shoot, and
 * checkOutsideDesign clamps or refuses the values it brought. The first tests build designs in
 * memory with shootOf and designOver, while the SaveDesignFile ones post to the service and look
 * at the disk. Inside a design a photoId counts into its own list of names; afterwards it points
 * at the shoot's photo of that name, so the tests put the two lists in different orders.
 */
#include "studio/edit/design_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <limits>

#include "album/rules.h"
#include "atomicfile/atomicfile.h"
#include "studio/open_album_testing.h"

namespace studio {
namespace {

namespace fs = std::filesystem;
using namespace albumtest;

// A path's position becomes the photo's ID, so the photoIds expected below can be read as
// positions in this list.
std::vector<photo::Photo> shootOf(const std::vector<std::string>& paths) {
  std::vector<photo::Photo> out;
  for (size_t i = 0; i < paths.size(); ++i) out.push_back(photoAt(static_cast<int64_t>(i), paths[i]));
  return out;
}

// A design over the named photos: one spread, a box for each name.
designFile designOver(const std::vector<std::string>& names) {
  album::Album a = albumOf({""});
  a.photos.clear();
  a.spreads[0].boxes.clear();
  for (size_t i = 0; i < names.size(); ++i) {
    // The folder differs from every shoot's, so a match can only come from the file name.
    a.photos.push_back(photoAt(static_cast<int64_t>(i), "/elsewhere/" + names[i]));
    // Boxes start at x 1 and stand 5 apart, which lets a test tell by its place which box
    // survived.
    a.spreads[0].boxes.push_back(boxOf(static_cast<int64_t>(i), 1 + 5.0 * static_cast<double>(i)));
  }
  return designFileOf("Ana", a);
}

TEST(DesignFile, SafeFileNames) {
  struct Case {
    std::string in, want;
  };
  // Forbidden and control characters are dropped, not replaced, and outer spaces go too. When
  // nothing is left the name is "Album". Letters outside ASCII stay.
  const std::vector<Case> cases = {
      {"  Anna: 6/24  ", "Anna 624"},
      {"???", "Album"},
      {"", "Album"},
      {"a<b>c\"d\\e|f*g\x01h\th", "abcdefghh"},
      {"Ünal & Eda", "Ünal & Eda"},
  };
  for (const auto& c : cases) EXPECT_EQ(safeFileName(c.in), c.want) << c.in;
}

TEST(DesignFile, ReadsBothKindsAndMatchesNamesWithoutCase) {
  const auto shoot = shootOf({"/shoot/a.jpg", "/shoot/img_0042.jpg", "/shoot/b.jpg"});
  for (std::string kind : {"tessavine-design", "corvelland-design"}) {
    // Name 0 finds img_0042.jpg, ID 1, with its box at x 1; name 1 finds nothing; name 2 finds
    // a.jpg, ID 0, with its box at 1 + 5 * 2 = 11.
    designFile f = designOver({"IMG_0042.JPG", "missing.jpg", "A.jpg"});
    f.kind = kind;
    f.version = 7;  // the version is not checked
    auto a = albumFrom(shoot, *readDesignFile(designFileText(f)));
    ASSERT_TRUE(a) << kind << ": " << a.error().message();
    ASSERT_EQ(a->spreads.size(), 1u);
    const auto& boxes = a->spreads[0].boxes;
    ASSERT_EQ(boxes.size(), 2u) << "the missing photo's box is dropped";
    EXPECT_EQ(boxes[0].photoId, 1);
    EXPECT_EQ(boxes[0].area.x, 1) << "a kept box keeps its place";
    EXPECT_EQ(boxes[1].photoId, 0);
    EXPECT_EQ(boxes[1].area.x, 11);
    EXPECT_EQ(a->photos.size(), 3u) << "the album's photos are the shoot's";
  }
}

TEST(DesignFile, RefusesWhatIsNoDesignOrHasNoPhotoHere) {
  const auto shoot = shootOf({"/shoot/a.jpg"});
  designFile noSpreads = designOver({"a.jpg"});
  noSpreads.spreads.clear();
  designFile otherKind = designOver({"a.jpg"});
  otherKind.kind = "album";
  designFile noneHere = designOver({"b.jpg", "c.jpg"});
  designFile badIndex = designOver({"a.jpg"});
  // There is one name, so 5 points past the list. The box is dropped like one whose photo is
  // missing, and as no other is left the error is the same.
  badIndex.spreads[0].boxes[0].photoId = 5;
  struct Case {
    std::string name;
    designFile f;
    std::string want;
  };
  const std::vector<Case> cases = {
      {"no spreads", noSpreads, "that isn't a Tessavine design file"},
      {"another kind", otherKind, "that isn't a Tessavine design file"},
      {"no photo here", noneHere, "none of the design's photos are in this album's folder"},
      {"an index outside the names", badIndex, "none of the design's photos are in this album's folder"},
  };
  for (const auto& c : cases) {
    // The struct goes straight in without passing through text, so these refusals are albumFrom's
    // own.
    auto a = albumFrom(shoot, c.f);
    ASSERT_FALSE(a) << c.name;
    EXPECT_EQ(a.error().message(), c.want) << c.name;
  }
}

TEST(DesignFile, BackdropsAndPhotoWordsFollowTheirPhotoOrGo) {
  designFile f = designOver({"a.jpg", "gone.jpg", "B.JPG"});
  album::Spread& sp = f.spreads[0];
  // Besides boxes, a photoId sits in the backdrop, the made look, the earlier paper and the words'
  // photo, and each must be mapped. With the shoot below, 2 (B.JPG) becomes 0, 0 (a.jpg) becomes
  // 1, and 1 (gone.jpg) has no match.
  sp.backdrop = album::Backdrop{.photoId = 2, .page = "left"};
  sp.made = album::Look{};
  sp.made->backdrop = album::Backdrop{.photoId = 1, .page = "spread"};
  sp.paperBefore = album::Paper{};
  sp.paperBefore->backdrop = album::Backdrop{.photoId = 0, .page = "right"};
  album::TextBox here, gone;
  here.photo = album::WordsPhoto{.photoId = 2};
  gone.photo = album::WordsPhoto{.photoId = 1};
  sp.texts = {here, gone};
  // The shoot holds b.jpg first: mapping is by name, never by position.
  auto a = albumFrom(shootOf({"/s/b.jpg", "/s/a.jpg"}), f);
  ASSERT_TRUE(a) << a.error().message();
  const album::Spread& got = a->spreads[0];
  ASSERT_TRUE(got.backdrop);
  EXPECT_EQ(got.backdrop->photoId, 0);
  ASSERT_TRUE(got.made);
  EXPECT_FALSE(got.made->backdrop) << "the made look's backdrop of a missing photo goes";
  ASSERT_TRUE(got.paperBefore && got.paperBefore->backdrop);
  EXPECT_EQ(got.paperBefore->backdrop->photoId, 1);
  ASSERT_EQ(got.texts.size(), 2u);
  ASSERT_TRUE(got.texts[0].photo);
  EXPECT_EQ(got.texts[0].photo->photoId, 0);
  EXPECT_FALSE(got.texts[1].photo) << "the words stay, their missing photo goes";
}

TEST(DesignFile, AnOutsideDesignIsMadeFitOrRefused) {
  // Each check gets a new album because checkOutsideDesign changes the one it is given.
  auto base = [] { return albumOf({"", ""}); };
  // A page size out of range is refused, not clamped. NaN needs its own case: it fails every
  // ordered comparison, so a test for "too small or too large" alone would let it pass.
  for (double side : {10000.0, 0.0, -12.0, std::nan(""), std::numeric_limits<double>::infinity()}) {
    album::Album a = base();
    a.spec.pageWidth = side;
    EXPECT_FALSE(checkOutsideDesign(a)) << "page width " << side;
    album::Album b = base();
    b.spec.pageHeight = side;
    EXPECT_FALSE(checkOutsideDesign(b)) << "page height " << side;
  }
  album::Album a = base();
  a.spec.margin = 9;
  a.spec.gap = std::nan("");
  a.spec.bleed = 4;
  // Each page's spacing is clamped by itself: the left goes to 0 and 1, while the right is within
  // range and stays.
  a.spreads[1].spacing = album::Spacing{.left = {.margin = -1, .gap = 3}, .right = {.margin = 1, .gap = 0.5}};
  a.spreads[0].boxes[0].area = {-50, 3, 1e9, 4};
  // The size is raised to 0.5 before the place is limited: on a spread 24 wide and 12 high, x
  // becomes 24 - 0.5 = 23.5 and y 12 - 0.5 = 11.5. The other order would leave the slot over the
  // edge.
  a.spreads[0].slots = {{30, 30, 0.1, 0.1}};
  ASSERT_TRUE(checkOutsideDesign(a));
  EXPECT_EQ(a.spec.margin, 2);
  EXPECT_EQ(a.spec.gap, 0);
  EXPECT_EQ(a.spec.bleed, 0.5);
  EXPECT_EQ(a.spreads[1].spacing->left.margin, 0);
  EXPECT_EQ(a.spreads[1].spacing->left.gap, 1);
  EXPECT_EQ(a.spreads[1].spacing->right.margin, 1);
  EXPECT_EQ(a.spreads[0].boxes[0].area, (album::Area{0, 3, 24, 4}));
  EXPECT_EQ(a.spreads[0].slots[0], (album::Area{23.5, 11.5, 0.5, 0.5}));
}

TEST(DesignFile, AHugeTextIsNeverKeptAsItIs) {
  album::Album a = albumOf({""});
  album::TextBox t;
  t.text = "Ana";
  t.size = 1e9;
  t.area = {1, 1, 4, 2};
  a.spreads[0].texts = {t};
  // Refusing the album and shrinking the text both pass; only accepting it with the size unchanged
  // fails.
  if (checkOutsideDesign(a)) {
    EXPECT_LT(a.spreads[0].texts[0].size, 1e9);
  }
}

struct SaveDesignFile : ::testing::Test {
  Service svc;
  // Built from svc.dir, so it must stay declared after svc.
  std::string folder = svc.dir.path() + "/Shoot of June";

  void SetUp() override {
    fs::create_directories(folder);
    album::Album a = albumOf({"", ""});
    a.photos[0].Path = folder + "/IMG_1.jpg";
    // The subfolder and mixed case show that the design keeps bare file names as they are written.
    a.photos[1].Path = folder + "/sub/Img_2.JPG";
    svc.open(a);
    std::lock_guard lock(svc.s->mu);
    svc.s->sess.folder = folder;
  }
};

TEST_F(SaveDesignFile, WritesTheAlbumIntoItsPhotoFolder) {
  auto [record, made] = svc.s->library->Create("  Anna: 6/24 ", "", folder, "12x12");
  ASSERT_TRUE(made);
  {
    // The handler finds the record through projectID. The block ends the lock before the request
    // is posted.
    std::lock_guard lock(svc.s->mu);
    svc.s->sess.projectID = record.id;
  }
  Response r = svc.post("/api/album/design-file");
  ASSERT_EQ(r.status, 200) << r.body;
  const std::string path = folder + "/Anna 624.tessavine";
  EXPECT_EQ(bodyOf(r)["path"], path);
  const std::string text = atomicfile::ReadWhole(path).value_or("");
  // The raw text is compared because parsing would hide the order of the keys and the indentation.
  EXPECT_TRUE(text.starts_with("{\n \"kind\": \"tessavine-design\",\n \"version\": 1,\n \"name\": ")) << text.substr(0, 200);
  EXPECT_NE(text.find("\n \"spec\": {\n  \"pageWidth\": 12,"), std::string::npos) << "one space a level";
  auto f = readDesignFile(text);
  ASSERT_TRUE(f) << f.error().message();
  EXPECT_EQ(f->photoNames, (std::vector<std::string>{"IMG_1.jpg", "Img_2.JPG"}));
  EXPECT_EQ(f->spreads.size(), 2u);
  // Only the file's name on disk is cleaned; the name inside stays the record's.
  EXPECT_EQ(f->name, record.name);
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  // The mask removes the file type bits, leaving the permissions: others may read the file, only
  // its owner may write.
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  EXPECT_EQ(svc.albumNow().spreads.size(), 2u) << "the album is not changed";
}

TEST_F(SaveDesignFile, WithoutARecordTheFolderNamesIt) {
  Response r = svc.post("/api/album/design-file");
  ASSERT_EQ(r.status, 200) << r.body;
  EXPECT_EQ(bodyOf(r)["path"], folder + "/Shoot of June.tessavine");
  EXPECT_TRUE(fs::exists(folder + "/Shoot of June.tessavine"));
}

TEST_F(SaveDesignFile, FailuresAnswerClearly) {
  // A folder where the file should go: the write cannot replace it.
  fs::create_directories(folder + "/Shoot of June.tessavine");
  Response r = svc.post("/api/album/design-file");
  EXPECT_EQ(r.status, 500);
  EXPECT_TRUE(errorOf(r).starts_with("The design file couldn't be saved: ")) << r.body;
  // A longer message proves that the system's reason follows the fixed words.
  EXPECT_GT(errorOf(r).size(), std::string("The design file couldn't be saved: ").size());
  for (const auto& e : fs::directory_iterator(folder)) {
    EXPECT_EQ(e.path().filename(), "Shoot of June.tessavine") << "nothing is left behind";
  }

  {
    std::lock_guard lock(svc.s->mu);
    // A fresh session has no open album. The handler itself reads the design without asking, so
    // this answer has to come before it runs.
    svc.s->sess = freshSession();
  }
  Response none = svc.post("/api/album/design-file");
  EXPECT_EQ(none.status, 404);
  EXPECT_EQ(errorOf(none), "Create an album first.");
}

}  // namespace
}  // namespace studio
