/*
 * Tests the spread pictures both as requests through the service and as direct calls to the
 * drawing, key and warming functions. What was drawn is judged from the preview folder: a file's
 * name is its key, so counting names tells new pictures from ones served again, and a leftover
 * work folder shows up as an extra name. The warming tests look for spread-size copies in the
 * thumbnail cache instead, and wait for the background work before they look. Session data is
 * touched under the studio's lock, or through helpers that return or edit the album.
 */
#include "studio/spread_pictures.h"

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <future>
#include <set>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "atomicfile/atomicfile.h"
#include "photo/decode.h"
#include "studio/spread_pictures_testing.h"
#include "studio/studio.h"

namespace studio {
namespace {

namespace fs = std::filesystem;
using albumtest::errorOf;
using picturetest::Shoot;

// The names in a folder; empty when it does not exist.
std::set<std::string> namesIn(const std::string& folder) {
  std::set<std::string> out;
  // With an error code a missing folder gives an empty range; the overload without one would
  // throw. Tests that expect no picture need this, as the folder is first made when something is
  // drawn.
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder, ec)) out.insert(e.path().filename().string());
  return out;
}

// A failed ASSERT leaves only this helper, so the calling test runs on with its next line. The
// body is printed on a wrong status because it then holds the error text.
void expectJPEG(const Response& res, int width, int height) {
  ASSERT_EQ(res.status, 200) << res.body;
  EXPECT_EQ(res.headers.get("Content-Type"), "image/jpeg");
  EXPECT_EQ(res.headers.get("Cache-Control"), "no-store");
  auto h = photo::ReadHeader(res.body);
  ASSERT_TRUE(h);
  EXPECT_EQ(h->format, photo::Format::jpeg);
  EXPECT_EQ(h->width, width);
  EXPECT_EQ(h->height, height);
}

TEST(SpreadPictures, TheSpreadAtScreenSizeRenderedOnceThenServedFromItsFile) {
  Shoot shoot;
  Response first = shoot.get("/api/spreads/0/picture");
  // 12 × 12 inch pages, two to the spread, at 100 dpi without the bleed.
  expectJPEG(first, 2400, 1200);
  std::set<std::string> files = namesIn(shoot.previews);
  std::string key;
  {
    // The handler takes this same lock to copy the album, so the block ends before the next
    // request is sent.
    std::lock_guard lock(shoot.s->mu);
    key = previewKey(*shoot.s->sess.design, 0, shoot.folder);
  }
  ASSERT_EQ(files, std::set<std::string>{key + ".jpg"}) << "one picture and no work folder left";

  // Put the file's time far back: a second render would make it new again.
  const std::string path = shoot.previews + "/" + key + ".jpg";
  const auto old = fs::last_write_time(path) - std::chrono::hours(24 * 365);
  fs::last_write_time(path, old);
  Response again = shoot.get("/api/spreads/0/picture");
  expectJPEG(again, 2400, 1200);
  EXPECT_EQ(again.body, first.body);
  EXPECT_EQ(fs::last_write_time(path), old) << "served from the file, not rendered again";
  EXPECT_EQ(namesIn(shoot.previews), files);

  // The second spread is a picture of its own.
  expectJPEG(shoot.get("/api/spreads/1/picture"), 2400, 1200);
  // The spread itself is part of the key, so index 1 gets a second name beside the first.
  EXPECT_EQ(namesIn(shoot.previews).size(), 2u);
}

