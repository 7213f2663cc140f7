/*
 * Checks what joining and leaving do to a small album of 12 photos, numbered 0 to 11. Most tests
 * lay spread 2 by hand as a left and a right list, post a request to the service and compare the
 * album before and after, by photo numbers, areas, page and layout name. Others call the session's
 * functions directly, holding the service's lock where they share its session. The layout name
 * tells the paths apart: "Custom" where only part of a spread was rearranged, another name where
 * the whole spread was laid out afresh.
 */
#include "studio/edit/joining.h"

#include <gtest/gtest.h>

#include "studio/edit/arrangement.h"
#include "studio/joining_testing.h"
#include "studio/edit/drops.h"
#include "studio/edit/keep_tweaks.h"
#include "studio/edit/layout_choice.h"
#include "studio/edit/print_finishes.h"

namespace studio {
namespace {

using namespace jointest;

// Both routes aim at spread 2, the one that handLaid fills with the photos a test names.
const std::string kRemove = "/api/spreads/2/remove";
const std::string kAdd = "/api/spreads/2/add";

// The areas come in the order of ids, not of the boxes, so two states of a spread compare photo by
// photo even if their boxes have changed places.
std::vector<album::Area> areasOf(const album::Spread& s, const std::vector<int64_t>& ids) {
  std::vector<album::Area> out;
  for (int64_t id : ids) out.push_back(boxWith(s, id).area);
  return out;
}

// Catches a photo that is listed on the spread but was given no room. It is true of a spread
// without boxes too, so the tests check the photo numbers first.
bool everyBoxHasASize(const album::Spread& s) {
  return std::all_of(s.boxes.begin(), s.boxes.end(),
                     [](const album::PhotoBox& b) { return b.area.width > 0 && b.area.height > 0; });
}

TEST(TakeOut, ANeighbourGrowsOverTheHoleAndTheOtherPageStays) {
  Service svc;
  svc.open(handLaid({4, 5}, {6, 7}));
  const album::Spread before = svc.albumNow().spreads[2];
  ASSERT_EQ(svc.post(kRemove, R"({"photoId":5})").status, 200);
  const album::Spread now = svc.albumNow().spreads[2];
  EXPECT_EQ(idsOf(now), (std::vector<int64_t>{4, 6, 7}));
  // The name shows that the gap was closed in place; a fresh layout of the whole spread would
  // bring its own name.
  EXPECT_EQ(now.layoutName, "Custom");
  EXPECT_EQ(areasOf(now, {6, 7}), areasOf(before, {6, 7}));
  // Growth of more than 1, on a page 12 wide, is asked for so that a slight shift of an edge can't
  // pass as closing the gap.
  EXPECT_GT(boxWith(now, 4).area.height, boxWith(before, 4).area.height + 1);
  EXPECT_EQ(pageOfBox(boxWith(now, 4), 12), "left");
}

// With 8 and 9 gone, 10 is alone on the left page and must get a new area there, while 11 on the
// right page must keep exactly the area it had.
TEST(TakeOut, TwoPhotosOffOnePageLayOnlyThatPageOut) {
  Service svc;
  svc.open(handLaid({8, 9, 10}, {11}));
  const album::Spread before = svc.albumNow().spreads[2];
  ASSERT_EQ(svc.post(kRemove, R"({"photoIds":[8,9]})").status, 200);
  const album::Spread now = svc.albumNow().spreads[2];
  EXPECT_EQ(sortedIds(now), (std::vector<int64_t>{10, 11}));
  EXPECT_EQ(now.layoutName, "Custom");
  EXPECT_EQ(boxWith(now, 11).area, boxWith(before, 11).area);
  EXPECT_EQ(pageOfBox(boxWith(now, 10), 12), "left");
  EXPECT_NE(boxWith(now, 10).area, boxWith(before, 10).area);
  EXPECT_TRUE(svc.labels().back() == "Took 2 photos off spread 2");
}

// Whatever the coarser steps cannot help with, the whole spread is laid out afresh.
TEST(TakeOut, TheWholeSpreadIsLaidOutWhenNoPageCanHelp) {
  struct row {
    std::string name;
    std::vector<int64_t> left, right;
    std::string body, design;
    std::vector<int64_t> stay;
  };
  // The first row leaves no neighbour on the page to grow, the second opens a hole on both pages.
  // The third takes the same photo off the same boxes as the first TakeOut test, so the title grid
  // alone makes the difference between a closed gap and a fresh layout.
  const std::vector<row> rows = {
      {"the only photo of its page", {4}, {6, 7}, R"({"photoId":4})", "", {6, 7}},
      {"one photo off each page", {4, 5}, {6, 7}, R"({"photoIds":[5,7]})", "", {4, 6}},
      {"a title grid", {4, 5}, {6, 7}, R"({"photoId":5})", "titlegrid", {4, 6, 7}},
  };
  for (const auto& r : rows) {
    Service svc;
    album::Album a = handLaid(r.left, r.right);
    a.spreads[2].design = r.design;
    svc.open(a);
    ASSERT_EQ(svc.post(kRemove, r.body).status, 200) << r.name;
    const album::Spread now = svc.albumNow().spreads[2];
    EXPECT_EQ(sortedIds(now), r.stay) << r.name;
    EXPECT_NE(now.layoutName, "Custom") << r.name;
    // The fresh layout drops the design as well, so the title grid of the last row must be gone.
    EXPECT_EQ(now.design, "") << r.name;
    EXPECT_TRUE(everyBoxHasASize(now)) << r.name;
  }
}

TEST(TakeOut, TheLastPhotoLeavesAnEmptySpread) {
  Service svc;
  svc.open(handLaid({4}, {}));
  auto res = svc.post(kRemove, R"({"photoId":4})");
  ASSERT_EQ(res.status, 200);
  EXPECT_EQ(svc.albumNow().spreads[2].layoutName, "Empty");
  // The answer must carry an empty array, not null, for a spread without photos.
  EXPECT_EQ(bodyOf(res)["spreads"][2]["boxes"].dump(), "[]");
}

// The cover shows photos 0, 1 and 2. Taking 1 leaves its hole open: the other two keep their
// areas, and the layout keeps its name, where an inner spread would have closed up or been laid
// out again.
TEST(TakeOut, TheCoverLosesOnlyTheBox) {
  Service svc;
  svc.open(handLaid({4}, {}));
  const album::Spread before = svc.albumNow().spreads[0];
  ASSERT_EQ(svc.post("/api/spreads/0/remove", R"({"photoId":1})").status, 200);
  const album::Spread now = svc.albumNow().spreads[0];
  EXPECT_EQ(idsOf(now), (std::vector<int64_t>{0, 2}));
  EXPECT_EQ(areasOf(now, {0, 2}), areasOf(before, {0, 2}));
  EXPECT_EQ(now.layoutName, before.layoutName);
}

// Lays every finish: each print turned a little.
struct turningLooks : decoratedLooks {
  std::optional<spread::Option> decoratedLayout(const album::Spec& spec, const std::vector<photo::Photo>&,
                                                const std::vector<int64_t>&, std::string_view look, int64_t,
                                                const respaceFn& respace) const override {
    spread::Option o;
    o.Name = "Laid";
    o.Style = "design:" + std::string(look);
    // The boxes come from the respace callback, so this look only adds its turn to them and
    // doesn't place any photo itself.
    o.Boxes = respace(spec);
    // The 3 is a mark: the test below looks for it on every box left, to know that the finish was
    // laid again after the photo went.
    for (auto& b : o.Boxes) b.rotate = 3;
    return o;
  }
};

// Taking a photo off a taped spread must keep the design, unlike the title grid above, which is
// dropped for a fresh layout.
TEST(TakeOut, ATapedSpreadKeepsItsFinish) {
  Service svc;
  svc.s->sess.looks = std::make_shared<turningLooks>();
  album::Album a = handLaid({4, 5}, {6, 7});
  a.spreads[2].design = "taped";
  svc.open(a);
  ASSERT_EQ(svc.post(kRemove, R"({"photoId":5})").status, 200);
  const album::Spread now = svc.albumNow().spreads[2];
  EXPECT_EQ(sortedIds(now), (std::vector<int64_t>{4, 6, 7}));
  EXPECT_EQ(now.design, "taped");
  for (const auto& b : now.boxes) EXPECT_EQ(b.rotate, 3);
}

TEST(TakeOut, HandWorkStaysAndAutomaticFocusFollowsTheNewLayout) {
  Service svc;
  album::Album a = handLaid({4, 5}, {6, 7});
  // The boxes follow the lists given to handLaid, so index 2 is photo 6, which stays on the spread
  // when 5 and 7 go.
  a.spreads[2].boxes[2].zoom = 1.4;
  a.spreads[2].boxes[2].focusX = 0.2;
  svc.open(a);
  ASSERT_EQ(svc.post(kRemove, R"({"photoIds":[5,7]})").status, 200);
  const album::Spread now = svc.albumNow().spreads[2];
  EXPECT_EQ(boxWith(now, 6).zoom, 1.4);
  EXPECT_EQ(boxWith(now, 6).focusX, 0.2);
  // Photo 4 was never cropped by hand, so its zoom stays 0, while 6 carries its 1.4 and 0.2 over
  // into the new layout.
  EXPECT_EQ(boxWith(now, 4).zoom, 0);
}

TEST(RemoveRoute, TextIdsAloneTakeOnlyTheText) {
  Service svc;
  album::Album a = handLaid({4, 5}, {6, 7});
  for (int64_t id : {1, 2, 3}) {
    album::TextBox t;
    t.id = id;
    a.spreads[2].texts.push_back(t);
  }
  svc.open(a);
  // The body names photo 5 as well, but an empty photo list together with a text id means that
  // only the text is meant, so all four photos must stay.
  ASSERT_EQ(svc.post(kRemove, R"({"photoIds":[],"photoId":5,"textIds":[2]})").status, 200);
  const album::Spread now = svc.albumNow().spreads[2];
  EXPECT_EQ(idsOf(now), (std::vector<int64_t>{4, 5, 6, 7}));
  ASSERT_EQ(now.texts.size(), 2u);
  EXPECT_EQ(now.texts[0].id, 1);
  EXPECT_EQ(now.texts[1].id, 3);
}

TEST(AddPhoto, APhotoJoinsAndTheSpreadIsLaidOut) {
  Service svc;
  svc.open(handLaid({4, 5}, {6, 7}));
  ASSERT_EQ(svc.post(kAdd, R"({"photoId":9})").status, 200);
  const album::Spread now = svc.albumNow().spreads[2];
  EXPECT_EQ(sortedIds(now), (std::vector<int64_t>{4, 5, 6, 7, 9}));
  EXPECT_NE(now.layoutName, "Custom");
  EXPECT_TRUE(everyBoxHasASize(now));
  EXPECT_EQ(svc.labels().back(), "Added a photo to spread 2");
}

TEST(AddPhoto, APhotoTheSpreadShowsJoinsAsACopyOfItsOriginal) {
  Service svc;
  svc.open(handLaid({4, 5}, {6, 7}));
  ASSERT_EQ(svc.post(kAdd, R"({"photoId":5})").status, 200);
  album::Album a = svc.albumNow();
  ASSERT_EQ(a.photos.size(), 13u);
  // CopyOf holds the number of the original plus one, so a copy of photo 5 has 6 here. The copy
  // goes to the end of the list, where its ID 12 is also its index.
  EXPECT_EQ(a.photos[12].CopyOf, 6);
  EXPECT_EQ(a.photos[12].ID, 12);
  EXPECT_EQ(sortedIds(a.spreads[2]), (std::vector<int64_t>{4, 5, 6, 7, 12}));
  // The copy dropped again is copied from the original, never from the copy.
  ASSERT_EQ(svc.post(kAdd, R"({"photoId":12})").status, 200);
  a = svc.albumNow();
  ASSERT_EQ(a.photos.size(), 14u);
  // Still 6, for photo 5; a copy made from copy 12 would have 13.
  EXPECT_EQ(a.photos[13].CopyOf, 6);
}

TEST(AddPhoto, Refusals) {
  struct row {
    std::string target, body, error;
  };
  // Photo 12 is the first number past the end of the 12 photos. The last row pairs it with a good
  // one, 9, which must not join by itself: a list is added whole or not at all.
  const std::vector<row> rows = {
      {"/api/spreads/0/add", R"({"photoId":4})", std::string(kCoverKeepsPhotos)},
      {"/api/spreads/0/add", R"({"photoIds":[4]})", std::string(kCoverKeepsPhotos)},
      {kAdd, R"({"photoId":12})", "there is no photo with that number"},
      {kAdd, R"({"photoId":-1})", "there is no photo with that number"},
      {kAdd, R"({"photoIds":[9,12]})", "there is no photo with that number"},
  };
  for (const auto& r : rows) {
    Service svc;
    svc.open(handLaid({4, 5}, {6, 7}));
    const std::string before = settledSpreads(svc);
    auto res = svc.post(r.target, r.body);
    EXPECT_EQ(res.status, 400) << r.body;
    EXPECT_EQ(errorOf(res), r.error) << r.body;
    EXPECT_EQ(spreadsJSON(svc.albumNow()), before) << r.body;
    // A refused add must not leave a copy behind in the album's photos either.
    EXPECT_EQ(svc.albumNow().photos.size(), 12u) << r.body;
    EXPECT_EQ(svc.labels().size(), 1u) << "the undo step stays";
  }
}

TEST(AddPhoto, TooManyPhotosPutEverythingBack) {
  // The first body drops a photo that the spread shows already, the second the same photo twice,
  // so both could leave a copy behind when the add fails.
  for (std::string body : {R"({"photoId":5})", R"({"photoIds":[9,9]})"}) {
    Service svc;
    auto engine = std::make_shared<smallEngine>();
    svc.s->sess.engine = engine;
    svc.open(handLaid({4, 5}, {6, 7}));
    size_t cached = 0;
    {
      std::lock_guard lock(svc.s->mu);
      cached = optionsFor(svc.s->sess, 2).size();
      // Set to 1 so that a reset to the first option would show in the check at the end.
      svc.s->sess.optionShown[2] = 1;
      svc.s->sess.design->spreads[2].layoutPicked = true;
    }
    const album::Spread before = svc.albumNow().spreads[2];
    // Lowered only after the options were asked for with the four photos. From here on a fifth
    // photo is one too many, so both bodies fail in the layout and not in the check of the
    // numbers.
    engine->most = 4;
    auto res = svc.post(kAdd, body);
    EXPECT_EQ(res.status, 400) << body;
    EXPECT_EQ(errorOf(res), "that's too many photos for one spread");
    album::Album a = svc.albumNow();
    EXPECT_EQ(a.spreads[2].boxes, before.boxes) << body;
    // The mark was set to true above, and unlike the boxes and the options it isn't put back.
    EXPECT_FALSE(a.spreads[2].layoutPicked);
    EXPECT_EQ(a.photos.size(), 12u) << body;
    std::lock_guard lock(svc.s->mu);
    EXPECT_EQ(svc.s->sess.options[2].size(), cached);
    EXPECT_EQ(svc.s->sess.optionShown[2], 1);
  }
}

TEST(AddPhotos, TheOrderOfTheDropDoesNotMatter) {
  std::vector<album::List<album::PhotoBox>> seen;
  for (std::string body : {R"({"photoIds":[9,10,11]})", R"({"photoIds":[11,9,10]})"}) {
    Service svc;
    svc.open(handLaid({4}, {6}));
    ASSERT_EQ(svc.post(kAdd, body).status, 200);
    seen.push_back(svc.albumNow().spreads[2].boxes);
  }
  // Whole boxes are compared, not just numbers: the same three photos must get the same places and
  // crops in whatever order they were dropped.
  EXPECT_EQ(seen[0], seen[1]);
}

// Photos dropped from the photos panel come by list, one dropped from the strip may come alone:
// either way they show the crop their layout gives them, so that later layouts keep giving it.
TEST(AddPhotos, AddedPhotosTakeTheirLayoutsCropWhicheverBodyBringsThem) {
  struct row {
    std::string body;
    std::vector<int64_t> added;
  };
  const std::vector<row> rows = {
      {R"({"photoId":9})", {9}},
      {R"({"photoIds":[9]})", {9}},
      {R"({"photoIds":[9,10]})", {9, 10}},
  };
  for (const row& r : rows) {
    Service svc;
    svc.open(handLaid({4, 5}, {6}));
    ASSERT_EQ(svc.post(kAdd, r.body).status, 200) << r.body;
    const album::Album a = svc.albumNow();
    for (int64_t id : r.added) {
      const album::PhotoBox& b = boxWith(a.spreads[2], id);
      // A photo's number is its index in photos, so the box can be held against the photo it
      // shows.
      EXPECT_FALSE(croppedByHand(b, a.photos[static_cast<size_t>(id)])) << r.body << " photo " << id;
    }
    // The next layout of the spread is free to crop them as it likes.
    ASSERT_EQ(svc.post("/api/spreads/2/shuffle", R"({"step":1})").status, 200) << r.body;
    const album::Album after = svc.albumNow();
    for (int64_t id : r.added)
      EXPECT_FALSE(croppedByHand(boxWith(after.spreads[2], id), after.photos[static_cast<size_t>(id)]))
          << r.body << " photo " << id;
  }
}

TEST(Relayout, NoProposalKeepsThePhotosThatStay) {
  Service svc;
  auto engine = std::make_shared<smallEngine>();
  // With most at 0 the engine has no layout to propose, which leaves relayout with only the boxes
  // already on the spread.
  engine->most = 0;
  svc.s->sess.engine = engine;
  svc.open(handLaid({4, 5}, {6, 7}));
  const album::Spread before = svc.albumNow().spreads[2];
  std::lock_guard lock(svc.s->mu);
  std::vector<int64_t> ids{7, 4, 9};
  relayout(svc.s->sess, 2, ids);
  // relayout changes the caller's list: 7, 4, 9 comes back as 4, 7, 9. Photos 4 and 7 keep their
  // old areas, 5 and 6 go because the list leaves them out, and 9 gets no box since no layout gave
  // it one.
  EXPECT_EQ(ids, (std::vector<int64_t>{4, 7, 9}));
  const album::Spread& now = svc.s->sess.design->spreads[2];
  EXPECT_EQ(idsOf(now), (std::vector<int64_t>{4, 7}));
  EXPECT_EQ(areasOf(now, {4, 7}), areasOf(before, {4, 7}));
}

TEST(KeepsItsArrangement, MadeLooksByIdOrNameAndHandWork) {
  struct row {
    std::string name, design;
    bool keeps;
  };
  // "Right page feature" is here twice: by its name alone it doesn't keep its arrangement, with
  // the design "washi" it does. The look "Polaroids" counts in either spelling, as a name or as an
  // id.
  const std::vector<row> rows = {
      {"Polaroids", "", true},          {"polaroids", "", true}, {"Custom", "", true},
      {"Right page feature", "", false}, {"Two tones", "", true}, {"Right page feature", "washi", true},
  };
  for (const auto& r : rows) {
    album::Spread s;
    s.layoutName = r.name;
    s.design = r.design;
    EXPECT_EQ(keepsItsArrangement(s), r.keeps) << r.name << " " << r.design;
  }
}

TEST(SendRoute, SameSpreadRefusals) {
  Service svc;
  svc.open(handLaid({4, 5}, {6, 7}));
  struct row {
    std::string body, error;
  };
  // The rows share one service, so each refusal must leave the album as it was for the next. A
  // request that names a page speaks of photos even for one, while without a page the wording
  // follows the count. In the last row 4 is on the spread and 9 isn't, which refuses both.
  const std::vector<row> rows = {
      {R"({"photoId":4,"to":2,"page":"left"})", "choose a different spread to move the photos to"},
      {R"({"photoId":4,"to":2})", "choose a different spread to move the photo to"},
      {R"({"photoIds":[4,5],"to":2})", "choose a different spread to move the photos to"},
      {R"({"photoId":4,"to":0,"page":"right"})", std::string(kCoverKeepsPhotos)},
      {R"({"photoIds":[4,9],"to":1,"page":"right"})", "those photos aren't all on this spread"},
  };
  for (const auto& r : rows) {
    auto res = svc.post("/api/spreads/2/send", r.body);
    EXPECT_EQ(res.status, 400) << r.body;
    EXPECT_EQ(errorOf(res), r.error) << r.body;
  }
}

TEST(SendRoute, ByPageThePhotoLandsOnThatPage) {
  Service svc;
  album::Album a = handLaid({4, 5}, {6, 7});
  // Index 1 is photo 5, the one sent away; its brightness must arrive with it on the other spread.
  a.spreads[2].boxes[1].brightness = 0.3;
  svc.open(a);
  ASSERT_EQ(svc.post("/api/spreads/2/send", R"({"photoId":5,"to":1,"page":"right"})").status, 200);
  album::Album now = svc.albumNow();
  EXPECT_EQ(sortedIds(now.spreads[2]), (std::vector<int64_t>{4, 6, 7}));
  EXPECT_EQ(sortedIds(now.spreads[1]), (std::vector<int64_t>{1, 5}));
  EXPECT_EQ(pageOfBox(boxWith(now.spreads[1], 5), 12), "right");
  // Photo 1 was on spread 1 before and must stay on the left page while 5 takes the right one.
  EXPECT_EQ(pageOfBox(boxWith(now.spreads[1], 1), 12), "left");
  EXPECT_EQ(boxWith(now.spreads[1], 5).brightness, 0.3);
  EXPECT_EQ(svc.labels().back(), "Sent a photo away from spread 2");
}

// Without a page in the body the target spread is laid out whole, so the test asks only for the
// right photos with a size, not for the page they land on.
TEST(SendRoute, ThePlainMoveLaysTheTargetOut) {
  Service svc;
  svc.open(handLaid({4, 5}, {6, 7}));
  ASSERT_EQ(svc.post("/api/spreads/2/send", R"({"photoIds":[5,7],"to":1})").status, 200);
  album::Album now = svc.albumNow();
  EXPECT_EQ(sortedIds(now.spreads[2]), (std::vector<int64_t>{4, 6}));
  EXPECT_EQ(sortedIds(now.spreads[1]), (std::vector<int64_t>{1, 5, 7}));
  EXPECT_TRUE(everyBoxHasASize(now.spreads[1]));
}

TEST(ToPage, MovesOnceThenRefuses) {
  Service svc;
  svc.open(handLaid({4, 5}, {6, 7}));
  ASSERT_EQ(svc.post("/api/spreads/2/to-page", R"({"photoId":4,"page":"right"})").status, 200);
  album::Spread now = svc.albumNow().spreads[2];
  EXPECT_EQ(pageOfBox(boxWith(now, 4), 12), "right");
  EXPECT_EQ(sortedIds(now), (std::vector<int64_t>{4, 5, 6, 7}));
  auto again = svc.post("/api/spreads/2/to-page", R"({"photoId":4,"page":"right"})");
  EXPECT_EQ(again.status, 400);
  EXPECT_EQ(errorOf(again), "it's on that page already");
  struct row {
    std::string target, body, error;
  };
  // "top" is no page, and gets the same answer as a spread without another page. The cover answers
  // with its own sentence here, not with the one it has for adding and sending.
  const std::vector<row> rows = {
      {"/api/spreads/3/to-page", R"({"photoId":3,"page":"left"})", "this spread has no other page to move it to"},
      {"/api/spreads/2/to-page", R"({"photoId":5,"page":"top"})", "this spread has no other page to move it to"},
      {"/api/spreads/2/to-page", R"({"photoId":9,"page":"left"})", "that photo isn't on this spread"},
      {"/api/spreads/0/to-page", R"({"photoId":1,"page":"left"})", std::string(kCoverDecides)},
  };
  for (const auto& r : rows) {
    auto res = svc.post(r.target, r.body);
    EXPECT_EQ(res.status, 400) << r.body;
    EXPECT_EQ(errorOf(res), r.error) << r.body;
  }
}

// Moving the only photo off a page leaves that page empty and the spread "Custom"; taking such a
// photo off the spread altogether lays the whole spread out afresh.
TEST(ToPage, TheOnlyPhotoOfAPageLeavesItEmpty) {
  Service svc;
  svc.open(handLaid({4}, {6, 7}));
  ASSERT_EQ(svc.post("/api/spreads/2/to-page", R"({"photoId":4,"page":"right"})").status, 200);
  album::Spread now = svc.albumNow().spreads[2];
  EXPECT_EQ(sortedIds(now), (std::vector<int64_t>{4, 6, 7}));
  for (const auto& b : now.boxes) EXPECT_EQ(pageOfBox(b, 12), "right") << b.photoId;
  EXPECT_EQ(now.layoutName, "Custom");
}

TEST(OrderWith, TheDropFindsItsPlaceInReadingOrder) {
  // Photos 1 and 2 side by side at the top of the left page, 3 below 1; 4 on the right page.
  const std::vector<album::PhotoBox> boxes = {at(1, 1, 1, 4, 4), at(2, 6, 1, 4, 4), at(3, 1, 7, 4, 4)};
  std::vector<album::PhotoBox> withRight = boxes;
  withRight.push_back(at(4, 13, 1, 4, 4));
  struct row {
    std::string name;
    const std::vector<album::PhotoBox>* on;
    double x, y;
    std::vector<int64_t> order;
  };
  // Box 1 spans 1 to 5 both ways, so its centre is at 3, 3. A drop at 2, 3.5 is level with it and
  // to the left, so 9 comes first; at 5, 3 it is past that centre but short of box 2's at 8, so 9
  // goes between. At height 0.5 the drop is 2.5 above the centre, more than a third of the box's
  // 4, so it counts as a row above. At 11, 11 it is 2 below the centre of box 3, so it comes last.
  const std::vector<row> rows = {
      {"right page of a left-only spread", &boxes, 14, 3, {9, 1, 2, 3}},
      {"level with a box, left of its centre", &boxes, 2, 3.5, {9, 1, 2, 3}},
      {"between two boxes of a row", &boxes, 5, 3, {1, 9, 2, 3}},
      {"above a box by more than a third of it", &boxes, 3, 0.5, {9, 1, 2, 3}},
      {"below everything", &boxes, 11, 11, {1, 2, 3, 9}},
      {"after the last box of the right page", &withRight, 20, 3, {1, 2, 3, 4, 9}},
  };
  for (const auto& r : rows) EXPECT_EQ(orderWith(*r.on, 9, r.x, r.y, 12), r.order) << r.name;
}

TEST(AddArranged, AFailedPreviewStillAddsThePhoto) {
  Service svc;
  auto engine = std::make_shared<smallEngine>();
  // Five photos stay under a most of 8, so only the pages switch below can make the preview fail.
  // The add must succeed all the same and give every photo a size.
  engine->most = 8;
  engine->pages = false;
  svc.s->sess.engine = engine;
  svc.open(handLaid({4, 5}, {6, 7}));
  std::lock_guard lock(svc.s->mu);
  EXPECT_TRUE(addArranged(svc.s->sess, 2, 9, 3, 3).has_value());
  const album::Spread& now = svc.s->sess.design->spreads[2];
  EXPECT_EQ(sortedIds(now), (std::vector<int64_t>{4, 5, 6, 7, 9}));
  EXPECT_TRUE(everyBoxHasASize(now));
}

TEST(AddArranged, ThePhotoGoesToThePageUnderTheDrop) {
  Service svc;
  svc.open(handLaid({4, 5}, {6, 7}));
  std::lock_guard lock(svc.s->mu);
  // The drop at 15 is past the page width of 12, so 9 belongs to the right page, and 4 must not
  // leave the left one for it.
  ASSERT_TRUE(addArranged(svc.s->sess, 2, 9, 15, 1).has_value());
  const album::Spread& now = svc.s->sess.design->spreads[2];
  EXPECT_EQ(pageOfBox(boxWith(now, 9), 12), "right");
  EXPECT_EQ(pageOfBox(boxWith(now, 4), 12), "left");
  EXPECT_EQ(now.layoutName, "Custom");
  // The cover refuses an arranged drop too, just as it refuses a plain add.
  EXPECT_FALSE(addArranged(svc.s->sess, 0, 9, 3, 3).has_value());
}

}  // namespace
}  // namespace studio
