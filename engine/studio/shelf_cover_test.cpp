// The shelf picture of a library album: GET /api/projects/{id}/cover, and the cover look the
// library record keeps.
#include "studio/shelf_cover.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <utility>
#include <vector>
#include <set>
#include <string>

#include "core/home_testing.h"
#include "photo/decode.h"
#include "picture/encode.h"
#include "studio/open_album_testing.h"
#include "studio/spread_pictures.h"
#include "thumbs/thumbs.h"

namespace studio {
namespace {

using namespace albumtest;
namespace fs = std::filesystem;

// Set at namespace scope, so it is in place before the first test runs.
[[maybe_unused]] auto* home = coretest::useTemporaryHome("tv-shelf-cover");

struct colour {
  int r, g, b;
};
constexpr colour kRed{200, 40, 40};
constexpr colour kBlue{30, 60, 200};

// One colour all over, so after scaling and JPEG coding a pixel still tells which photo it came
// from.
void writeFlat(const std::string& path, colour c, int width, int height) {
  picture::RGBA p(picture::rect(width, height));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      uint8_t* px = p.at(x, y);
      px[0] = static_cast<uint8_t>(c.r), px[1] = static_cast<uint8_t>(c.g), px[2] = static_cast<uint8_t>(c.b);
      px[3] = 255;
    }
  }
  std::ofstream(path, std::ios::binary) << *picture::encodeJPEG(p, {95});
}

// A folder that does not exist gives an empty set, which the test without a cover relies on.
std::set<std::string> namesIn(const std::string& folder) {
  std::set<std::string> out;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    out.insert(it->path().filename().string());
  }
  return out;
}

// A library album over a shoot of two flat photos, red and blue, whose 12 × 12 cover is drawn by
// the catalogue design "band", and saved.
struct shelfAlbum : Service {
  std::string folder = dir.path() + "/shoot";
  std::string shelf = dir.path() + "/data/shelf";
  projects::Project record;

  // With cover false the first spread is an ordinary one, and no design is asked for.
  explicit shelfAlbum(bool cover = true) {
    fs::create_directories(folder);
    auto [made, created] = s->library->Create("Album", "Anna & Ben", folder, "12x12");
    // EXPECT and not ASSERT, because a constructor cannot return early the way ASSERT needs.
    EXPECT_TRUE(created.has_value());
    record = made;
    album::Album a = albumOf(cover ? std::vector<std::string>{"cover", ""} : std::vector<std::string>{"", ""});
    const colour colours[] = {kRed, kBlue};
    for (int i = 0; i < 2; ++i) {
      const std::string path = folder + "/IMG_" + std::to_string(i) + ".jpg";
      writeFlat(path, colours[i], 600, 400);
      a.photos[i].Path = path;
      a.photos[i].Width = 600;
      a.photos[i].Height = 400;
    }
    // Both photos on the cover: the first on the back, the second on the front.
    a.spreads[0].boxes = {boxOf(0, 1), boxOf(1, 14)};
    open(a, record.id);
    {
      std::lock_guard lock(s->mu);
      s->sess.folder = folder;
    }
    if (cover) {
      const Response res = post("/api/spreads/0/design", R"({"design":"band"})");
      EXPECT_EQ(res.status, 200) << res.body;
    }
    // Saved last, since the shelf picture is made from the saved file and not from the open album.
    save();
  }
  // A method of its own, so that tests can change the open album and then save it again; returning
  // void is what lets it use ASSERT.
  void save() {
    std::lock_guard lock(s->mu);
    s->sess.edits++;
    ASSERT_TRUE(s->writeOpenAlbum());
  }
  Response cover() { return get("/api/projects/" + record.id + "/cover"); }
  // The photo on the front page, which the shelf picture shows.
  colour front() {
    const album::Album a = albumNow();
    for (const album::PhotoBox& b : a.spreads[0].boxes) {
      // The cover is two pages wide, so a box belongs to the front when its centre lies at or
      // beyond one page width. On 12-inch pages a centre at 15 inches counts as front and one at 4
      // as back.
      if (b.area.x + b.area.width / 2 >= a.spec.pageWidth) return b.photoId == 0 ? kRed : kBlue;
    }
    ADD_FAILURE() << "no photo on the front";
    return {};
  }
};

