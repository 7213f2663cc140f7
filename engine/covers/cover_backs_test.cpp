/*
 * Draws the backs of the classic covers over a front that each test lays by hand, then reads the
 * spread back to check what was put there. Most tests go through one path: a backCover sets up the
 * sheet, its back method runs designCoverBack, and the words, texts or photo ids of the left page
 * are compared with a list. The reordering of picks and the emptying of the back are also tested
 * alone, on plain data. A sheet's paper, backdrop, texture and occasion have to be set before the
 * back is drawn, because the drawing reads them. Failures are checked for their message and for
 * what they leave on the sheet.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "covers/cover_classic.h"
#include "covers/cover_designs.h"
#include "covers/cover_testing.h"
#include "covers/occasion.h"

namespace covers {
namespace {

using testing::designedCover;
using testing::em;

// Y is fixed and the height equals the width, so faces from here differ in size by w alone. The
// last two flags make a face that must not count: one that was not read, or one marked as no face.
photo::Face face(double x, double w, bool read = true, bool notFace = false) {
  photo::Face f;
  f.X = x;
  f.Y = 0.3;
  f.W = w;
  f.H = w;
  f.Read = read;
  f.NotFace = notFace;
  return f;
}

// A cover of 12 × 10 inch pages whose front the test lays itself; the back is drawn alone.
struct backCover : designedCover {
  std::vector<std::string> backWords() { return words(false); }
  // Works on spread 0 and hands over shootOccasion as it stands at the call, so a test that wants
  // another occasion sets that field first. The default picks name five photos in order, which
  // lets a test read a photo id as a position in the list.
  core::Status back(std::string_view look, std::string_view names = "Bird & Bee",
                    std::string_view date = "14 June 2025", std::vector<int64_t> picks = {0, 1, 2, 3, 4}) {
    return designCoverBack(*book, 0, look, picks, names, date, shootOccasion, em());
  }
};

// The first pick keeps its place and the rest are sorted by their widest countable face, widest
// first, with ties left in the given order. Here photo 2 has 0.3, photo 3 has 0.25 as the wider of
// two, and photos 1 and 4 count as zero, so {0, 1, 2, 4, 3} becomes {0, 2, 3, 1, 4}.
TEST(CoverBacks, CloseUpsComeFirstAfterTheFirstPick) {
  std::vector<photo::Photo> photos(5);
  photos[2].Faces = {face(0.1, 0.3)};
  photos[3].Faces = {face(0.1, 0.2), face(0.5, 0.25)};
  photos[4].Faces = {face(0.1, 0.5, false), face(0.2, 0.6, true, true)};  // unread, and no face
  photos[0].Faces = {face(0.1, 0.9)};
  const std::vector<int64_t> picks = {0, 1, 2, 4, 3};
  EXPECT_EQ(closeUpsFirst(photos, picks), (std::vector<int64_t>{0, 2, 3, 1, 4}));
  EXPECT_EQ(picks, (std::vector<int64_t>{0, 1, 2, 4, 3})) << "the given list stays as it was";
  // Photo 0 has a face 0.9 wide and photo 1 has none, yet 1 stays in front: the first pick is
  // never sorted.
  EXPECT_EQ(closeUpsFirst(photos, {1, 0}), (std::vector<int64_t>{1, 0}));

  // p2 with the widest face, p1 with none: the back's pick 1 is p2.
  backCover c;
  // The reordering turns picks {0, 1, 2} into {0, 2, 1}, so a back that asks for the second pick
  // shows photo 2.
  c.book->photos[2].Faces = {face(0.2, 0.4)};
  ASSERT_TRUE(c.back("names", "Bird & Bee", "14 June 2025", {0, 1, 2}));
  EXPECT_EQ(c.photoIds(), (std::vector<int64_t>{2}));
}

// The fold lies at x = 12, and whatever ends left of it belongs to the back. Boxes, blocks and
// ornaments there go, but a text goes only if its role is "design", so words with any other role
// outlive a change of cover.
TEST(CoverBacks, ClearingTheBackKeepsTheUsersWordsAndWhatCrossesTheFold) {
  const double W = 12;
  album::Spread s;
  auto box = [](double x, double w) {
    album::PhotoBox b;
    b.area = {x, 1, w, 2};
    return b;
  };
  auto text = [](std::string role, double x) {
    album::TextBox t;
    t.role = std::move(role);
    // The text carries its own x, so the list of kept words tells which boxes survived: "t3" is
    // the one at 3 inches.
    t.text = "t" + std::to_string(static_cast<int>(x));
    t.area = {x, 1, 2, 1};
    return t;
  };
  auto block = [](double x, double w) {
    album::Block k;
    k.area = {x, 0, w, 1};
    return k;
  };
  s.boxes = {box(1, 4), box(11, 2), box(14, 4)};  // back; centred on the fold; front
  s.texts = {text("design", 2), text("", 3), text("name", 4), text("design", 15)};
  // The right edges are 12.005, 12.1, 24.1 and 15. Only the first is within 0.01 inch of the fold
  // and counts as lying on the back; the second and third cross it and stay.
  s.blocks = {block(-0.1, 12.105), block(-0.1, 12.2), block(-0.1, 24.2), block(13, 2)};
  album::Ornament o;
  o.area = {2, 2, 1, 1};
  s.ornaments = {o};
  clearBack(s, W);
  ASSERT_EQ(s.boxes.size(), 2u);
  EXPECT_EQ(s.boxes[0].area.x, 11);
  EXPECT_EQ(s.boxes[1].area.x, 14);
  std::vector<std::string> kept;
  for (const album::TextBox& t : s.texts) kept.push_back(t.text);
  EXPECT_EQ(kept, (std::vector<std::string>{"t3", "t4", "t15"}));
  ASSERT_EQ(s.blocks.size(), 3u) << "a block ending within 0.01 inch past the fold goes";
  EXPECT_DOUBLE_EQ(s.blocks[0].area.width, 12.2);
  EXPECT_DOUBLE_EQ(s.blocks[1].area.width, 24.2);
  EXPECT_TRUE(s.ornaments.empty());
}

// The paper of the right page is set before the back is drawn, and the back's background must come
// out the same. The look "dark" is the one exception and gets white whatever the front has.
TEST(CoverBacks, TheBackTakesTheFrontsPaperButDarkStaysWhite) {
  for (std::string_view look : classicLooks()) {
    SCOPED_TRACE(look);
    backCover c;
    c.sheet().rightPaper = "#2E2C2A";
    ASSERT_TRUE(c.back(look));
    EXPECT_EQ(c.sheet().background, look == "dark" ? "#FFFFFF" : "#2E2C2A");
    // Some backs have only words and others only photos, so either one is enough to count as
    // drawn.
    EXPECT_FALSE(c.boxes(false).empty() && c.backWords().empty()) << "every look draws a back";
  }
  backCover plain;
  ASSERT_TRUE(plain.back("magazine"));
  EXPECT_EQ(plain.sheet().background, "") << "an empty front paper leaves the back white";
}

// The back's words, look by look, from the names, the date and the shoot's occasion.
TEST(CoverBacks, WordsOfTheBacks) {
  // An empty kind leaves the occasion that the cover starts with; any other value is looked up by
  // occasionFor.
  struct wordsCase {
    std::string_view look, names, date, kind;
    std::vector<std::string> back;
  };
  const std::string mid = " \u00b7 ";
  // Initials need two names, so "Bird" alone gives none, while empty names give "O & S" on the
  // look "names". The year comes from a full date: "14 06 25" gives 2025, but for "June 2025" the
  // plaque writes the date as it stands and vintage writes nothing. Looks that print 14.06.2025
  // rewrite the date, whereas strips leaves "2025-06-14" alone. The row entry with kind "nonesuch"
  // shows that an unknown occasion falls back to the general line.
  const std::vector<wordsCase> cases = {
      {"magazine", "Bird & Bee", "14 June 2025", "", {"BIRD & BEE", "14 June 2025"}},
      {"magazine", "", "14 June 2025", "", {"14 June 2025"}},  // the names as passed: no title
      {"names", "Bird & Bee", "14 June 2025", "", {"B & B", "14 June 2025"}},
      {"names", "Bird", "14 June 2025", "", {"14 June 2025"}},
      {"names", "", "", "", {"O & S"}},
      {"date", "Bird & Bee", "14 June 2025", "", {"BIRD", "&", "BEE", "14 June 2025"}},
      {"date", "Bird", "14 June 2025", "", {"BIRD", "14 June 2025"}},
      {"clean", "Bird", "", "", {}},
      {"black", "Bird + Bee", "June 2025", "", {"B & B", "June 2025"}},
      {"plaque", "Bird & Bee", "14 June 2025", "", {"B & B", "2025"}},
      {"plaque", "Bird & Bee", "14 June 1999", "", {"B & B", "1999"}},
      {"plaque", "Bird & Bee", "14 06 25", "", {"B & B", "2025"}},
      {"plaque", "Bird & Bee", "June 2025", "", {"B & B", "June 2025"}},
      {"plaque", "Bird", "14 June 2025", "", {"2025"}},
      {"black", "Bird", "", "", {}},
      {"book", "Bird & Bee", "14 June 2025", "", {"A CELEBRATION", "14 June 2025", "B & B"}},
      {"book", "Bird", "14 June 2025", "", {"A CELEBRATION", "14 June 2025"}},
      {"vintage", "Bird & Bee", "14 June 2025", "", {"B & B", "2025"}},
      {"vintage", "Bird", "June 2025", "", {}},
      {"stamp", "BIRD & BEE", "14 June 2025", "", {"Bird & Bee", "14.06.2025"}},
      {"half", "Bird & Bee", "", "", {"A", "CELEBRATION", "BIRD", "& BEE"}},
      {"half", "Bird", "", "", {"A", "CELEBRATION", "BIRD"}},
      {"dark", "", "14 June 2025", "", {"A", "CELEBRATION", "OUR", "& STORY", "14 JUNE 2025"}},
      {"dark", "Bird", "14 June 2025", "", {"A", "CELEBRATION", "BIRD", "14 JUNE 2025"}},
      {"postcard", "Bird & Bee", "14 June 2025", "", {"Bird & Bee", "14.06.2025", "A celebration"}},
      {"weddingtop", "Bird & Bee", "14 June 2025", "", {"2025", "A CELEBRATION"}},
      {"double", "Bird & Bee", "", "", {"B & B", "A CELEBRATION"}},
      {"double", "Bird", "", "", {"A CELEBRATION"}},
      {"fabric", "Bird & Bee", "", "", {"B & B"}},
      {"fabric", "Bird", "", "", {}},
      {"row", "Bird & Bee", "", "", {"A CELEBRATION"}},
      {"row", "Bird & Bee", "", "nonesuch", {"A CELEBRATION"}},
      {"strips", "Bird & Bee", "2025-06-14", "", {"A CELEBRATION", "2025-06-14"}},
      {"grid4", "Bird & Bee", "14 June 2025", "", {"A CELEBRATION" + mid + "14.06.2025"}},
      {"ghoststamp", "Bird & Bee", "14 June 2025", "", {"Bird & Bee", "14.06.2025"}},
      {"tiltstamp", "Bird & Bee", "14 June 2025", "", {"A CELEBRATION", "2025", "B & B"}},
      {"tiltstamp", "Bird", "June 2025", "", {"A CELEBRATION"}},
  };
  for (const wordsCase& w : cases) {
    SCOPED_TRACE(std::string(w.look) + " / " + std::string(w.names) + " / " + std::string(w.date));
    backCover c;
    if (!w.kind.empty()) c.shootOccasion = occasionFor(w.kind);
    ASSERT_TRUE(c.back(w.look, w.names, w.date));
    // The comparison covers order as well as content, so moving a line within a back's drawing
    // changes the result here.
    EXPECT_EQ(c.backWords(), w.back);
  }
}

// Takes whichever kind is listed first, so the test holds when kinds are added or reordered. The
// look "row" writes nothing on its back but the occasion's line, in capitals.
TEST(CoverBacks, TheOccasionOfTheShootSpeaks) {
  const std::vector<std::string>& kinds = occasionKinds();
  ASSERT_FALSE(kinds.empty());
  const occasion o = occasionFor(kinds.front());
  backCover c;
  c.shootOccasion = o;
  ASSERT_TRUE(c.back("row"));
  EXPECT_EQ(c.backWords(), (std::vector<std::string>{capitals(o.line)}));
}

// A slot whose position lies past the end of the picks shows the last pick, so no slot stays
// empty. With {0, 1, 2} the three slots of "row" all show 2; with six picks they take positions 3,
// 4 and 5, which gives 3, 4 and 0. A photo picked twice is kept twice.
TEST(CoverBacks, FewPicksFillEverySlot) {
  struct picksCase {
    std::string_view look;
    std::vector<int64_t> picks;
    std::vector<int64_t> shown;
  };
  for (const picksCase& p : std::vector<picksCase>{
           {"magazine", {3}, {3}},
           {"double", {3}, {3}},
           {"row", {3}, {3, 3, 3}},
           {"strips", {3}, {3, 3, 3}},
           {"grid4", {3}, {3, 3}},
           {"row", {0, 1, 2}, {2, 2, 2}},
           {"grid4", {0, 1, 2}, {2, 2}},
           {"row", {0, 1, 2, 3, 4, 0}, {3, 4, 0}},
           {"strips", {0, 1, 2, 3, 4}, {4, 4, 4}},
       }) {
    SCOPED_TRACE(p.look);
    backCover c;
    ASSERT_TRUE(c.back(p.look, "Bird & Bee", "14 June 2025", p.picks));
    EXPECT_EQ(c.photoIds(), p.shown);
  }
}

// An unknown look is noticed only after the back has been cleared and its paper laid. The call
// fails, but the old box is gone and the background is already that of the front, so a caller
// cannot count on an unchanged spread after this error.
TEST(CoverBacks, AnUnknownLookFailsWithTheBackEmptied) {
  backCover c;
  album::PhotoBox old;
  old.area = {1, 1, 4, 4};
  c.sheet().boxes.push_back(old);
  c.sheet().rightPaper = "#123456";
  const core::Status s = c.back("nonesuch");
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error().message(), "no back for cover \"nonesuch\"");
  EXPECT_TRUE(c.sheet().boxes.empty());
  EXPECT_EQ(c.sheet().background, "#123456");
}

TEST(CoverBacks, PicksThatNameNoPhotoDrawNothing) {
  // The picks are none at all, a good one followed by one past the five photos, and a negative
  // one. A single bad pick is enough to refuse the whole list.
  for (const std::vector<int64_t>& picks : std::vector<std::vector<int64_t>>{{}, {0, 5}, {-1}}) {
    for (std::string_view look : {"magazine", "stamp"}) {
      backCover c;
      album::PhotoBox old;
      old.area = {1, 1, 4, 4};
      c.sheet().boxes.push_back(old);
      const album::Spread before = c.sheet();
      // All three calls run on the same sheet before anything is compared, so a change made by any
      // of them would show in the final check. Picks are therefore checked before the back is
      // cleared, unlike the look.
      const std::vector<core::Status> tries = {
          c.back(look, "Bird & Bee", "14 June 2025", picks),
          designCover(*c.book, 0, look, picks, "Bird & Bee", "14 June 2025", c.shootOccasion, em()),
          designQuietCover(*c.book, 0, look, picks, "Bird & Bee", "14 June 2025", c.shootOccasion, em()),
      };
      for (const core::Status& s : tries) {
        ASSERT_FALSE(s) << look;
        EXPECT_EQ(s.error().message(), "put a photo on this spread first");
      }
      EXPECT_EQ(c.sheet(), before) << look;
    }
  }
}

// The backdrop laid for the right page is widened to the whole spread instead of a new one being
// made. Its photo stays, its focus is computed again for the wider area, and the sheet's texture
// has to come through the drawing unchanged.
TEST(CoverBacks, GhoststampSpreadsTheFrontsBackdrop) {
  album::Texture grain;
  grain.name = "linen";
  grain.strength = 0.4;
  album::Backdrop behind;
  behind.photoId = 1;
  behind.page = "right";
  behind.blur = 0.35;
  behind.fade = 0.85;
  // An odd value that a computed focus is not expected to hit, so the later check can tell a new
  // focus from the old one.
  behind.focusX = 0.123;

  backCover c;
  c.sheet().backdrop = behind;
  c.sheet().texture = grain;
  ASSERT_TRUE(c.back("ghoststamp"));
  ASSERT_TRUE(c.sheet().backdrop);
  EXPECT_EQ(c.sheet().backdrop->page, "spread");
  EXPECT_EQ(c.sheet().backdrop->photoId, 1);
  EXPECT_NE(c.sheet().backdrop->focusX, 0.123) << "the focus is worked out for the whole spread";
  EXPECT_EQ(c.sheet().texture, grain) << "the grain is put back";

  // Without a backdrop on the front none is added, and the call still succeeds.
  backCover none;
  ASSERT_TRUE(none.back("ghoststamp"));
  EXPECT_FALSE(none.sheet().backdrop);

  // A backdrop photo that is not in the shoot: it keeps all but its page, and the back is drawn.
  backCover stale;
  // Photo 99 is not in the book, so there is nothing to work a focus out from. Only the page
  // changes, and the old focus of 0.123 stays.
  behind.photoId = 99;
  stale.sheet().backdrop = behind;
  ASSERT_TRUE(stale.back("ghoststamp"));
  album::Backdrop expected = behind;
  expected.page = "spread";
  EXPECT_EQ(stale.sheet().backdrop, expected);
  EXPECT_EQ(stale.backWords().size(), 2u);
}

// The names come first among the back's texts, so front() is the script line. It must match the
// paper set for the right page, not a fixed white.
TEST(CoverBacks, ScriptNamesTakeThePapersColour) {
  for (std::string_view look : {"stamp", "ghoststamp"}) {
    backCover c;
    c.sheet().rightPaper = "#1B1A19";
    ASSERT_TRUE(c.back(look));
    const std::vector<album::TextBox> t = c.texts(false);
    ASSERT_FALSE(t.empty());
    EXPECT_EQ(t.front().colour, "#1B1A19") << look;
    EXPECT_EQ(t.front().font, "Great Vibes") << look;
  }
}

TEST(CoverBacks, WordsFollowTheirSizeAndStayInTheSafeZone) {
  backCover c;
  ASSERT_TRUE(c.back("date", "Bird & Bee", "14 June 2025"));
  const std::vector<album::TextBox> t = c.texts(false);
  ASSERT_EQ(t.size(), 4u);
  // The page width in points, 12 inches of 72. Sizes here are shares of the width, while the y
  // positions further down are shares of the 10 inch height.
  const double pts = 12 * 72;
  // 0.34 / (0.62 × 4) is about 0.137, so the cap of 0.12 decides and BIRD is 103.68 points.
  EXPECT_NEAR(t[0].size, 0.12 * pts, 1e-9);  // BIRD: 0.34 / (0.62 × 4) is above the cap
  EXPECT_NEAR(t[1].size, 0.06 * pts, 1e-9);
  EXPECT_NEAR(t[3].size, 0.022 * pts, 1e-9);
  EXPECT_EQ(t[0].font, "Bahnschrift");
  EXPECT_TRUE(t[0].bold);
  EXPECT_EQ(t[3].font, "Century Gothic");
  EXPECT_FALSE(t[3].bold);
  // The texts lie in the order BIRD, &, BEE, date, so index 2 is the second name, at 6.2 inches.
  EXPECT_NEAR(t[0].area.y, 0.3 * 10, 1e-9);
  EXPECT_NEAR(t[2].area.y, 0.62 * 10, 1e-9);
}

}  // namespace
}  // namespace covers
