/*
 * Checks the grouped cover recipes both as drawn alone and as finished by the frame, then runs two
 * checks over every neutral design. Tests using design() see centred pages with holders, so
 * vertical positions are compared relative to something else; drawnOnly() gives the recipe's raw
 * coordinates on a copy. Comparing the two shows what the frame changes. Most expected figures
 * come from a 12 × 12 page, where the front page begins at x 12 and a box belongs to it when its
 * centre does.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>

#include "covers/cover_groups.h"
#include "covers/cover_neutral_fixture.h"

namespace covers {
namespace {

using testing::neutralAlbum;
using testing::onFront;
using testing::photoIDs;

// The cast matters because std::tolower is undefined for a negative char, which bytes beyond ASCII
// may be. Folding case lets one search match names and dates set in capitals.
std::string lower(std::string_view text) {
  std::string out(text);
  for (char& ch : out) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return out;
}

TEST(NeutralGroups, ContactFillsTheGridRowByRowAndTheBackFromTheTenthPick) {
  // A 12 × 12 page: cells of 2.304 inches 0.144 apart, the grid starting at x 14.4.
  const double step = 2.304 + 0.144;
  // The counts sit around the limits: nine picks just fill the front, eleven put two on the back,
  // and fourteen leave the last one out because there are only 9 + 4 places.
  struct {
    int picks;
    std::vector<int64_t> shown;
    size_t onBack;
  } cases[] = {
      {1, {0}, 0},
      {5, {0, 1, 2, 3, 4}, 0},
      {9, {0, 1, 2, 3, 4, 5, 6, 7, 8}, 0},
      {11, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 2},
      {14, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.picks);
    neutralAlbum o;
    std::vector<int64_t> picks;
    for (int i = 0; i < c.picks; ++i) picks.push_back(i);
    ASSERT_TRUE(o.design("contact", picks));
    const album::Spread& s = o.cover();
    EXPECT_EQ(photoIDs(s), c.shown);
    const size_t back = static_cast<size_t>(
        std::count_if(s.boxes.begin(), s.boxes.end(), [](const album::PhotoBox& b) { return !onFront(b.area, 12); }));
    EXPECT_EQ(back, c.onBack);
    // Boxes follow pick order, so p % 3 is the column and p / 3 the row. Pick 5 stands in column
    // 2, row 1, at x 14.4 + 2 × 2.448 = 19.296. Heights are taken from the first box because
    // centring has moved the grid down.
    for (size_t p = 0; p < std::min<size_t>(9, s.boxes.size()); ++p) {
      const album::Area& a = s.boxes[p].area;
      EXPECT_NEAR(a.x, 14.4 + static_cast<double>(p % 3) * step, 1e-9) << p;
      EXPECT_NEAR(a.y - s.boxes[0].area.y, static_cast<double>(p / 3) * step, 1e-9) << p;
      EXPECT_NEAR(a.width, 2.304, 1e-9);
      EXPECT_EQ(a.width, a.height);
    }
  }
}

// Covers the recipes that place a fixed number of prints, whatever the number of picks. Contact is
// not in the table, since it leaves places empty when picks run out.
TEST(NeutralGroups, OnePickIsRepeatedOnEveryPrint) {
  struct {
    std::string_view id;
    size_t prints;
  } cases[] = {{"fanned", 4}, {"polaroid", 3}, {"arches", 3}, {"window", 2}, {"circle", 2},
               {"blurframe", 2}, {"scrapbook", 2}, {"poststamp", 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    neutralAlbum o;
    ASSERT_TRUE(o.design(c.id, {6}));
    EXPECT_EQ(photoIDs(o.cover()), std::vector<int64_t>(c.prints, 6));
  }
}

TEST(NeutralGroups, PolaroidCaptionsOnlyWhatItHas) {
  // Without a date the front card keeps its title and the first back card loses its only line; the
  // second back card has no line in either case.
  struct {
    std::string date;
    size_t front, firstBack, secondBack;
  } cases[] = {{"14 June 2025", 2, 1, 0}, {"", 1, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.date);
    neutralAlbum o;
    ASSERT_TRUE(o.design("polaroid", {0, 1, 2}, "Anna & Ben", c.date));
    const album::Spread& s = o.cover();
    ASSERT_EQ(s.boxes.size(), 3u);
    size_t front = 0, firstBack = 0, secondBack = 0;
    for (const album::TextBox& t : s.texts) {
      const double cx = t.area.x + t.area.width / 2;
      // The text's centre tells which card it belongs to. The cards are centred at x 3.36, 8.64
      // and 18, so 6 and 12 separate them, and the small shift from turning the words does not
      // matter.
      if (cx >= 12) {
        ++front;
        EXPECT_EQ(t.rotate, -3);
      } else if (cx < 6) {
        ++firstBack;
        EXPECT_EQ(t.rotate, -5);
      } else {
        ++secondBack;
      }
      EXPECT_EQ(t.font, "Nothing You Could Do");
    }
    EXPECT_EQ(front, c.front);
    EXPECT_EQ(firstBack, c.firstBack);
    EXPECT_EQ(secondBack, c.secondBack);
    // The front card is drawn first and the title is its first line, so it heads the list of
    // texts.
    EXPECT_EQ(flatWords(s.texts.front().text), "Anna & Ben");
    // Every print is a taped card turned its own way, the tape turned back against it.
    const double turns[] = {-3, -5, 4};
    for (size_t i = 0; i < 3; ++i) {
      const album::PhotoBox& b = s.boxes[i];
      EXPECT_TRUE(b.card);
      EXPECT_EQ(b.rotate, turns[i]);
      ASSERT_EQ(b.holders.size(), 1u);
      EXPECT_EQ(b.holders[0].kind, "tape");
      EXPECT_EQ(b.holders[0].at, 0.5);
      EXPECT_NEAR(b.holders[0].turn, -0.6 * turns[i], 1e-12);
    }
    // holdOn drew a card under each print and a tape over it.
    EXPECT_EQ(std::count_if(s.blocks.begin(), s.blocks.end(), [](const album::Block& b) { return b.held; }) +
                  std::count_if(s.ornaments.begin(), s.ornaments.end(),
                                [](const album::Ornament& x) { return x.held; }),
              6);
  }
}

TEST(NeutralGroups, WindowOnASquarePageAsDrawn) {
  neutralAlbum o;
  // The recipe is drawn alone here, because centring would move the heights that are checked as
  // absolute figures.
  const album::Spread s = o.drawnOnly(neutral::window);
  ASSERT_EQ(s.boxes.size(), 2u);
  EXPECT_EQ(s.boxes[0].area, (album::Area{15, 1.44, 6, 6}));
  ASSERT_TRUE(s.boxes[0].frame.has_value());
  EXPECT_EQ(s.boxes[0].frame->border, 0.05);
  // The outline: four rules 0.025 thick, 0.42 outside the photo, one part for each page.
  ASSERT_EQ(s.blocks.size(), 8u);
  // In the order outline draws them: top, bottom, left, right. The photo spans x 15 to 21 and y
  // 1.44 to 7.44, and 0.42 outside that gives edges at 14.58, 21.42, 1.02 and 7.86.
  const album::Area front[] = {{14.58, 1.02, 6.84, 0.025},
                               {14.58, 7.86 - 0.025, 6.84, 0.025},
                               {14.58, 1.02, 0.025, 6.84},
                               {21.42 - 0.025, 1.02, 0.025, 6.84}};
  for (size_t i = 0; i < 4; ++i) {
    const album::Area& a = s.blocks[i].area;
    EXPECT_NEAR(a.x, front[i].x, 1e-9) << i;
    EXPECT_NEAR(a.y, front[i].y, 1e-9) << i;
    EXPECT_NEAR(a.width, front[i].width, 1e-9) << i;
    EXPECT_NEAR(a.height, front[i].height, 1e-9) << i;
    EXPECT_EQ(s.blocks[i].part, 1);
    EXPECT_EQ(s.blocks[i].opacity, 0.5);
    EXPECT_EQ(s.blocks[i + 4].part, 2);
  }
  // The back's square photo, 0.36 outside it.
  const album::Area& back = s.boxes[1].area;
  EXPECT_NEAR(back.x, 4.2, 1e-9);
  EXPECT_NEAR(back.y, 3.6, 1e-9);
  EXPECT_NEAR(back.width, 3.6, 1e-9);
  EXPECT_NEAR(back.height, 3.6, 1e-9);
  EXPECT_NEAR(s.blocks[4].area.x, 4.2 - 0.36, 1e-9);
  EXPECT_NEAR(s.blocks[4].area.y, 3.6 - 0.36, 1e-9);
}

TEST(NeutralGroups, ScrapbookSetsTheNotebookBesideALandscapePhotoAndBelowAnUprightOne) {
  struct {
    double W, H;
    bool beside;
  } cases[] = {{15, 10, true}, {12, 12, false}, {10, 12, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.W);
    neutralAlbum o(c.W, c.H);
    ASSERT_TRUE(o.design("scrapbook"));
    const album::Spread& s = o.cover();
    const auto book = std::find_if(s.ornaments.begin(), s.ornaments.end(),
                                   [](const album::Ornament& x) { return x.name == "notebook"; });
    ASSERT_NE(book, s.ornaments.end());
    EXPECT_EQ(book->rotate, 3);
    const album::Area& photo = s.boxes[0].area;
    if (c.beside) {
      EXPECT_GT(book->area.x, photo.x + photo.width);
    } else {
      EXPECT_GT(book->area.y, photo.y + photo.height);
      // Exact to 1e-9 even after centring, which changes heights only. On the 12 inch page the
      // edge is at 23.04.
      EXPECT_NEAR(book->area.x + book->area.width, 2 * c.W - 0.08 * c.W, 1e-9);  // against the outer edge
    }
    // Both photos are held by four corners; the title and the date are written on the notebook.
    for (const album::PhotoBox& b : s.boxes) EXPECT_EQ(b.holders.size(), 4u);
    // Two texts for the whole spread also means that the back photo has no caption.
    ASSERT_EQ(s.texts.size(), 2u);
    for (const album::TextBox& t : s.texts) {
      const double cx = t.area.x + t.area.width / 2;
      EXPECT_GT(cx, book->area.x);
      EXPECT_LT(cx, book->area.x + book->area.width);
      EXPECT_EQ(t.rotate, 3);
    }
  }
  // With no date the title is the only text left, so no empty line is written on the notebook.
  neutralAlbum undated;
  ASSERT_TRUE(undated.design("scrapbook", {0, 1}, "Anna & Ben", ""));
  EXPECT_EQ(undated.cover().texts.size(), 1u);
}

TEST(NeutralGroups, TheBlurframeVeilFillsTheSpreadAndStaysWhereItIs) {
  // The first photo's aspect of 0.5 lies below the recipe's range, so it tests the 0.8 floor as
  // well as the veil.
  neutralAlbum o(12, 12, 4, {0.5, 1.5, 1.5, 1.5});
  ASSERT_TRUE(o.design("blurframe", {0, 1}));
  const album::Spread& s = o.cover();
  ASSERT_TRUE(s.backdrop.has_value());
  EXPECT_EQ(s.backdrop->photoId, 0);
  EXPECT_EQ(s.backdrop->page, "spread");
  EXPECT_EQ(s.backdrop->blur, 0.75);
  EXPECT_FALSE(s.texture.has_value());
  // The veil is the only block: the white frames belong to the photo boxes. It starts one bleed
  // outside the pages and is 2 × 12 + 2 × 0.125 = 24.25 wide.
  ASSERT_EQ(s.blocks.size(), 1u);
  EXPECT_EQ(s.blocks[0].area, (album::Area{-0.125, -0.125, 24.25, 12.25}));
  EXPECT_EQ(s.blocks[0].opacity, 0.45);
  EXPECT_FALSE(s.blocks[0].over);
  // The front photo is held at aspect 0.8: 5.376 wide, 6.72 high; without the veil counting, the
  // group of photo and words is centred down the page.
  const album::Area& photo = s.boxes[0].area;
  EXPECT_NEAR(photo.width, 0.56 * 12 * 0.8, 1e-9);
  EXPECT_NEAR(photo.height, 0.56 * 12, 1e-9);
  // The group runs from the photo's top to the foot of the lowest front text, and its middle must
  // be 6, half the page height. The veil is itself centred on 6, so counting it as part of the
  // group would have left nothing to move.
  double bottom = 0;
  for (const album::TextBox& t : s.texts) {
    if (onFront(t.area, 12)) bottom = std::max(bottom, t.area.y + t.area.height);
  }
  EXPECT_NEAR((photo.y + bottom) / 2, 6, 1e-9);
}

TEST(NeutralGroups, BlurframeOffersNoBackdropForAPickOutsideThePhotos) {
  neutralAlbum o(12, 12, 4);
  // A backdrop is set beforehand so that the test also proves an old one is cleared, not merely
  // that none is added. Pick 9 lies outside the ids 0 to 3, yet both prints are still placed.
  o.cover().backdrop = album::Backdrop{};
  ASSERT_TRUE(o.design("blurframe", {9}));
  EXPECT_FALSE(o.cover().backdrop.has_value());
  EXPECT_EQ(o.cover().boxes.size(), 2u);
}

TEST(NeutralGroups, CentringMovesEachPageGroupWholeAndNothingElse) {
  struct {
    std::string_view id;
    coverDraw draw;
  } cases[] = {{"window", neutral::window},       {"polaroid", neutral::polaroid},   {"circle", neutral::circle},
               {"blurframe", neutral::blurframe}, {"arches", neutral::arches},       {"contact", neutral::contact},
               {"fanned", neutral::fanned},       {"scrapbook", neutral::scrapbook}, {"poststamp", neutral::poststamp}};
  // With a height of 11 the shapes are 1.09, 1.36 and 0.77. They reach both scrapbook layouts and
  // go past both ends of the 0.8 to 1.25 range used by window.
  for (const double W : {12.0, 15.0, 8.5}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.id) + " " + std::to_string(W));
      neutralAlbum o(W, 11);
      // Drawn on a copy, so design() still starts from the untouched cover. Both use the same
      // default picks, names and date, which lets items be paired by index.
      const album::Spread drawn = o.drawnOnly(c.draw);
      ASSERT_TRUE(o.design(c.id));
      const album::Spread& s = o.cover();
      std::vector<std::pair<album::Area, album::Area>> pairs;  // as drawn, as centred
      ASSERT_EQ(s.boxes.size(), drawn.boxes.size());
      for (size_t i = 0; i < s.boxes.size(); ++i) pairs.emplace_back(drawn.boxes[i].area, s.boxes[i].area);
      ASSERT_EQ(s.texts.size(), drawn.texts.size());
      for (size_t i = 0; i < s.texts.size(); ++i) pairs.emplace_back(drawn.texts[i].area, s.texts[i].area);
      std::vector<album::Block> blocks;
      // Held blocks are the cards and tapes the frame adds, which the bare drawing lacks; they
      // must go before pairing or the indexes would shift.
      for (const album::Block& b : s.blocks) {
        if (!b.held) blocks.push_back(b);
      }
      ASSERT_EQ(blocks.size(), drawn.blocks.size());
      for (size_t i = 0; i < blocks.size(); ++i) pairs.emplace_back(drawn.blocks[i].area, blocks[i].area);
      std::vector<album::Ornament> ornaments;
      for (const album::Ornament& x : s.ornaments) {
        if (!x.held) ornaments.push_back(x);
      }
      ASSERT_EQ(ornaments.size(), drawn.ornaments.size());
      for (size_t i = 0; i < ornaments.size(); ++i) pairs.emplace_back(drawn.ornaments[i].area, ornaments[i].area);
      // One move down for each page; the veil that fills both pages stays.
      double move[2] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::quiet_NaN()};
      for (const auto& [before, after] : pairs) {
        EXPECT_EQ(before.x, after.x);
        EXPECT_EQ(before.width, after.width);
        EXPECT_EQ(before.height, after.height);
        // Only something covering nearly a whole page in both directions is exempt, which is how
        // the veil is told from a group.
        if (before.width >= 0.9 * W && before.height >= 0.9 * 11) {
          EXPECT_EQ(before.y, after.y);
          continue;
        }
        // The first item on a page sets that page's move and the others must match it. NaN marks a
        // page where nothing has been met yet.
        double& m = move[onFront(before, W) ? 1 : 0];
        if (std::isnan(m)) m = after.y - before.y;
        EXPECT_NEAR(after.y - before.y, m, 1e-9);
      }
      // A comparison with NaN fails, so these lines also require that both pages held something to
      // centre. Zero is allowed for a group that is already in place.
      EXPECT_GE(move[0], 0);
      EXPECT_GE(move[1], 0);
    }
  }
}

// ---- every neutral design ----

TEST(NeutralCovers, WithoutADateNoDateIsWrittenButTheNamesAre) {
  for (const coverDesign& d : neutralDesigns()) {
    SCOPED_TRACE(d.id);
    for (const bool dated : {true, false}) {
      neutralAlbum o;
      ASSERT_TRUE(o.design(d.id, {0, 1, 2, 3}, "Anna & Ben", dated ? "14 June 2025" : ""));
      int dates = 0, names = 0;
      for (const album::TextBox& t : o.cover().texts) {
        const std::string text = lower(t.text);
        if (text.find("june") != std::string::npos) ++dates;
        // A text beginning with "a" counts too, so a design need not write the full names. The
        // date begins with a digit and cannot be taken for a name.
        if (text.find("anna") != std::string::npos || text.find('a') == 0) ++names;
      }
      EXPECT_EQ(dates > 0, dated);
      EXPECT_GT(names, 0);
    }
  }
}

TEST(NeutralCovers, APhotoWithoutAUsableAspectIsShownUncroppedAndNoNumberIsLost) {
  // Zero and -1 are finite but not positive; NaN and infinity are not finite. Any of them used in
  // a division or a size could spread through the layout.
  const double unusable[] = {0, -1, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()};
  for (const double aspect : unusable) {
    for (const coverDesign& d : neutralDesigns()) {
      SCOPED_TRACE(std::string(d.id) + " " + std::to_string(aspect));
      // All four photos get the bad aspect, so no pick used by a design can hide the case behind a
      // usable one.
      neutralAlbum o(12, 10, 4, {aspect, aspect, aspect, aspect});
      ASSERT_TRUE(o.design(d.id));
      const album::Spread& s = o.cover();
      for (const album::PhotoBox& b : s.boxes) {
        EXPECT_EQ(b.crop, 0);
        for (double v : {b.area.x, b.area.y, b.area.width, b.area.height, b.focusX, b.focusY, b.shape, b.rotate}) {
          EXPECT_TRUE(std::isfinite(v));
        }
      }
      for (const album::Block& b : s.blocks) {
        for (double v : {b.area.x, b.area.y, b.area.width, b.area.height}) EXPECT_TRUE(std::isfinite(v));
      }
      for (const album::TextBox& t : s.texts) {
        for (double v : {t.area.x, t.area.y, t.area.width, t.area.height, t.size}) EXPECT_TRUE(std::isfinite(v));
      }
      // Not every design sets a backdrop, so its focus is checked only where there is one.
      if (s.backdrop) {
        EXPECT_TRUE(std::isfinite(s.backdrop->focusX) && std::isfinite(s.backdrop->focusY));
      }
    }
  }
}

}  // namespace
}  // namespace covers