// Twelve inches at 40 dots per inch are 480 pixels on each side.
TEST(ShelfCover, A12InchCoverGivesA480PixelFrontRenderedOnce) {
  shelfAlbum svc;
  const Response first = svc.cover();
  ASSERT_EQ(first.status, 200) << first.body;
  EXPECT_EQ(first.headers.get("Cache-Control"), "no-cache");
  EXPECT_EQ(first.headers.get("Content-Type"), "image/jpeg");
  auto h = photo::ReadHeader(first.body);
  ASSERT_TRUE(h);
  EXPECT_EQ(h->width, 480);
  EXPECT_EQ(h->height, 480);

  const std::string look = coverLookOf(svc.folder, svc.albumNow());
  ASSERT_EQ(look.size(), 16u);
  const std::string picture = svc.shelf + "/" + svc.record.id + "-" + look + ".jpg";
  // The whole folder is compared, so this also shows that the render's work folder is gone.
  EXPECT_EQ(namesIn(svc.shelf), std::set<std::string>{fs::path(picture).filename().string()});
  EXPECT_EQ(svc.s->library->Get(svc.record.id)->coverLook, look);

  // A second render could give the same bytes, so equal bodies prove little. The file's time and
  // inode show whether it was written again, as a picture renamed into place would bring another
  // inode.
  struct stat before{};
  ASSERT_EQ(::stat(picture.c_str(), &before), 0);
  const Response second = svc.cover();
  EXPECT_EQ(second.body, first.body);
  struct stat after{};
  ASSERT_EQ(::stat(picture.c_str(), &after), 0);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  EXPECT_EQ(after.st_ino, before.st_ino);
}

// The right half of the render is the front: the top of the picture is the front photo's colour.
TEST(ShelfCover, ThePictureIsTheFrontOfTheCover) {
  shelfAlbum svc;
  const Response res = svc.cover();
  ASSERT_EQ(res.status, 200);
  const std::string file = svc.dir.path() + "/shelf.jpg";
  std::ofstream(file, std::ios::binary) << res.body;
  auto decoded = thumbs::Decode(file);
  ASSERT_TRUE(decoded);
  const picture::RGBA p = thumbs::Shrink(*decoded, 0, 480);
  ASSERT_EQ(p.width(), 480);
  const colour want = svc.front();
  int checked = 0;
  // Samples the upper half, 15 rows of 30 points each, which makes 450 and satisfies the count of
  // over 400 below. The count guards against a loop that checks nothing.
  for (int y = 8; y < 240; y += 16) {
    for (int x = 8; x < 480; x += 16) {
      const uint8_t* px = p.at(x, y);
      // A difference of 3 in each channel leaves room for the losses of JPEG coding and scaling.
      ASSERT_NEAR(px[0], want.r, 3) << x << "," << y;
      ASSERT_NEAR(px[1], want.g, 3) << x << "," << y;
      ASSERT_NEAR(px[2], want.b, 3) << x << "," << y;
      ++checked;
    }
  }
  EXPECT_GT(checked, 400);
}

