// The cover's own colour, through POST /api/spreads/{index}/cover-colour.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/home_testing.h"
#include "covers/cover_colour.h"
#include "covers/cover_kit.h"
#include "studio/box_edits_testing.h"
#include "studio/edit/own_colour.h"
#include "studio/edit/spread_designs.h"

namespace studio {
namespace {

using namespace boxtest;

// Initialised with the other namespace-scope variables, before main runs a test. Nothing reads the
// pointer afterwards, hence maybe_unused.
[[maybe_unused]] auto* home = coretest::useTemporaryHome("tv-own-colour");

// Written in capitals because the tests compare colours as exact strings, and the route stores
// them that way.
constexpr std::string_view kMade = "#4A7D5C";

// Takes the spread by value because eachColour hands out mutable references. Two results are
// compared index by index, so this relies on the colours being visited in the same order for both
// spreads.
std::vector<std::string> coloursOf(album::Spread s) {
  std::vector<std::string> out;
  eachColour(s, [&](std::string& c) { out.push_back(c); });
  return out;
}

// A cover, two spreads, and photos whose palettes are mostly red, so that a photo's colour
// differs from the one the cover was made in.
album::Album redAlbum() {
  album::Album a = editAlbum({"cover", "", ""});
  for (photo::Photo& p : a.photos) {
    p.Palette.assign(64, 0);
    p.Palette[48] = 200;
  }
  return a;
}

// The album open with its cover made by the catalogue design in kMade.
struct madeCover : Service {
  explicit madeCover(std::string_view design = "plain") {
    album::Album a = redAlbum();
    // Set before the design is posted so that the design is painted in it. The madeColour check
    // below confirms that, and later tests look for the inks of kMade on the cover.
    a.spreads[0].coverColour = std::string(kMade);
    open(a);
    const Response made = post("/api/spreads/0/design", R"({"design":")" + std::string(design) + R"("})");
    // EXPECT rather than ASSERT, since a fatal assertion returns from its function and can't be
    // used in a constructor.
    EXPECT_EQ(made.status, 200) << made.body;
    EXPECT_EQ(albumNow().spreads[0].madeColour, kMade);
  }
  // The key is spelled "Colour" here and "colour" in the table test, and the route is expected to
  // take both. The text goes into the JSON unescaped, so it must hold no quotes or backslashes.
  Response colour(std::string_view c, int spread = 0) {
    return post("/api/spreads/" + std::to_string(spread) + "/cover-colour", R"({"Colour":")" + std::string(c) + R"("})");
  }
};

TEST(CoverColourRoute, TheColourIsCheckedAndKeptInCapitals) {
  struct tried {
    std::string body;
    int spread;
    int status;
    std::string error;
    std::string kept;  // the cover's colour afterwards
  };
  // Spaces around a colour are trimmed, but five or seven digits are refused. The album has
  // spreads 0 to 2, so spread 1 exists and gets a 400, while 9 gets the 404.
  const std::vector<tried> cases = {
      {R"({"colour":"#a1b2c3"})", 0, 200, "", "#A1B2C3"},
      {R"({"colour":"  #A1b2C3 "})", 0, 200, "", "#A1B2C3"},
      {R"({"colour":"red"})", 0, 400, "that isn't a colour", std::string(kMade)},
      {R"({"colour":"#a1b2c"})", 0, 400, "that isn't a colour", std::string(kMade)},
      {R"({"colour":"#a1b2c3d"})", 0, 400, "that isn't a colour", std::string(kMade)},
      {R"({"colour":"#a1b2c3"})", 1, 400, "only the cover has a colour of its own", std::string(kMade)},
      {R"({"colour":"#a1b2c3"})", 9, 404, "There is no spread with that number.", std::string(kMade)},
      {"not json", 0, 400, "", std::string(kMade)},
  };
  for (const tried& c : cases) {
    SCOPED_TRACE(c.body + " on spread " + std::to_string(c.spread));
    // A fresh album for each row, otherwise a colour accepted in one row would still be there when
    // a later row expects kMade.
    madeCover svc;
    const album::Album before = svc.albumNow();
    const Response res = svc.post("/api/spreads/" + std::to_string(c.spread) + "/cover-colour", c.body);
    EXPECT_EQ(res.status, c.status) << res.body;
    // An empty error leaves the message unchecked: for accepted colours, and for the body that
    // isn't JSON, where only the status matters.
    if (!c.error.empty()) {
      EXPECT_EQ(errorOf(res), c.error);
    }
    const album::Album after = svc.albumNow();
    EXPECT_EQ(after.spreads[0].coverColour, c.kept);
    if (c.status != 200) {
      EXPECT_TRUE(spreadsNow(after) == spreadsNow(before)) << "a refusal changed the album";
    }
  }
}

TEST(CoverColourRoute, NoColourRepaintsTheCoverInItsFirstPhotosColour) {
  madeCover svc("band");
  const album::Album made = svc.albumNow();
  ASSERT_FALSE(coverPhotosNow(made.spec.pageWidth, made.spreads[0]).empty());
  // Every photo is as red as the first.
  const std::string own = covers::photoColour(made.photos, 0, "band");
  // If the photo's colour equalled kMade, a cover that was never repainted would pass the checks
  // below.
  ASSERT_NE(own, kMade);
  ASSERT_NE(own, "#2E2C2A");

  ASSERT_EQ(svc.colour("").status, 200);
  const album::Spread cover = svc.albumNow().spreads[0];
  // The cover keeps no colour of its own, while madeColour records the one it was actually painted
  // in.
  EXPECT_EQ(cover.coverColour, "");
  EXPECT_EQ(cover.madeColour, own);
  // Wherever the cover wore its old main colour it wears the photo's now.
  const std::vector<std::string> was = coloursOf(made.spreads[0]), now = coloursOf(cover);
  // Fatal because the loop indexes both lists by the same i.
  ASSERT_EQ(was.size(), now.size());
  int mainColoured = 0;
  for (size_t i = 0; i < was.size(); ++i) {
    if (was[i] != covers::inksFor(kMade).main) continue;
    ++mainColoured;
    EXPECT_EQ(now[i], covers::inksFor(own).main) << "colour field " << i;
  }
  // Without this the loop could match nothing and the test would pass having compared no colours.
  EXPECT_GT(mainColoured, 0);
  // Unchanged boxes show that the cover was recoloured in place and not laid out again.
  EXPECT_EQ(cover.boxes, made.spreads[0].boxes);
}

TEST(CoverColourRoute, AClassicCoverOnlyKeepsTheColour) {
  Service svc;
  album::Album a = redAlbum();
  album::Spread& cover = a.spreads[0];
  cover.layoutName = "cover: magazine";
  cover.background = "#112233";
  cover.blocks = {album::Block{.colour = "#445566"}};
  svc.open(a);
  ASSERT_EQ(svc.post("/api/spreads/0/cover-colour", R"({"colour":"#a1b2c3"})").status, 200);
  // Built from the album as it was opened, with one field changed, so a repaint of the background
  // or the block would show up as a difference.
  album::Album want = a;
  want.spreads[0].coverColour = "#A1B2C3";
  EXPECT_TRUE(spreadsNow(svc.albumNow()) == spreadsNow(want));
}

TEST(CoverColourRoute, ACatalogueCoverWithoutItsMadeColourIsDesignedAgain) {
  madeCover svc;
  {
    std::lock_guard lock(svc.s->mu);
    svc.s->sess.design->spreads[0].madeColour.clear();
  }
  ASSERT_EQ(svc.colour("#a1b2c3").status, 200);
  const album::Spread cover = svc.albumNow().spreads[0];
  EXPECT_EQ(cover.madeColour, "#A1B2C3");
  EXPECT_EQ(cover.layoutName, "cover: plain");
}

// Undo steps keep what the album held: a repaint must not reach into an earlier step's pattern,
// frames or echoes.
TEST(CoverColourRoute, UndoBringsBackTheOldPatternFrameAndEchoColours) {
  madeCover svc("band");
  // One of the inks derived from kMade, so the repaint has an old ink to recognise and swap for
  // its counterpart in the new colour.
  const std::string ink = covers::inksFor(kMade).deeper;
  {
    std::lock_guard lock(svc.s->mu);
    // These edits bypass the routes and record no undo step, so the single undo below takes back
    // just the colour change and should land on this state.
    album::Spread& cover = svc.s->sess.design->spreads[0];
    cover.pattern = album::Pattern{.name = "dots", .colour = ink, .opacity = 0.3, .size = 1};
    ASSERT_FALSE(cover.boxes.empty());
    cover.boxes[0].frame = album::BoxFrame{.borderColour = ink};
    album::TextBox echoed;
    echoed.role = "design";
    echoed.text = "Anna";
    echoed.wrote = "Anna";
    echoed.echoes = {album::Echo{.colour = ink}};
    cover.texts.push_back(echoed);
  }
  ASSERT_EQ(svc.colour("#A1B2C3").status, 200);
  const std::string repainted = covers::inksFor("#A1B2C3").deeper;
  {
    const album::Spread cover = svc.albumNow().spreads[0];
    EXPECT_EQ(cover.pattern->colour, repainted);
    EXPECT_EQ(cover.boxes[0].frame->borderColour, repainted);
    EXPECT_EQ(cover.texts.back().echoes[0].colour, repainted);
  }
  ASSERT_EQ(svc.post("/api/undo").status, 200);
  const album::Spread cover = svc.albumNow().spreads[0];
  EXPECT_EQ(cover.pattern->colour, ink);
  EXPECT_EQ(cover.boxes[0].frame->borderColour, ink);
  EXPECT_EQ(cover.texts.back().echoes[0].colour, ink);
  EXPECT_EQ(cover.madeColour, kMade);
}

}  // namespace
}  // namespace studio