// Each case changes one input of the key: the text and the crop belong to the spread, the corner
// to the style, the bleed to the spec. The picture stays 2400 by 1200 even with a larger bleed,
// since screen pictures are drawn without it.
TEST(SpreadPictures, AnyChangeOfWhatTheSpreadLooksLikeGivesANewPicture) {
  struct Case {
    const char* what;
    std::function<void(Shoot&)> change;
  };
  const std::vector<Case> cases = {
      {"a text on the spread",
       [](Shoot& sh) {
         sh.edit([](album::Album& a) {
           album::TextBox t;
           t.id = 1;
           t.area = {2, 2, 6, 1};
           t.text = "Anna & Ben";
           t.size = 24;
           t.colour = "#202020";
           a.spreads[0].texts.push_back(t);
         });
       }},
      {"the album's style", [](Shoot& sh) { sh.edit([](album::Album& a) { a.style.corner = 0.25; }); }},
      {"the album's spec", [](Shoot& sh) { sh.edit([](album::Album& a) { a.spec.bleed += 0.125; }); }},
      {"a box's crop",
       [](Shoot& sh) { sh.edit([](album::Album& a) { a.spreads[0].boxes[0].focusX = 0.1; }); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh shoot for each case makes the count exact: one name from before the change and one
    // from after.
    Shoot shoot;
    Response before = shoot.get("/api/spreads/0/picture");
    expectJPEG(before, 2400, 1200);
    const std::set<std::string> was = namesIn(shoot.previews);
    c.change(shoot);
    Response after = shoot.get("/api/spreads/0/picture");
    expectJPEG(after, 2400, 1200);
    std::set<std::string> now = namesIn(shoot.previews);
    EXPECT_EQ(now.size(), 2u) << "a new picture beside the old one";
    for (const std::string& name : was) EXPECT_TRUE(now.contains(name)) << "the old picture stays";
  }
  // The same spread from another photo folder is another picture too.
  Shoot shoot;
  album::Album a = shoot.albumNow();
  EXPECT_NE(previewKey(a, 0, shoot.folder), previewKey(a, 0, shoot.folder + "2"));
  EXPECT_NE(previewKey(a, 0, shoot.folder), previewKey(a, 1, shoot.folder));
  // The key is written from spec, style, one spread and the folder, so a field of the album's
  // photo list can't reach it.
  a.photos[0].Rating = 5;  // photo records do not change the painting
  EXPECT_EQ(previewKey(a, 0, shoot.folder), previewKey(shoot.albumNow(), 0, shoot.folder));
}

// Text that is no whole number is answered with 400 while the path is read. -1 does parse, and is
// refused later with 2, the first index past the two spreads. A service without an album gives the
// same 404.
TEST(SpreadPictures, RefusedRequests) {
  Shoot shoot;
  albumtest::Service none;
  struct Case {
    // A reference lets a Shoot and a plain Service stand in one table without being copied or
    // sliced.
    albumtest::Service& svc;
    const char* target;
    int status;
    const char* error;
  };
  const std::vector<Case> cases = {
      {shoot, "/api/spreads/abc/picture", 400, "index must be a whole number"},
      {shoot, "/api/spreads/1.5/picture", 400, "index must be a whole number"},
      {shoot, "/api/spreads/2/picture", 404, "This spread doesn't exist."},
      {shoot, "/api/spreads/-1/picture", 404, "This spread doesn't exist."},
      {none, "/api/spreads/0/picture", 404, "This spread doesn't exist."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    Response res = c.svc.get(c.target);
    EXPECT_EQ(res.status, c.status);
    EXPECT_EQ(errorOf(res), c.error);
  }
  // Refusals come before anything is drawn, so not even a work folder was made.
  EXPECT_TRUE(namesIn(shoot.previews).empty());
}

TEST(SpreadPictures, TwoRequestsForOneChangedSpreadBothGetThePicture) {
  Shoot shoot;
  expectJPEG(shoot.get("/api/spreads/0/picture"), 2400, 1200);
  // This state is never asked for, so it adds no file to the count at the end.
  shoot.edit([](album::Album& a) { a.spreads[0].boxes.pop_back(); });
  for (int round = 0; round < 3; ++round) {
    // The focus becomes 0.1, 0.2 and 0.3, a new key each round, so both requests may find no file
    // and render at the same time.
    shoot.edit([round](album::Album& a) { a.spreads[0].boxes[0].focusY = 0.1 * (round + 1); });
    auto one = std::async(std::launch::async, [&] { return shoot.get("/api/spreads/0/picture"); });
    auto two = std::async(std::launch::async, [&] { return shoot.get("/api/spreads/0/picture"); });
    Response a = one.get();
    Response b = two.get();
    expectJPEG(a, 2400, 1200);
    expectJPEG(b, 2400, 1200);
  }
  // A work folder is named like "work-<key>.jpg-" plus six random characters: it contains ".jpg"
  // but doesn't end with it, so this check would catch one left behind.
  for (const std::string& name : namesIn(shoot.previews)) EXPECT_TRUE(name.ends_with(".jpg")) << name;
  // One picture from before the edits and one for each of the three rounds; the two requests of a
  // round rename onto the same name.
  EXPECT_EQ(namesIn(shoot.previews).size(), 4u);
}

// A page that asks for every spread of a long album at once: the pictures are drawn a few at a
// time, so the pixels held together stay those of a few pictures, not of every spread.
TEST(SpreadPictures, ManyAskedTogetherAreDrawnAFewAtATime) {
  constexpr int kSpreads = 31;
  Shoot shoot(std::vector<int>(kSpreads, 1));
  // Every photo's spread-size copy is made first, so what follows holds only what drawing holds.
  for (int i = 0; i < kSpreads; ++i) expectJPEG(shoot.get(fmt::format("/api/spreads/{}/picture", i)), 2400, 1200);
  // A new focus changes every key and forces a redraw, while the copies of the photos stay usable.
  auto changeEverySpread = [&](double focus) {
    shoot.edit([focus](album::Album& a) {
      for (auto& sp : a.spreads) sp.boxes[0].focusY = focus;
    });
  };

  changeEverySpread(0.2);
  // Pixels already held are subtracted, so that only what the drawing adds is measured.
  int64_t base = photo::LivePixelBytes();
  photo::ResetPeakPixelBytes();
  expectJPEG(shoot.get("/api/spreads/0/picture"), 2400, 1200);
  const int64_t one = photo::PeakPixelBytes() - base;
  ASSERT_GT(one, 0);

  // It must differ from 0.2, or spread 0 would be served from its file and not drawn.
  changeEverySpread(0.3);
  base = photo::LivePixelBytes();
  photo::ResetPeakPixelBytes();
  std::vector<std::future<Response>> asked;
  for (int i = 0; i < kSpreads; ++i)
    asked.push_back(std::async(std::launch::async, [&shoot, i] {
      return shoot.get(fmt::format("/api/spreads/{}/picture", i));
    }));
  for (auto& a : asked) expectJPEG(a.get(), 2400, 1200);
  const int64_t together = photo::PeakPixelBytes() - base;
  // With two drawing places the bound is three times one picture, which leaves one picture of
  // slack; 31 drawn together would go far beyond it.
  EXPECT_LE(together, (kPicturesAtOnce + 1) * one) << "one picture holds " << one << " bytes";
}

TEST(SpreadPictures, AFailingRenderAnswersItsErrorAndLeavesNothingBehind) {
  Shoot shoot;
  std::string gone;
  {
    std::lock_guard lock(shoot.s->mu);
    gone = shoot.s->sess.design->photos[2].Path;
  }
  // Photo 2 stands on spread 0. It goes before any picture is asked for, so the loader has to turn
  // to the missing file.
  fs::remove(gone);
  Response res = shoot.get("/api/spreads/0/picture");
  EXPECT_EQ(res.status, 500);
  EXPECT_NE(errorOf(res).find(fs::path(gone).filename().string()), std::string::npos) << errorOf(res);
  EXPECT_TRUE(namesIn(shoot.previews).empty()) << "no work folder and no picture";
  // The other spread still draws.
  expectJPEG(shoot.get("/api/spreads/1/picture"), 2400, 1200);
}

// Called directly because the handler would refuse index 5 with a 404 before drawing. The message
// counts spreads from one, so index 5 is reported as spread 6.
TEST(SpreadPictures, ARenderThatGivesNoPictureIsAnError) {
  Shoot shoot;
  const std::string target = shoot.previews + "/x.jpg";
  // An index the copy has no spread for: the render paints nothing and reports no file.
  auto drawn = drawPreview(*shoot.s, 5, shoot.folder, target, shoot.albumNow());
  ASSERT_FALSE(drawn);
  EXPECT_EQ(drawn.error().message(), "spread 6 gave no picture");
  EXPECT_TRUE(namesIn(shoot.previews).empty());
}

TEST(SpreadPictures, RenderedFromTheSpreadSizeCopies) {
  Shoot shoot({2}, 2400, 1600);
  expectJPEG(shoot.get("/api/spreads/0/picture"), 2400, 1200);
  thumbCache cache{shoot.s->cacheRoot};
  for (const photo::Photo& p : shoot.albumNow().photos) {
    auto h = photo::ReadHeader(*atomicfile::ReadWhole(cache.path(shoot.folder, p.Path, kSpreadSize)));
    ASSERT_TRUE(h) << p.Path;
    // The photos are 2400 wide, so a width of 1600 shows that the cache holds the reduced copy.
    EXPECT_EQ(h->width, 1600);
  }
}

TEST(SpreadPictures, OpeningAShootForgetsThePictures) {
  Shoot shoot;
  expectJPEG(shoot.get("/api/spreads/0/picture"), 2400, 1200);
  ASSERT_FALSE(namesIn(shoot.previews).empty());
  // The same folder and photos are opened again, so the keys could still match; the pictures go
  // all the same.
  openShoot(*shoot.s, shoot.folder, "", shoot.albumNow().photos);
  EXPECT_FALSE(fs::exists(shoot.previews));
  clearPreviews(*shoot.s);  // nothing to clear is no failure
  EXPECT_FALSE(fs::exists(shoot.previews));
}

// ---- warming ----

TEST(SpreadPictures, WarmingWorkersAreHalfTheProcessors) {
  // Halves are rounded down and never fall below one: 3 gives 1, 12 gives 6, and a count of 0
  // still gives a worker.
  const std::vector<std::pair<int, int>> cases = {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 2}, {8, 4}, {12, 6}};
  for (auto [processors, workers] : cases) EXPECT_EQ(warmingWorkers(processors), workers) << processors;
}

TEST(SpreadPictures, WarmingCopiesOnlyThePlacedPhotosAndPassesOverFailures) {
  // One worker and then six, so the result must not depend on how the list is shared out.
  for (int processors : {1, 12}) {
    SCOPED_TRACE(processors);
    Shoot shoot({6, 2});
    album::Album a = shoot.albumNow();
    std::vector<photo::Photo> photos(a.photos.begin(), a.photos.end());
    fs::remove(photos[0].Path);  // placed, but its copy cannot be made
    // 7 and 8 stand on no spread; 42 has no record.
    const std::set<int64_t> used = {0, 1, 2, 3, 4, 5, 6, 42};
    warmSpreadThumbs(*shoot.s, used, photos, shoot.folder, processors);
    shoot.s->warming.wait();
    thumbCache cache{shoot.s->cacheRoot};
    for (const photo::Photo& p : photos) {
      const bool made = fs::exists(cache.path(shoot.folder, p.Path, kSpreadSize));
      // Photo 0 has lost its file and 7 isn't in the list, which leaves 1 to 6. The missing photo
      // and the unknown id 42 must not stop the others.
      EXPECT_EQ(made, p.ID >= 1 && p.ID <= 6) << "photo " << p.ID;
    }
  }
}

// Closing the program never waits for copies that only save time later.
TEST(SpreadPictures, WarmingLetsItsListGoOnceTheServiceIsGoingAway) {
  Shoot shoot({6, 2});
  album::Album a = shoot.albumNow();
  std::vector<photo::Photo> photos(a.photos.begin(), a.photos.end());
  // Set before the warming starts, so the expected number of copies is exactly none. The wait
  // below must still return.
  shoot.s->goingAway = true;
  warmSpreadThumbs(*shoot.s, {0, 1, 2, 3, 4, 5, 6, 7}, photos, shoot.folder, 2);
  shoot.s->warming.wait();
  thumbCache cache{shoot.s->cacheRoot};
  for (const photo::Photo& p : photos) EXPECT_FALSE(fs::exists(cache.path(shoot.folder, p.Path, kSpreadSize))) << p.ID;
}

TEST(SpreadPictures, ABuildWarmsTheCopiesOfThePhotosItPlaces) {
  albumtest::Service svc;
  const std::string folder = svc.dir.path() + "/shoot";
  fs::create_directories(folder);
  std::vector<photo::Photo> shoot;
  for (int i = 0; i < 40; ++i) {
    std::string path = folder + "/IMG_" + std::to_string(2000 + i) + ".jpg";
    picturetest::writePhoto(path, i, 96, 64);
    photo::Photo p = albumtest::photoAt(i, path);
    p.Width = 96;
    p.Height = 64;
    p.HasTime = true;
    // The photos are taken one second apart; 40 of them stay within the same minute.
    p.TakenAt = core::Time::from_civil(2026, 6, 20, 10, 0, i, 0, 0);
    shoot.push_back(p);
  }
  {
    std::lock_guard lock(svc.s->mu);
    svc.s->sess.folder = folder;
    svc.s->sess.shoot = shoot;
  }
  Response res = svc.post("/api/build", R"({"guidelines": {"sizeName": "12x12", "spreads": {"min": 2, "max": 2},
                                            "photosToUse": {"min": 10, "max": 10}}})");
  ASSERT_EQ(res.status, 200) << res.body;
  // Copies are made in the background, so the answer to the build doesn't mean they are there yet.
  svc.s->warming.wait();
  const std::set<int64_t> used = album::UsedPhotoIDs(svc.albumNow());
  ASSERT_FALSE(used.empty());
  // If all 40 photos were placed, the comparison below couldn't show that the others are left
  // alone.
  ASSERT_LT(used.size(), shoot.size()) << "some photos must stay off the spreads";
  thumbCache cache{svc.s->cacheRoot};
  for (const photo::Photo& p : shoot) {
    EXPECT_EQ(fs::exists(cache.path(folder, p.Path, kSpreadSize)), used.contains(p.ID)) << "photo " << p.ID;
  }
  EXPECT_TRUE(namesIn(svc.dir.path() + "/data/preview").empty()) << "no picture was asked for";
}

}  // namespace
}  // namespace studio
