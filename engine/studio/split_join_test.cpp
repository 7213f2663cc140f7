/*
 * Posts cuts and joins to an opened album and checks the spreads, the step labels and the
 * remembered arrangements that follow. The cases with photos start from timeline(), whose two
 * middle spreads hold hand-made layouts. A cut divides a spread's photos by number, the first part
 * ending at the photo named in `after`, and a join puts a spread and its next together.
 * Arrangements are remembered by the set of photo numbers they hold, so a cut and a join in either
 * order must give back the very boxes and layout names there were before.
 */
#include "studio/edit/split_join.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>

#include "studio/box_edits_testing.h"
#include "studio/passes.h"

namespace studio {
namespace {

using namespace albumtest;
using namespace boxtest;

// A box with hand work on it, so that a restored arrangement shows it came back exactly.
album::PhotoBox tweaked(int64_t photo, double x, double y) {
  album::PhotoBox b = boxOf(photo, x);
  b.area = {x, y, 3.2, 2.4};
  b.crop = 0.125;
  b.focusX = 0.3;
  b.zoom = 1.4;
  b.mono = true;
  b.tone = "warm";
  // Gives odd photo numbers 2 and even ones 1, so boxes on one spread differ in this field too.
  b.link = photo % 2 + 1;
  return b;
}

// [cover, opening, spread 1 (photos 2, 3), spread 2 (photos 4, 7, 9), closing].
album::Album timeline() {
  album::Album a = editAlbum({"cover", "opening", "", "", "closing"});
  auto& sp = a.spreads;
  // The boxes stand out of number order (3 before 2, and below 9, 4, 7), so comparing whole lists
  // later also shows that their order came back.
  sp[2].boxes = {tweaked(3, 6, 1), tweaked(2, 1, 1)};
  sp[2].layoutName = "Two by hand";
  sp[2].texts = {album::TextBox{}};
  sp[2].texts[0].id = 1;
  sp[2].texts[0].text = "first";
  sp[3].boxes = {tweaked(9, 13, 5), tweaked(4, 1, 1), tweaked(7, 6, 4)};
  sp[3].layoutName = "Three by hand";
  sp[3].background = "#334455";
  sp[3].pattern = album::Pattern{};
  sp[3].pattern->name = "dots";
  sp[3].texts = {album::TextBox{}};
  // Differs from the id 1 on the spread before, so a join can keep both texts without renumbering
  // either.
  sp[3].texts[0].id = 5;
  sp[3].texts[0].text = "second";
  sp[4].boxes = {boxOf(16, 1)};
  return a;
}

// Tells which photos a spread holds whatever order its boxes are in, for spreads whose new layout
// may list them differently.
std::vector<int64_t> sortedIDs(const album::Spread& s) {
  std::vector<int64_t> ids;
  for (const auto& b : s.boxes) ids.push_back(b.photoId);
  std::sort(ids.begin(), ids.end());
  return ids;
}

TEST(PhotoSetKey, AscendingIDsJoinedWithCommas) {
  // This is number order: sorted as text, 10 and 12 would come before 3.
  EXPECT_EQ(photoSetKey({3, 10, 12}), "3,10,12");
  EXPECT_EQ(photoSetKey({7}), "7");
  EXPECT_EQ(photoSetKey({}), "");
}

TEST(SplitJoin, RefusalsChangeNothingButLeaveTheirStep) {
  struct row {
    std::string target, body, error;
  };
  // Spread 3 holds photos 4, 7 and 9: a cut after 9 would leave nothing for the second part, and 5
  // is not on the spread. For joins, either side can be the cause: index 1 is itself the opening,
  // while index 3 is ordinary but is followed by the closing page.
  const std::vector<row> rows = {
      {"/api/spreads/3/split", R"({"after":9})", "cut between two photos on the same spread"},
      {"/api/spreads/3/split", R"({"after":5})", "cut between two photos on the same spread"},
      {"/api/spreads/1/split", R"({"after":1})", "the cover, opening and closing pages can't be split"},
      {"/api/spreads/0/split", R"({"after":0})", "the cover, opening and closing pages can't be split"},
      {"/api/spreads/4/join-next", "", "there is no spread after this one to join"},
      {"/api/spreads/1/join-next", "", "the cover, opening and closing pages can't be joined"},
      {"/api/spreads/3/join-next", "", "the cover, opening and closing pages can't be joined"},
  };
  Service svc;
  svc.open(timeline());
  const std::string before = spreadsNow(svc.albumNow());
  size_t steps = 0;
  for (const auto& c : rows) {
    expectRefused(svc.post(c.target, c.body), c.error);
    EXPECT_EQ(spreadsNow(svc.albumNow()), before) << c.target << " " << c.body;
    // The handlers record the step before they try the edit, so a refused request still adds one
    // label.
    EXPECT_EQ(svc.labels().size(), ++steps) << c.target;
  }
}

TEST(SplitJoin, ACutThenAJoinBringsBackTheBoxesAndLayoutName) {
  Service svc;
  svc.open(timeline());
  const album::Spread was = svc.albumNow().spreads[3];

  // In number order the photos are 4, 7, 9, so a cut after 7 gives {4, 7} and {9}.
  Response res = svc.post("/api/spreads/3/split", R"({"after":7})");
  ASSERT_EQ(res.status, 200) << res.body;
  album::Album cut = svc.albumNow();
  ASSERT_EQ(cut.spreads.size(), 6u);
  EXPECT_EQ(sortedIDs(cut.spreads[3]), (std::vector<int64_t>{4, 7}));
  EXPECT_EQ(sortedIDs(cut.spreads[4]), (std::vector<int64_t>{9}));
  // The new spread takes only the paper colour; the words and the pattern stay on the first.
  EXPECT_EQ(cut.spreads[4].background, "#334455");
  EXPECT_FALSE(cut.spreads[4].pattern);
  EXPECT_TRUE(cut.spreads[4].texts.empty());
  EXPECT_EQ(cut.spreads[3].texts, was.texts);
  EXPECT_EQ(cut.spreads[5].kind, "closing");
  // The count in the spec has to follow the length of the list.
  EXPECT_EQ(cut.spec.spreads, 6);
  // Index 3 is called spread 2 because the cover and the opening are not counted.
  EXPECT_EQ(svc.labels().back(), "Cut spread 2 in two");

  // A body sent with a join is not read.
  res = svc.post("/api/spreads/3/join-next", "not json");
  ASSERT_EQ(res.status, 200) << res.body;
  const album::Spread joined = svc.albumNow().spreads[3];
  // Whole boxes are compared, so the crop, focus, zoom, tone and link must come back as well as
  // the places.
  EXPECT_EQ(joined.boxes, was.boxes);
  EXPECT_EQ(joined.layoutName, "Three by hand");
  EXPECT_EQ(svc.albumNow().spreads.size(), 5u);
  EXPECT_EQ(svc.labels().back(), "Joined spread 2 with the next");
}

TEST(SplitJoin, AJoinThenACutBringsBackBothArrangements) {
  Service svc;
  svc.open(timeline());
  const album::Album was = svc.albumNow();

  ASSERT_EQ(svc.post("/api/spreads/2/join-next").status, 200);
  album::Album joined = svc.albumNow();
  ASSERT_EQ(joined.spreads.size(), 4u);
  EXPECT_EQ(sortedIDs(joined.spreads[2]), (std::vector<int64_t>{2, 3, 4, 7, 9}));
  ASSERT_EQ(joined.spreads[2].texts.size(), 2u);
  EXPECT_EQ(joined.spreads[2].texts[1], was.spreads[3].texts[0]);  // the next spread's words, unchanged
  EXPECT_EQ(joined.spreads[3].kind, "closing");

  // Photo 3 is the last of the first spread's photos in the joined order 2, 3, 4, 7, 9, so the cut
  // falls exactly where the spreads met.
  ASSERT_EQ(svc.post("/api/spreads/2/split", R"({"after":3})").status, 200);
  album::Album cut = svc.albumNow();
  ASSERT_EQ(cut.spreads.size(), 5u);
  EXPECT_EQ(cut.spreads[2].boxes, was.spreads[2].boxes);
  EXPECT_EQ(cut.spreads[2].layoutName, "Two by hand");
  EXPECT_EQ(cut.spreads[3].boxes, was.spreads[3].boxes);
  EXPECT_EQ(cut.spreads[3].layoutName, "Three by hand");
}

TEST(SplitJoin, JoiningTwoEmptySpreadsKeepsTheWordsOfBoth) {
  album::Album a = editAlbum({"", ""});
  // With no photos on either side there is nothing to arrange, and only the texts, with ids 1 and
  // 2, show that both spreads were taken in.
  for (size_t i = 0; i < 2; ++i) {
    a.spreads[i].boxes.clear();
    a.spreads[i].texts = {album::TextBox{}};
    a.spreads[i].texts[0].id = static_cast<int64_t>(i) + 1;
  }
  Service svc;
  svc.open(a);
  ASSERT_EQ(svc.post("/api/spreads/0/join-next").status, 200);
  const album::Album now = svc.albumNow();
  ASSERT_EQ(now.spreads.size(), 1u);
  EXPECT_EQ(now.spreads[0].layoutName, "Empty");
  EXPECT_TRUE(now.spreads[0].boxes.empty());
  ASSERT_EQ(now.spreads[0].texts.size(), 2u);
  EXPECT_EQ(now.spreads[0].texts[1].id, 2);
}

TEST(SplitJoin, NewPhotoNumbersForgetTheRememberedArrangements) {
  Service svc;
  svc.open(timeline());
  ASSERT_EQ(svc.post("/api/spreads/3/split", R"({"after":7})").status, 200);
  // The session is read and changed here directly, not through a route, so the test takes the lock
  // itself.
  std::lock_guard lock(svc.s->mu);
  EXPECT_EQ(svc.s->sess.layoutMemory.count("4,7,9"), 1u);
  // The memory is keyed by photo numbers, so once these are given anew an old key could name other
  // photos. It is emptied even though the shoot passed in is the one already open.
  takeNewNumbers(*svc.s, svc.s->sess.shoot);
  EXPECT_TRUE(svc.s->sess.layoutMemory.empty());
}

}  // namespace
}  // namespace studio
