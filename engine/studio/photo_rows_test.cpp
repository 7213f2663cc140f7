#include "studio/edit/photo_rows.h"

#include <gtest/gtest.h>

#include "studio/box_edits_testing.h"

namespace studio {
namespace {

using namespace albumtest;
using namespace boxtest;

album::PhotoBox boxAt(int64_t photo, double x, double y, double w, double h) {
  album::PhotoBox b = boxOf(photo, x);
  b.area = {x, y, w, h};
  return b;
}

TEST(BandsOf, OverlapsOfAHundredthOrLessStandApartAndEqualStartsKeepTheirOrder) {
  const std::vector<album::PhotoBox> boxes = {
      boxAt(0, 1, 7.5, 3, 2.5),   // C
      boxAt(1, 1, 1, 3, 3),       // A: 1 to 4
      boxAt(2, 5, 3.995, 3, 2),   // overlaps A by 0.005: a row of its own
      boxAt(3, 9, 3.995, 3, 1),   // same start as 2: after it, in its row
      boxAt(4, 9, 5.98, 3, 1),    // overlaps that row by 0.015: joins it
  };
  const auto bands = bandsOf(boxes, {0, 1, 2, 3, 4}, false);
  ASSERT_EQ(bands.size(), 3u);
  EXPECT_EQ(bands[0].boxes, (std::vector<size_t>{1}));
  EXPECT_EQ(bands[1].boxes, (std::vector<size_t>{2, 3, 4}));
  EXPECT_DOUBLE_EQ(bands[1].from, 3.995);
  EXPECT_DOUBLE_EQ(bands[1].to, 6.98);
  EXPECT_EQ(bands[2].boxes, (std::vector<size_t>{0}));
  // Across the page the same boxes make columns.
  EXPECT_EQ(bandsOf(boxes, {0, 1, 2, 3, 4}, true).size(), 3u);
}

// Spread 1: on the left page three full-width rows A (photo 1, y 1–4), B (photo 2, 4.25–6) and
// C (photo 3, 6.5–9); on the right page photo 4. Spread 2: one tall photo 5 in a column beside
// photo 6 over photo 7. Spread 3: two rows and photo 12 across the fold. Spread 0 is the cover.
album::Album rows() {
  album::Album a = editAlbum({"cover", "", "", ""});
  a.spreads[1].boxes = {boxAt(1, 0.5, 1, 11, 3), boxAt(2, 0.5, 4.25, 11, 1.75), boxAt(3, 0.5, 6.5, 11, 2.5),
                        boxAt(4, 13, 1, 10, 8)};
  a.spreads[1].layoutName = "Rows";
  a.spreads[2].boxes = {boxAt(5, 0.5, 1, 5, 8), boxAt(6, 6, 1, 5.5, 3.5), boxAt(7, 6, 5, 5.5, 4)};
  a.spreads[3].boxes = {boxAt(10, 0.5, 1, 11, 3), boxAt(11, 0.5, 5, 11, 3), boxAt(12, 11, 8.5, 2, 1)};
  return a;
}

TEST(MoveRow, ARowDraggedDownTakesTheTargetsPlaceAndTheGapsStay) {
  Service svc;
  svc.open(rows());
  Response res = svc.post("/api/spreads/1/move-row", R"({"photoId":1,"ontoId":3})");
  ASSERT_EQ(res.status, 200) << res.body;
  const album::Spread s = svc.albumNow().spreads[1];
  const std::vector<album::Area> want = {{0.5, 6, 11, 3}, {0.5, 1, 11, 1.75}, {0.5, 3, 11, 2.5}, {13, 1, 10, 8}};
  ASSERT_EQ(s.boxes.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) expectArea(s.boxes[i].area, want[i]);
  EXPECT_EQ(s.layoutName, "Custom");
  EXPECT_EQ(svc.labels().size(), 1u);
}

TEST(MoveRow, APhotoAloneInItsColumnMovesTheColumn) {
  Service svc;
  svc.open(rows());
  Response res = svc.post("/api/spreads/2/move-row", R"({"photoId":5,"ontoId":7})");
  ASSERT_EQ(res.status, 200) << res.body;
  const album::Spread s = svc.albumNow().spreads[2];
  expectArea(s.boxes[0].area, {6.5, 1, 5, 8});
  expectArea(s.boxes[1].area, {0.5, 1, 5.5, 3.5});
  expectArea(s.boxes[2].area, {0.5, 5, 5.5, 4});
}

TEST(MoveRow, RowsThatCannotMoveAnswer409AndStoreNothing) {
  struct row {
    int64_t spread, photo, onto;
    const char* why;
  };
  const std::vector<row> cases = {
      {1, 1, 4, "the target is on the other page"},
      {1, 4, 1, "the dragged photo is on the other page"},
      {1, 1, 1, "the same box"},
      {1, 1, 9, "the target is not on the spread"},
      {0, 0, 10, "the cover"},
      {2, 6, 5, "a photo sharing its column with another, in a single row"},
      {3, 10, 11, "a box crosses the fold"},
  };
  Service svc;
  album::Album a = rows();
  a.spreads[0].boxes.push_back(boxAt(9, 1, 6, 4, 3));
  svc.open(a);
  const std::string before = spreadsNow(svc.albumNow());
  for (const auto& c : cases) {
    Response res = svc.post("/api/spreads/" + std::to_string(c.spread) + "/move-row",
                            "{\"photoId\":" + std::to_string(c.photo) + ",\"ontoId\":" + std::to_string(c.onto) + "}");
    EXPECT_EQ(res.status, 409) << c.why;
    EXPECT_EQ(res.body, "{\"error\":\"those photos aren't in rows that can move\"}\n") << c.why;
  }
  EXPECT_EQ(spreadsNow(svc.albumNow()), before);
  EXPECT_TRUE(svc.labels().empty());
}

TEST(MoveRow, WithoutTheDryRunTheRefusalIsAPlainError) {
  Service svc;
  svc.open(rows());
  std::lock_guard lock(svc.s->mu);
  auto st = moveRow(svc.s->sess, 1, 1, 4);
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().message(), "those photos aren't in rows that can move");
}

}  // namespace
}  // namespace studio
