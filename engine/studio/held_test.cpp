/*
 * Checks that covers::holdOn makes the right blocks and ornaments from the card flags and holders
 * of a spread's boxes. The first tests compare places, sizes and turns with worked numbers, then
 * the order of layers, the clearing of old held things and the tape's colour. The last two go
 * through the service and the session, where the held things must still match the boxes after an
 * edit. Several tests run holdOn again on a copy and expect no change, which shows the spread was
 * already up to date.
 */
#include "covers/held.h"

#include <gtest/gtest.h>

#include <functional>

#include "covers/tape_colour.h"
#include "ornament/ornament.h"
#include "studio/open_album_testing.h"

namespace studio {
namespace {

// Places come from sums and turns in floating point, so they are compared within this distance and
// not for equality.
constexpr double kTol = 1e-9;

// Builds a box with just the fields that holdOn's results are tested on here; the rest keep their
// defaults.
album::PhotoBox print(album::Area a, double rotate = 0, bool card = false, std::vector<album::Holder> holders = {}) {
  album::PhotoBox b;
  b.area = a;
  b.rotate = rotate;
  b.card = card;
  b.holders = std::move(holders);
  return b;
}

void expectArea(const album::Area& got, const album::Area& want, const std::string& what) {
  EXPECT_NEAR(got.x, want.x, kTol) << what;
  EXPECT_NEAR(got.y, want.y, kTol) << what;
  EXPECT_NEAR(got.width, want.width, kTol) << what;
  EXPECT_NEAR(got.height, want.height, kTol) << what;
}

TEST(Held, CardOutlineHasAWideBottomBorder) {
  covers::printOutline p = covers::printOf(print({1, 1, 4, 6}, 0, true));
  // The border is 0.28 at the top and sides, so the width is 4 + 2 * 0.28 = 4.56. The height of
  // 7.36 leaves 7.36 - 6 - 0.28 = 1.08 for the bottom.
  expectArea(p.area, {0.72, 0.72, 4.56, 7.36}, "card");
  EXPECT_NEAR(p.cx, 3, kTol);
  EXPECT_NEAR(p.cy, 4.4, kTol);  // 0.4 below the photo's centre
  // Turned a quarter, the wider bottom border pushes the centre to the left.
  covers::printOutline turned = covers::printOf(print({1, 1, 4, 6}, 90, true));
  // The photo's centre (3, 4) stays put while the card's offset from it, (0, 0.4), turns clockwise
  // into (-0.4, 0), giving (2.6, 4).
  EXPECT_NEAR(turned.cx, 2.6, kTol);
  EXPECT_NEAR(turned.cy, 4, kTol);
  covers::printOutline plain = covers::printOf(print({1, 1, 4, 6}));
  expectArea(plain.area, {1, 1, 4, 6}, "plain");
}

TEST(Held, EachHolderKindSitsOnTheEdgeAndStopsAtItsBounds) {
  // A clip takes its picture's shape: 0.36 wide on this print.
  const double clipHigh = 0.36 / ornament::Aspect("clip");
  // Makes sure the clip's picture is taller than wide, so that a mix-up of width and height would
  // show in the clip case.
  ASSERT_GT(clipHigh, 0.36);
  // The wanted areas follow from the holder's place along the edge. The tape on the print 1 wide
  // is centred at (0.5, 0) and 0.6 by 0.18, so it starts at (0.2, -0.09). The pin at 0.5 on a
  // width of 4 starts at 2 - 0.26 = 1.74, and its own angle of 30 is ignored. A corner reaches
  // 0.12 of its size past the print: 0.12 * 0.64 = 0.0768, so at the bottom right it starts at 4 -
  // 0.64 + 0.0768 = 3.4368.
  struct {
    std::string name;
    album::Area box;
    album::Holder holder;
    bool block;  // a tape block rather than an ornament
    album::Area want;
    double rotate;
  } cases[] = {
      {"tape at the lower bound", {0, 0, 1, 3}, {"tape", 0.5, false, 5, ""}, true, {0.2, -0.09, 0.6, 0.18}, 5},
      {"tape at the upper bound", {0, 0, 6, 8}, {"tape", 0, false, 0, ""}, true, {-0.85, -0.255, 1.7, 0.51}, 0},
      {"pin", {0, 0, 4, 4}, {"pin", 0.5, false, 30, ""}, false, {1.74, -0.078, 0.52, 0.52}, 0},
      {"pin at the lower bound", {0, 0, 2, 2}, {"pin", 0, false, 0, ""}, false, {-0.21, -0.063, 0.42, 0.42}, 0},
      {"clip", {0, 0, 4, 4}, {"clip", 0.25, true, -3, ""}, false, {0.82, 4 - 0.38 * clipHigh, 0.36, clipHigh}, -3},
      {"corner bottom right", {0, 0, 4, 4}, {"corner", 1, true, 0, ""}, false, {3.4368, 3.4368, 0.64, 0.64}, 180},
      {"corner top left", {0, 0, 4, 4}, {"corner", 0, false, 0, ""}, false, {-0.0768, -0.0768, 0.64, 0.64}, 0},
      {"corner top right", {0, 0, 4, 4}, {"corner", 0.75, false, 0, ""}, false, {2.4368, -0.0768, 0.64, 0.64}, 90},
      {"corner bottom left", {0, 0, 4, 4}, {"corner", 0.5, true, 0, ""}, false, {1.9232, 3.4368, 0.64, 0.64}, 270},
      {"corner at its upper bound", {0, 0, 8, 8}, {"corner", 0, false, 0, ""}, false, {-0.114, -0.114, 0.95, 0.95}, 0},
  };
  for (const auto& c : cases) {
    album::Spread s;
    s.boxes.push_back(print(c.box, 0, false, {c.holder}));
    covers::holdOn(s);
    // Tapes come out as blocks and the other kinds as ornaments, so the size of the right list is
    // asserted before its first entry is read.
    if (c.block) {
      ASSERT_EQ(s.blocks.size(), 1u) << c.name;
      expectArea(s.blocks[0].area, c.want, c.name);
      EXPECT_NEAR(s.blocks[0].rotate, c.rotate, kTol) << c.name;
      EXPECT_TRUE(s.blocks[0].over && s.blocks[0].ends && s.blocks[0].held) << c.name;
      EXPECT_EQ(s.blocks[0].opacity, 0.75) << c.name;
    } else {
      ASSERT_EQ(s.ornaments.size(), 1u) << c.name;
      EXPECT_EQ(s.ornaments[0].name, c.holder.kind) << c.name;
      expectArea(s.ornaments[0].area, c.want, c.name);
      EXPECT_NEAR(s.ornaments[0].rotate, c.rotate, kTol) << c.name;
      EXPECT_TRUE(s.ornaments[0].held) << c.name;
    }
  }
}

TEST(Held, HoldersTurnWithThePrint) {
  album::Spread s;
  // The tape sits at the middle of the top edge, (0, -1) from the centre. A quarter turn clockwise
  // makes that (1, 0), so its centre lands on (3, 1).
  s.boxes.push_back(print({0, 0, 4, 2}, 90, false, {{"tape", 0.5, false, 10, ""}, {"corner", 1, true, 0, ""}}));
  covers::holdOn(s);
  ASSERT_EQ(s.blocks.size(), 1u);
  const album::Area& t = s.blocks[0].area;
  // Half the outline's height to the right of its centre (2, 1).
  EXPECT_NEAR(t.x + t.width / 2, 3, kTol);
  EXPECT_NEAR(t.y + t.height / 2, 1, kTol);
  // The tape's own 10 degrees are added to the print's 90.
  EXPECT_NEAR(s.blocks[0].rotate, 100, kTol);
  ASSERT_EQ(s.ornaments.size(), 1u);
  // A bottom right corner is turned by 180 on a straight print, and the print adds 90.
  EXPECT_NEAR(s.ornaments[0].rotate, 270, kTol);
}

TEST(Held, CardsThenKeptBlocksThenTapesAndTwiceIsOnce) {
  album::Spread s;
  album::Block panel, oldTape;
  panel.colour = "#112233";
  oldTape.colour = "#445566";
  oldTape.held = true;
  album::Ornament flower, oldPin;
  flower.name = "flower";
  oldPin.name = "pin";
  oldPin.held = true;
  // The old held things stand before the kept ones, so leaving them in would shift the order
  // checked below.
  s.blocks = {oldTape, panel};
  s.ornaments = {oldPin, flower};
  s.boxes.push_back(print({1, 1, 4, 4}, 0, true, {{"tape", 0.5, false, 0, ""}, {"pin", 0, false, 0, ""}}));
  s.boxes.push_back(print({13, 1, 4, 4}, 0, true, {{"corner", 0, false, 0, ""}, {"staple", 0, false, 0, ""}}));
  covers::holdOn(s);
  // Two cards, the kept panel and one tape; oldTape is gone.
  ASSERT_EQ(s.blocks.size(), 4u);
  EXPECT_EQ(s.blocks[0].colour, "#FBFAF6");
  EXPECT_EQ(s.blocks[0].shadow, 0.32);
  EXPECT_EQ(s.blocks[1].colour, "#FBFAF6");
  // This card belongs to the print at x 13, so cards come in the order of the boxes.
  EXPECT_GT(s.blocks[1].area.x, 12);
  EXPECT_EQ(s.blocks[2], panel);
  EXPECT_TRUE(s.blocks[3].ends);
  // The flower is kept, followed by a pin and a corner made anew; "staple" adds none.
  ASSERT_EQ(s.ornaments.size(), 3u);
  EXPECT_EQ(s.ornaments[0], flower);
  EXPECT_EQ(s.ornaments[1].name, "pin");
  EXPECT_EQ(s.ornaments[2].name, "corner");
  // The unknown holder draws nothing and stays where it was stored.
  EXPECT_EQ(s.boxes[1].holders.size(), 2u);

  album::Spread again = s;
  covers::holdOn(again);
  EXPECT_EQ(again, s);
}

TEST(Held, ASpreadWithoutPrintsOnlyLosesHeldThings) {
  album::Spread s;
  album::Block a, b, held;
  a.colour = "#000001";
  b.colour = "#000002";
  held.held = true;
  s.blocks = {a, held, b};
  s.boxes.push_back(print({1, 1, 4, 4}));
  covers::holdOn(s);
  // The held block goes from between the two others, and these keep their order.
  EXPECT_EQ(s.blocks, (std::vector<album::Block>{a, b}));
}

TEST(Held, TapeColourStandsOutOnThePaper) {
  // With no colour given the tape takes a default. On a paper close to the tape's colour it is
  // shifted: "#D0CDC8" on "#E4E1DB" becomes "#BDB9B2". The last case takes its wanted value from
  // standsOut itself, with the same 0.75 that the tape has as opacity.
  struct {
    std::string colour, background, rightPaper, want;
  } cases[] = {
      {"", "", "", "#E2D3B2"},
      {"#D0CDC8", "#E4E1DB", "", "#BDB9B2"},
      {"", "#E2D3B2", "", covers::standsOut("#E2D3B2", "#E2D3B2", "", 0.75)},
  };
  for (const auto& c : cases) {
    album::Spread s;
    s.background = c.background;
    s.rightPaper = c.rightPaper;
    s.boxes.push_back(print({1, 1, 4, 4}, 0, false, {{"tape", 0.5, false, 0, c.colour}}));
    covers::holdOn(s);
    ASSERT_EQ(s.blocks.size(), 1u);
    EXPECT_EQ(s.blocks[0].colour, c.want) << c.colour << " on " << c.background;
  }
  // Since that case compares standsOut with its own result, this makes sure that the colour really
  // changes.
  EXPECT_NE(covers::standsOut("#E2D3B2", "#E2D3B2", "", 0.75), "#E2D3B2");
}

}  // namespace
}  // namespace studio

