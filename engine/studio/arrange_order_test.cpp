/*
 * Drives the arrange route from request to answer: each route test opens a hand-laid album in a
 * Service, posts an order of photo ids, and reads back the boxes or the error. Previews are judged
 * by the boxes in the answer, applied orders by the album and its history labels afterwards. Tests
 * that need their own engine or ordered designs put them into the session before the album is
 * opened.
 */
#include <gtest/gtest.h>

#include "studio/edit/joining.h"
#include "studio/joining_testing.h"

namespace studio {
namespace {

using namespace jointest;

// The two lists given to handLaid are the left and right photos of spread 2, so orders posted here
// are judged against them.
const std::string kArrange = "/api/spreads/2/arrange";

// Fills in only the photo id and area of each box, leaving other fields at their defaults. Boxes
// keep the answer's order, which the title grid test relies on.
std::vector<album::PhotoBox> boxesIn(const Response& r) {
  std::vector<album::PhotoBox> out;
  core::json::Value v = bodyOf(r);
  for (const auto& b : v["boxes"]) {
    album::PhotoBox box;
    box.photoId = b["photoId"].get<int64_t>();
    box.area = {b["area"]["x"].get<double>(), b["area"]["y"].get<double>(), b["area"]["width"].get<double>(),
                b["area"]["height"].get<double>()};
    out.push_back(box);
  }
  return out;
}

TEST(SameSet, CountsEveryNumber) {
  EXPECT_TRUE(sameSet({3, 1, 2}, {1, 2, 3}));
  // Same length and same distinct numbers, yet 1 and 2 occur a different number of times, so
  // comparing lengths and membership alone would pass wrongly.
  EXPECT_FALSE(sameSet({1, 1, 2}, {1, 2, 2}));
  EXPECT_FALSE(sameSet({1, 2}, {1, 2, 3}));
  std::vector<int64_t> a{3, 1}, b{1, 3};
  EXPECT_TRUE(sameSet(a, b));
  // The caller's order must survive the comparison, because that order is the arrangement being
  // asked for.
  EXPECT_EQ(a, (std::vector<int64_t>{3, 1}));
}

TEST(ArrangeRoute, OrdersThatAreNotTheSpreadsPhotos) {
  Service svc;
  svc.open(handLaid({4, 5}, {6, 7}));
  // One photo doubled with 7 left out, one missing, and one stranger in place of 7. The first and
  // last have the right length, so a count alone would let them through.
  for (std::string order : {"[4,4,5,6]", "[4,5,6]", "[4,5,6,9]"}) {
    for (std::string preview : {"true", "false"}) {
      auto res = svc.post(kArrange, R"({"order":)" + order + R"(,"preview":)" + preview + "}");
      EXPECT_EQ(res.status, 400) << order;
      EXPECT_EQ(errorOf(res), "those aren't the photos on this spread") << order;
    }
  }
}

TEST(ArrangeRoute, APreviewChangesNothingAndStoresNoStep) {
  Service svc;
  svc.open(handLaid({4, 5}, {6, 7}));
  const std::string before = settledSpreads(svc);
  const std::string history = svc.history().dump();
  auto res = svc.post(kArrange, R"({"order":[7,6,5,4],"preview":true})");
  ASSERT_EQ(res.status, 200);
  EXPECT_EQ(boxesIn(res).size(), 4u);
  EXPECT_EQ(bodyOf(res).size(), 1u) << "only the boxes";
  EXPECT_EQ(spreadsJSON(svc.albumNow()), before);
  EXPECT_EQ(svc.history().dump(), history);
}

TEST(ArrangeRoute, APhotoDraggedToTheOtherPage) {
  Service svc;
  svc.open(handLaid({4, 5, 6}, {}));
  auto res = svc.post(kArrange, R"({"order":[4,5,6],"moved":6,"page":"right","preview":true})");
  ASSERT_EQ(res.status, 200);
  std::vector<int64_t> left, right;
  // The order is unchanged, so only "moved" and "page" can bring photo 6 to the right page.
  for (const auto& b : boxesIn(res)) (pageOfBox(b, 12) == "left" ? left : right).push_back(b.photoId);
  EXPECT_EQ(left, (std::vector<int64_t>{4, 5}));
  EXPECT_EQ(right, (std::vector<int64_t>{6}));
}

TEST(ArrangeRoute, APageWithoutAnyLayoutRefusesTheDrop) {
  Service svc;
  auto engine = std::make_shared<smallEngine>();
  // With pages off, the same request that succeeds in the test above has to be refused.
  engine->pages = false;
  svc.s->sess.engine = engine;
  svc.open(handLaid({4, 5, 6}, {}));
  auto res = svc.post(kArrange, R"({"order":[4,5,6],"moved":6,"page":"right","preview":true})");
  EXPECT_EQ(res.status, 400);
  EXPECT_EQ(errorOf(res), "those photos don't fit on those pages");
}

TEST(ArrangeRoute, AnOpeningPageIgnoresThePage) {
  Service svc;
  svc.open(handLaid({4}, {}));
  auto res = svc.post("/api/spreads/3/arrange", R"({"order":[3],"moved":3,"page":"left","preview":true})");
  ASSERT_EQ(res.status, 200);
  auto boxes = boxesIn(res);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(pageOfBox(boxes[0], 12), "right");
}

TEST(ArrangeRoute, TheCoverIsPreviewedButNotArranged) {
  Service svc;
  svc.open(handLaid({4}, {}));
  // The closing brace is left off so that one text serves both the preview and the applied
  // request.
  const std::string body = R"({"order":[2,1,0])";
  EXPECT_EQ(svc.post("/api/spreads/0/arrange", body + R"(,"preview":true})").status, 200);
  const std::string before = settledSpreads(svc);
  auto res = svc.post("/api/spreads/0/arrange", body + "}");
  EXPECT_EQ(res.status, 400);
  EXPECT_EQ(errorOf(res), kCoverDecides);
  EXPECT_EQ(spreadsJSON(svc.albumNow()), before);
}

TEST(ArrangeRoute, AnAppliedArrangementKeepsLooksButNotLinks) {
  Service svc;
  album::Album a = handLaid({4, 5}, {6, 7});
  auto& b = a.spreads[2].boxes;
  b[0].zoom = 1.4;
  b[0].tone = "sepia";
  b[0].brightness = 0.2;
  b[0].link = 3;
  b[1].link = 3;
  svc.open(a);
  // Photos 4 and 5 trade places, so the looks set on photo 4's box must follow the photo id and
  // not the position.
  ASSERT_EQ(svc.post(kArrange, R"({"order":[5,4,6,7]})").status, 200);
  album::Spread now = svc.albumNow().spreads[2];
  EXPECT_EQ(sortedIds(now), (std::vector<int64_t>{4, 5, 6, 7}));
  EXPECT_EQ(boxWith(now, 4).zoom, 1.4);
  EXPECT_EQ(boxWith(now, 4).tone, "sepia");
  EXPECT_EQ(boxWith(now, 4).brightness, 0.2);
  EXPECT_EQ(boxWith(now, 4).link, 0);
  EXPECT_EQ(now.layoutName, "Custom");
  EXPECT_EQ(svc.labels().back(), "Arranged spread 2 again");
}

// Lays a title grid as one row of equal boxes in the order given.
struct rowGrids : orderedDesigns {
  std::optional<std::vector<album::PhotoBox>> titleGridOf(const album::Spec&, const std::vector<photo::Photo>&,
                                                          std::string_view design, const std::vector<int64_t>& order,
                                                          const titleWords&) const override {
    if (design != "titlegrid-two") return std::nullopt;
    std::vector<album::PhotoBox> out;
    // Boxes start at x 1, 6 and 11, so a box's x tells its place in the order.
    for (size_t k = 0; k < order.size(); ++k) out.push_back(at(order[k], 1 + 5.0 * static_cast<double>(k), 1, 4, 4));
    return out;
  }
};

TEST(ArrangeRoute, ATitleGridKeepsItsGridInTheNewOrder) {
  Service svc;
  svc.s->sess.ordered = std::make_shared<rowGrids>();
  album::Album a = handLaid({4, 5}, {6});
  a.spreads[2].design = "titlegrid-two";
  svc.open(a);
  auto res = svc.post(kArrange, R"({"order":[6,4,5],"preview":true})");
  ASSERT_EQ(res.status, 200);
  auto boxes = boxesIn(res);
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[0].photoId, 6);
  EXPECT_EQ(boxes[2].area.x, 11);
}

}  // namespace
}  // namespace studio
