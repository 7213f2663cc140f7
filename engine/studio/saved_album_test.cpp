/*
 * Checks how a saved album is fitted to the photos now in the shoot, mostly by calling
 * matchToShoot on small albums built in memory. A saved album names photos by their ids in its own
 * list, and those ids mean something else once the shoot has changed, so each box and backdrop
 * must be led to the same picture's new id. Photos that have vanished become missing photos placed
 * after the shoot's own, and references to no photo at all are dropped. The last test covers files
 * that cannot be loaded.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "studio/open_album_testing.h"
#include "studio/edit/saved_album.h"

namespace studio {
namespace {

using namespace albumtest;

// Each photo's id is its position in the list, which the expected ids below rely on.
std::vector<photo::Photo> shootOf(const std::vector<std::string>& paths) {
  std::vector<photo::Photo> shoot;
  for (size_t i = 0; i < paths.size(); ++i) shoot.push_back(photoAt(static_cast<int64_t>(i), paths[i]));
  return shoot;
}

// A saved album over /old/IMG_0.jpg ... with one box per photo on its one spread.
album::Album savedOver(const std::vector<std::string>& paths) {
  album::Album a = albumOf({""});
  a.photos.clear();
  a.spreads[0].boxes.clear();
  for (size_t i = 0; i < paths.size(); ++i) {
    a.photos.push_back(photoAt(static_cast<int64_t>(i), paths[i]));
    // Box i gets x = 1 + i, so boxes can be told apart even when they show the same photo.
    a.spreads[0].boxes.push_back(boxOf(static_cast<int64_t>(i), 1 + static_cast<double>(i)));
  }
  return a;
}

std::vector<int64_t> boxIds(const album::Spread& s) {
  std::vector<int64_t> ids;
  for (const auto& b : s.boxes) ids.push_back(b.photoId);
  return ids;
}

// a.jpg and b.jpg match by path and go from 0 to 3 and from 3 to 0. IMG_1 matches by name whatever
// its capitals, and moved.jpg by name although its folder differs, giving 3, 1, 2, 0.
TEST(SavedAlbum, PhotosAreFoundByPathThenByName) {
  auto shoot = shootOf({"/shoot/b.jpg", "/shoot/IMG_1.JPG", "/shoot/sub/moved.jpg", "/shoot/a.jpg"});
  album::Album saved = savedOver({"/shoot/a.jpg", "/shoot/img_1.jpg", "/elsewhere/moved.jpg", "/shoot/b.jpg"});
  album::Album m = matchToShoot(shoot, saved);
  EXPECT_EQ(boxIds(m.spreads[0]), (std::vector<int64_t>{3, 1, 2, 0}));
  ASSERT_EQ(m.photos.size(), 4u);
  EXPECT_EQ(m.photos[1].Path, "/shoot/IMG_1.JPG");
  // What was given is not changed.
  EXPECT_EQ(boxIds(saved.spreads[0]), (std::vector<int64_t>{0, 1, 2, 3}));
}

TEST(SavedAlbum, VanishedPhotosStayAsMissingPhotos) {
  auto shoot = shootOf({"/shoot/a.jpg", "/shoot/b.jpg"});
  album::Album saved = savedOver({"/shoot/gone.jpg", "/shoot/a.jpg", "/shoot/gone.jpg"});
  saved.photos[2].Path = "/shoot/gone.jpg";
  // A copy mark that must not survive: the id in it belongs to the saved list, and the missing
  // photo is expected to have 0.
  saved.photos[0].CopyOf = 3;
  saved.spreads[0].backdrop = album::Backdrop{.photoId = 0, .page = "left"};
  // The second spread copies the first, boxes included, and then gets a backdrop of its own:
  // a.jpg, saved as 1 and found as 0.
  saved.spreads.push_back(saved.spreads[0]);
  saved.spreads[1].backdrop = album::Backdrop{.photoId = 1, .page = "spread"};

  album::Album m = matchToShoot(shoot, saved);
  // Two boxes, one backdrop, one vanished photo: one missing photo after the shoot's.
  ASSERT_EQ(m.photos.size(), 3u);
  // The shoot has ids 0 and 1, so the first missing photo gets 2, and ids still equal positions in
  // the list.
  EXPECT_EQ(m.photos[2].ID, 2);
  EXPECT_TRUE(m.photos[2].Missing);
  EXPECT_EQ(m.photos[2].CopyOf, 0);
  EXPECT_EQ(m.photos[2].Path, "/shoot/gone.jpg");
  EXPECT_EQ(boxIds(m.spreads[0]), (std::vector<int64_t>{2, 0, 2}));
  EXPECT_EQ(m.spreads[0].backdrop->photoId, 2);
  EXPECT_EQ(m.spreads[1].backdrop->photoId, 0);
  // The shoot's own list is untouched.
  EXPECT_EQ(shoot.size(), 2u);

  // The album view lists it as missing.
  Service svc;
  svc.open(m);
  // Undo is posted for its answer, which is the album view.
  auto view = bodyOf(svc.post("/api/undo"));
  EXPECT_EQ(core::json::dump(view["missing"]),
            R"([{"id":2,"name":"gone.jpg","width":3000,"height":2000,"aspect":1.5,"missing":true}])");
}

// Ids -1 and 2 lie outside the saved list of two photos, so there is not even a path to keep as a
// missing photo. The second box on photo 1 is in order: one photo may fill several boxes.
TEST(SavedAlbum, BoxesAndBackdropsWithoutAPhotoAreDropped) {
  auto shoot = shootOf({"/shoot/a.jpg", "/shoot/b.jpg"});
  album::Album saved = savedOver({"/shoot/a.jpg", "/shoot/b.jpg"});
  saved.spreads[0].boxes.push_back(boxOf(-1, 7));
  saved.spreads[0].boxes.push_back(boxOf(2, 8));
  saved.spreads[0].boxes.push_back(boxOf(1, 9));
  saved.spreads[0].backdrop = album::Backdrop{.photoId = 2, .page = "left"};
  album::Album m = matchToShoot(shoot, saved);
  EXPECT_EQ(boxIds(m.spreads[0]), (std::vector<int64_t>{0, 1, 1}));
  // x = 9 shows that the third box left is the last one added, and not one of the two that had to
  // go.
  EXPECT_EQ(m.spreads[0].boxes[2].area.x, 9);
  EXPECT_FALSE(m.spreads[0].backdrop.has_value());
  EXPECT_EQ(m.photos.size(), 2u);
}

// Runs every case against every entry of photoReferences, so a kind of reference added to that
// list is tested here without further work.
TEST(SavedAlbum, EveryKindOfPhotoReferenceFollowsItsPhoto) {
  struct named {
    std::string_view what;
    int64_t saved;                 // the id the saved album gives
    std::optional<int64_t> found;  // what it names on the shoot; none: the reference is gone
  };
  // The saved album knew a.jpg as 0 and gone.jpg as 1; the shoot has b.jpg, then a.jpg.
  const std::vector<named> cases = {
      {"a photo found by its path", 0, 1},
      {"a vanished photo, kept as the first missing one", 1, 2},
      {"an id the saved album has no photo for", 5, std::nullopt},
      {"a negative id", -1, std::nullopt},
  };
  auto shoot = shootOf({"/shoot/b.jpg", "/shoot/a.jpg"});
  for (const auto& ref : photoReferences()) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(ref.kind) + ": " + std::string(c.what));
      album::Album saved = savedOver({"/shoot/a.jpg", "/shoot/gone.jpg"});
      // The boxes go first, so that what is read back can only be the reference put in on the next
      // line.
      saved.spreads[0].boxes.clear();
      ref.put(saved.spreads[0], c.saved);
      album::Album m = matchToShoot(shoot, saved);
      EXPECT_EQ(ref.read(m.spreads[0]), c.found);
      if (c.found == 2) EXPECT_TRUE(m.photos.at(2).Missing);
    }
  }
}

// The damaged file is well-formed JSON with a word where a number belongs, so a wrong type has to
// fail the loading just as an empty file does.
TEST(SavedAlbum, FilesThatCannotBeRead) {
  Folder dir;
  std::string empty = dir.path() + "/empty.json";
  std::string damaged = dir.path() + "/damaged.json";
  { std::ofstream f(empty); }
  { std::ofstream(damaged) << R"({"spreads": [{"boxes": [{"area": {"x": "left"}}]}]})"; }
  struct Case {
    std::string path;
    std::string error;  // how the message begins
  } cases[] = {
      {dir.path() + "/none.json", "there is no saved album in this folder"},
      {empty, "the saved album could not be read: "},
      {damaged, "the saved album could not be read: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    auto a = loadSavedAlbum(c.path, {});
    ASSERT_FALSE(a);
    EXPECT_EQ(a.error().message().rfind(c.error, 0), 0u) << a.error().message();
    EXPECT_GT(a.error().message().size(), c.error.size() - 1);
  }
  // The folder is dropped and capitals become small letters; a bare name has no folder to lose.
  EXPECT_EQ(fileName("/a/B/IMG_1.JPG"), "img_1.jpg");
  EXPECT_EQ(fileName("plain.png"), "plain.png");
}

}  // namespace
}  // namespace studio