TEST(ShelfCover, ANewCoverLookReplacesTheOldPicture) {
  shelfAlbum svc;
  ASSERT_EQ(svc.cover().status, 200);
  const std::set<std::string> first = namesIn(svc.shelf);
  const std::string firstLook = svc.s->library->Get(svc.record.id)->coverLook;
  // Another album's picture whose id begins the same way, and a file that is not a picture.
  const std::string other = svc.record.id.substr(0, 8) + "-0123456789abcdef.jpg";
  std::ofstream(svc.shelf + "/" + other) << "x";
  // Begins with the full id and a dash, but what follows is not 16 hexadecimal digits, so it must
  // survive the clearing up.
  std::ofstream(svc.shelf + "/" + svc.record.id + "-notes.jpg") << "x";

  ASSERT_EQ(svc.post("/api/spreads/0/cover-colour", R"({"colour":"#A1B2C3"})").status, 200);
  svc.save();
  // Read before the picture is asked for again: saving alone has to bring the record's look up to
  // date.
  const std::string look = svc.s->library->Get(svc.record.id)->coverLook;
  EXPECT_NE(look, firstLook);
  EXPECT_EQ(look, coverLookOf(svc.folder, svc.albumNow()));
  ASSERT_EQ(svc.cover().status, 200);
  // Only the first look's picture is gone; both files placed by hand are still there.
  EXPECT_EQ(namesIn(svc.shelf), (std::set<std::string>{svc.record.id + "-" + look + ".jpg", other,
                                                       svc.record.id + "-notes.jpg"}));
  EXPECT_FALSE(first.contains(svc.record.id + "-" + look + ".jpg"));
}

// A small render reads each copy scaled down as far as its boxes allow, and never below.
TEST(ShelfCover, CopiesAreDecodedNoSmallerThanTheirBoxesNeed) {
  Folder dir;
  const std::string folder = dir.path() + "/shoot";
  fs::create_directories(folder);
  photo::Photo p = photoAt(3, folder + "/IMG_3.jpg");
  writeFlat(p.Path, kRed, 3000, 2000);  // a 1600 × 1067 copy
  struct tried {
    std::string name;
    std::optional<std::pair<int, int>> need;
    int width;
  };
  // The copy is 1600 × 1067 and both sides must suffice. An eighth is 200 wide, enough for 200 but
  // not for 201, and 1067 / 8 = 133.4 high, short of 134. A half is 800 wide, so 801 needs the
  // whole copy even though the height asked is only 10.
  for (const tried& c : std::vector<tried>{{"no size asked", std::nullopt, 1600},
                                           {"an eighth", std::pair{200, 100}, 200},
                                           {"a quarter: an eighth is too narrow", std::pair{201, 100}, 400},
                                           {"a quarter: an eighth is too low", std::pair{150, 134}, 400},
                                           {"whole: a half is too small", std::pair{801, 10}, 1600}}) {
    SCOPED_TRACE(c.name);
    neededSizes needed;
    // In the first case the photo has no entry at all, and it must then be read at its full 1600
    // pixels.
    if (c.need) needed[p.ID] = *c.need;
    needed[p.ID + 1] = {1, 1};  // another photo's size is not this one's
    auto loaded = fromSpreadCopies(dir.path() + "/cache", folder, needed)(p);
    ASSERT_TRUE(loaded) << loaded.error().message();
    EXPECT_EQ(picture::boundsOf(loaded->pixels).dx(), c.width);
  }
}

TEST(ShelfCover, AnAlbumWithoutACoverHasNone) {
  shelfAlbum svc(false);
  EXPECT_EQ(coverLookOf(svc.folder, svc.albumNow()), "");
  EXPECT_EQ(svc.s->library->Get(svc.record.id)->coverLook, "");
  // Asked directly as well as through the route, so the missing picture is seen both as an empty
  // result and as a 404.
  EXPECT_FALSE(svc.s->shelf.shelfCover(svc.s->data, svc.s->cacheRoot, svc.record));
  EXPECT_EQ(svc.cover().status, 404);
  // The look is empty, so shelfCover returns before a shelf folder is made or anything is
  // rendered.
  EXPECT_TRUE(namesIn(svc.shelf).empty());
}

TEST(ShelfCover, AnUnreadableSavedAlbumHasNone) {
  shelfAlbum svc;
  // The temporary stream is closed at the end of the statement, so the file is complete before the
  // next line reads it.
  std::ofstream(svc.s->data + "/albums/" + svc.record.id + ".json") << R"({"spec":{"pageWidth":0}})";
  EXPECT_FALSE(svc.s->shelf.shelfCover(svc.s->data, svc.s->cacheRoot, svc.record));
  // This text is 12 bytes long and the one before it 24, so the remembered look does not match by
  // size and the file is read again.
  std::ofstream(svc.s->data + "/albums/" + svc.record.id + ".json") << "not an album";
  EXPECT_FALSE(svc.s->shelf.shelfCover(svc.s->data, svc.s->cacheRoot, svc.record));
}

}  // namespace
}  // namespace studio
