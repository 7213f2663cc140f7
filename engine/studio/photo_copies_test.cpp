/*
 * Checks how an album keeps one photo from appearing twice under the same number on a spread, and
 * the edits that depend on it: linking, replacing, cropping to a frame and sending photos to
 * another spread. The fixture album has photos 0 to 11, so the first copy made is number 12.
 * CopyOf holds the original's number plus one, which leaves 0 free to mean "not a copy". Some
 * tests go through the routes; others call the functions on the session and hold the studio's
 * mutex themselves.
 */
#include <gtest/gtest.h>

#include "studio/edit/joining.h"
#include "studio/edit/photo_copies.h"
#include "studio/joining_testing.h"

namespace studio {
namespace {

using namespace jointest;

TEST(KeepCopiesApart, EqualIdsOnOneSpreadBecomeCopies) {
  Service svc;
  album::Album a = handLaid({3, 3, 3}, {});
  a.spreads[1].boxes = {at(3, 1, 1, 4, 4), at(9, 6, 1, 4, 4)};
  a.photos[9].CopyOf = 4;  // a copy of 3 beside 3 stays as it is
  // Opening the album is what separates the equal numbers; the test makes no other call for it.
  svc.open(a);
  album::Album now = svc.albumNow();
  // The first showing keeps number 3, and the second and third become the new photos 12 and 13,
  // added at the end of the list.
  EXPECT_EQ(idsOf(now.spreads[2]), (std::vector<int64_t>{3, 12, 13}));
  EXPECT_EQ(idsOf(now.spreads[1]), (std::vector<int64_t>{3, 9}));
  ASSERT_EQ(now.photos.size(), 14u);
  EXPECT_EQ(now.photos[12].CopyOf, 4);
  EXPECT_EQ(now.photos[13].CopyOf, 4);
  EXPECT_EQ(now.photos[13].Path, now.photos[3].Path);
}

TEST(Placeable, ASecondShowingIsACopyOfTheOriginal) {
  struct row {
    std::string name;
    std::vector<int64_t> onSpread;
    int64_t photo;
    int64_t copyOf;  // 0: no copy made
  };
  // Photo 9 is a copy of 7.
  const std::vector<row> rows = {
      {"the photo is not there", {4}, 7, 0},
      {"the photo is there", {7}, 7, 8},
      {"only a copy is there", {9}, 7, 8},
      {"a copy onto the original", {7}, 9, 8},
  };
  for (const auto& r : rows) {
    Service svc;
    album::Album a = handLaid(r.onSpread, {});
    a.photos[9].CopyOf = 8;
    svc.open(a);
    std::lock_guard lock(svc.s->mu);
    auto& sess = svc.s->sess;
    // Gives back the number to put on the spread: the photo's own when neither it nor a relative
    // is there, otherwise that of a new copy.
    const int64_t got = placeable(sess, 2, r.photo);
    if (r.copyOf == 0) {
      EXPECT_EQ(got, r.photo) << r.name;
      EXPECT_EQ(sess.design->photos.size(), 12u) << r.name;
    } else {
      EXPECT_EQ(got, 12) << r.name;
      ASSERT_EQ(sess.design->photos.size(), 13u) << r.name;
      // A copy of photo 9, itself a copy of 7, is recorded as 8, pointing at 7. Copies refer to
      // the original and not to one another.
      EXPECT_EQ(sess.design->photos[12].CopyOf, r.copyOf) << r.name;
      EXPECT_EQ(sess.design->photos[12].ID, 12) << r.name;
      EXPECT_TRUE(sess.design->photos[12].Picture.empty()) << r.name;
    }
  }
}

TEST(CanUse, NumbersOutsideTheListAreRefused) {
  Service svc;
  svc.open(handLaid({4}, {}));
  std::lock_guard lock(svc.s->mu);
  // One below the first number, one past the last, and the largest value, which would overflow if
  // the check added one to it.
  for (int64_t n : {int64_t{-1}, int64_t{12}, INT64_MAX}) {
    auto got = canUse(svc.s->sess, 2, n);
    ASSERT_FALSE(got.has_value()) << n;
    EXPECT_EQ(got.error().message(), "there is no photo with that number");
  }
  EXPECT_EQ(canUse(svc.s->sess, 2, 11).value(), 11);
}

TEST(Links, LinkingPullsInWholeGroupsAndUnlinkingDissolvesPairs) {
  Service svc;
  album::Album a = handLaid({4, 6, 9}, {7, 8});
  // Boxes follow the order given, left page then right: 4, 6, 9, 7, 8. That is why b[3] is photo
  // 7.
  auto& b = a.spreads[2].boxes;
  b[0].link = 2;  // 4
  b[1].link = 2;  // 6
  b[3].link = 5;  // 7
  b[4].link = 5;  // 8
  svc.open(a);
  ASSERT_EQ(svc.post("/api/spreads/2/link", R"({"photoIds":[4,9]})").status, 200);
  album::Spread now = svc.albumNow().spreads[2];
  // Linking 4 with 9 brings in 6, already tied to 4. The joined group gets number 6, one above the
  // highest in use, so it cannot merge with group 5.
  EXPECT_EQ(boxWith(now, 4).link, 6);
  EXPECT_EQ(boxWith(now, 6).link, 6);
  EXPECT_EQ(boxWith(now, 9).link, 6);
  EXPECT_EQ(boxWith(now, 7).link, 5);
  EXPECT_EQ(now.layoutName, "Custom");
  EXPECT_EQ(svc.labels().back(), "Linked photos on spread 2");

  ASSERT_EQ(svc.post("/api/spreads/2/link", R"({"photoIds":[7],"unlink":true})").status, 200);
  now = svc.albumNow().spreads[2];
  // Taking 7 out would leave 8 as a group of one, so both links return to 0.
  EXPECT_EQ(boxWith(now, 7).link, 0);
  EXPECT_EQ(boxWith(now, 8).link, 0);
  EXPECT_EQ(boxWith(now, 4).link, 6);

  struct row {
    std::string body, error;
  };
  const std::vector<row> rows = {
      {R"({"photoIds":[4]})", "select two or more photos to link"},
      {R"({"photoIds":[4,11]})", "a photo you picked isn't on this spread"},
  };
  for (const auto& r : rows) {
    // Taken again for each row, so that a refused request is compared with the state just before
    // it.
    const std::string before = settledSpreads(svc);
    auto res = svc.post("/api/spreads/2/link", r.body);
    EXPECT_EQ(res.status, 400);
    EXPECT_EQ(errorOf(res), r.error);
    EXPECT_EQ(spreadsJSON(svc.albumNow()), before);
  }
}

TEST(CutToFrame, AWidePhotoInASquareBox) {
  album::PhotoBox b = at(1, 0, 0, 4, 4);
  b.zoom = 1.5;
  photo::Photo p = photoAt(1, "/x.jpg");
  cutToFrame(b, p);
  // The square frame cuts a third off a photo one and a half times as wide as it is high: 1 − 1 /
  // 1.5 = 1/3.
  EXPECT_NEAR(b.crop, 1.0 / 3, 1e-12);
  EXPECT_EQ(b.shape, 1);
  EXPECT_TRUE(b.kept);
  // The earlier zoom of 1.5 is cleared, because the crop now describes the cut.
  EXPECT_EQ(b.zoom, 0);
  // A photo without a usable size leaves the crop alone.
  b.crop = 0.2;
  // A zero aspect gives no ratio to work with. The 0.2 set above differs from the 1/3 worked out
  // before, so a new calculation would show.
  p.Aspect = 0;
  cutToFrame(b, p);
  EXPECT_EQ(b.crop, 0.2);
}

TEST(ReplaceRoute, KeepingTheFrameOrTakingTheNewPhotosShape) {
  Service svc;
  svc.open(handLaid({4, 5}, {6, 7}));
  const album::Spread before = svc.albumNow().spreads[2];
  ASSERT_EQ(svc.post("/api/spreads/2/replace", R"({"photoId":5,"withPhotoId":9,"keepFrame":true})").status, 200);
  album::Spread now = svc.albumNow().spreads[2];
  // Photo 9 takes the place of 5 in the box order; the frame's area and the layout's name stay as
  // well.
  EXPECT_EQ(idsOf(now), (std::vector<int64_t>{4, 9, 6, 7}));
  EXPECT_EQ(boxWith(now, 9).area, boxWith(before, 5).area);
  EXPECT_TRUE(boxWith(now, 9).kept);
  EXPECT_EQ(now.layoutName, before.layoutName);
  EXPECT_EQ(svc.labels().back(), "Swapped in another photo on spread 2");

  // Without keepFrame the box takes the new photo's shape, so it is no longer marked kept and the
  // layout becomes Custom.
  ASSERT_EQ(svc.post("/api/spreads/2/replace", R"({"photoId":9,"withPhotoId":4})").status, 200);
  now = svc.albumNow().spreads[2];
  ASSERT_EQ(now.boxes.size(), 4u);
  EXPECT_EQ(now.boxes[1].photoId, 12) << "the photo already on the spread comes as a copy";
  EXPECT_FALSE(now.boxes[1].kept);
  EXPECT_EQ(now.layoutName, "Custom");

  struct row {
    std::string body, error;
  };
  const std::vector<row> rows = {
      {R"({"photoId":10,"withPhotoId":9})", "that photo isn't on this spread"},
      {R"({"photoId":4,"withPhotoId":-1})", "there is no photo with that number"},
  };
  for (const auto& r : rows) {
    auto res = svc.post("/api/spreads/2/replace", r.body);
    EXPECT_EQ(res.status, 400);
    EXPECT_EQ(errorOf(res), r.error);
  }
}

TEST(SendPhotos, RefusalsComeBeforeAnyChange) {
  Service svc;
  svc.open(handLaid({4, 5}, {6, 7}));
  struct row {
    std::vector<int64_t> ids;
    int64_t from, to;
    std::string error;
  };
  // Spread 9 does not exist and gets the same answer as the spread the photos are on. One missing
  // photo refuses the whole move, as {4, 9} shows.
  const std::vector<row> rows = {
      {{4, 5}, 2, 2, "choose a different spread to move the photos to"},
      {{4}, 2, 2, "choose a different spread to move the photo to"},
      {{4}, 2, 9, "choose a different spread to move the photo to"},
      {{1, 2}, 0, 1, std::string(kCoverKeepsPhotos)},
      {{4}, 2, 0, std::string(kCoverKeepsPhotos)},
      {{4, 9}, 2, 1, "those photos aren't all on this spread"},
      {{9}, 2, 1, "that photo isn't on this spread"},
  };
  const std::string before = settledSpreads(svc);
  // sendPhotos works on the session directly, so the lock is held here; the settled state was read
  // before taking it.
  std::lock_guard lock(svc.s->mu);
  auto& sess = svc.s->sess;
  for (const auto& r : rows) {
    auto got = sendPhotos(sess, r.from, r.ids, r.to);
    ASSERT_FALSE(got.has_value());
    EXPECT_EQ(got.error().message(), r.error);
    EXPECT_EQ(spreadsJSON(*sess.design), before);
  }
  // No photos: the source keeps its arrangement.
  const album::Spread source = sess.design->spreads[2];
  ASSERT_TRUE(sendPhotos(sess, 2, {}, 1).has_value());
  EXPECT_EQ(sess.design->spreads[2], source);
  // Two photos onto a spread that already shows one of them: that one arrives as a copy.
  sess.design->spreads[2].boxes.push_back(at(1, 7, 7, 2, 2));
  ASSERT_TRUE(sendPhotos(sess, 2, {1, 4}, 1).has_value());
  // Photo 1 was already on the target and stays, 4 moves over under its own number, and the second
  // showing of 1 arrives as 12.
  EXPECT_EQ(sortedIds(sess.design->spreads[1]), (std::vector<int64_t>{1, 4, 12}));
  EXPECT_EQ(sess.design->photos[12].CopyOf, 2);
}

}  // namespace
}  // namespace studio