namespace studio {
namespace {

TEST(Held, AfterAnEditTheHeldThingsMatchTheBoxes) {
  albumtest::Service svc;
  album::Album a = albumtest::albumOf({"", "", ""});
  album::Block stale;
  // Marked held but matching no holder, so it must vanish when the spread is worked out again.
  stale.held = true;
  stale.colour = "#123456";
  a.spreads[1].blocks = {stale};
  a.spreads[1].boxes[0].card = true;
  a.spreads[1].boxes[0].holders = {{"tape", 0.5, false, 0, ""}, {"clip", 0, true, 0, ""}};
  svc.open(a);
  ASSERT_EQ(svc.post("/api/spreads/1/move", R"({"to": 2})").status, 200);
  album::Album now = svc.albumNow();
  // The spread moved from place 1 to place 2, and its held things have to go with it.
  const album::Spread& moved = now.spreads[2];
  // The card and the tape; the stale block would have made a third.
  ASSERT_EQ(moved.blocks.size(), 2u);
  EXPECT_EQ(moved.blocks[0].colour, "#FBFAF6");
  EXPECT_TRUE(moved.blocks[1].ends);
  ASSERT_EQ(moved.ornaments.size(), 1u);
  EXPECT_EQ(moved.ornaments[0].name, "clip");
  // The other spreads were not edited but are held to the same rule.
  for (const auto& s : now.spreads) {
    album::Spread again = s;
    covers::holdOn(again);
    EXPECT_EQ(again, s) << s.index;
  }
}

// The view works out held things again only on spreads that changed since the last view; after
// any change, made in any way, its answer is to the byte that of a session that never saw the
// album before, and the album holds what holdOn gives.
TEST(Held, TheViewAfterAnyChangeIsAFreshView) {
  album::Album a = albumtest::albumOf({"", "", "", ""});
  // The fourth spread gets no card or holders, so that "a new print" can turn a spread without
  // loose prints into one that has them.
  for (int k = 0; k < 3; ++k) {
    auto& b = a.spreads[static_cast<size_t>(k)].boxes[0];
    b.card = true;
    b.holders = {{"tape", 0.5, false, 4, ""}, {"pin", 0.2, true, 0, ""}};
  }
  a.spreads[1].blocks = {album::Block{}};
  a.spreads[1].blocks[0].colour = "#224466";
  struct Case {
    std::string what;
    std::function<void(session&)> change;
  };
  // Gives the live spread inside the session, so a case changes the album directly and nothing
  // tells the view which spread was touched.
  auto spread = [](session& s, size_t k) -> album::Spread& { return s.design->spreads[k]; };
  const Case cases[] = {
      {"nothing", [](session&) {}},
      {"a print moved", [&](session& s) { spread(s, 0).boxes[0].area.x += 0.5; }},
      {"a print turned", [&](session& s) { spread(s, 1).boxes[0].rotate = 7; }},
      {"a paper the tape would vanish on", [&](session& s) { spread(s, 0).background = "#E2D3B2"; }},
      {"a tape of another colour", [&](session& s) { spread(s, 2).boxes[0].holders[0].colour = "#FF0000"; }},
      {"a holder taken away", [&](session& s) { spread(s, 2).boxes[0].holders.pop_back(); }},
      {"a card no longer", [&](session& s) { spread(s, 1).boxes[0].card = false; }},
      {"a new print", [&](session& s) { spread(s, 3).boxes[0].card = true; }},
      {"the held things wiped by hand", [&](session& s) { spread(s, 0).blocks.clear(), spread(s, 0).ornaments.clear(); }},
      {"a kept block recoloured", [&](session& s) { spread(s, 1).blocks.back().colour = "#000000"; }},
      {"two spreads swapped", [&](session& s) { std::swap(spread(s, 0), spread(s, 2)); }},
      {"a spread taken out", [&](session& s) { s.design->spreads.erase(s.design->spreads.begin()); }},
      {"an undo", [&](session& s) {
         // The view between the change and the undo matters: it makes the session remember the
         // changed look, which the undo then has to replace.
         s.remember("x");
         spread(s, 1).boxes[0].area.y += 1;
         (void)s.albumView();
         s.step(true);
       }},
  };
  for (const auto& c : cases) {
    // Each case starts from the same album in its own session, and the first view fills what the
    // session remembers before the change is made.
    session s = freshSession();
    s.startAlbum(a);
    (void)s.albumView();
    c.change(s);
    // This second view may pass over spreads that look unchanged, which is where an outdated held
    // block would slip through.
    const std::string seen = s.albumView().text;
    session fresh = freshSession();
    fresh.startAlbum(*s.design);
    // The undo history is copied too, so that the two sessions differ in what they have viewed
    // before and not in their steps.
    fresh.history = s.history;
    EXPECT_EQ(seen, fresh.albumView().text) << c.what;
    // Equal texts alone could both come from an outdated album, so the spreads themselves are
    // compared with what holdOn gives.
    for (const auto& sp : s.design->spreads) {
      album::Spread again = sp;
      covers::holdOn(again);
      EXPECT_EQ(again, sp) << c.what << ", spread " << sp.index;
    }
  }
}

}  // namespace
}  // namespace studio
