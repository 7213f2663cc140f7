#include "studio/edit/own_colour.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/json_fields.h"
#include "studio/edit/open_cover_testing.h"
#include "studio/edit/spread_designs.h"

namespace studio {
namespace {

using testing::designedCover;
using testing::em;

std::vector<std::string> coloursOf(album::Spread s) {
  std::vector<std::string> out;
  eachColour(s, [&](std::string& c) { out.push_back(c); });
  return out;
}

album::TextBox textOf(std::string role, std::string colour) {
  album::TextBox t;
  t.role = std::move(role);
  t.colour = std::move(colour);
  return t;
}

// Every kind of colour field once, each with its own value, and some that are not the design's.
album::Spread everyField() {
  album::Spread s;
  s.background = "#000001";
  s.rightPaper = "#000002";
  s.pattern = album::Pattern{.name = "dots", .colour = "#000003"};
  s.blocks = {album::Block{.colour = "#000004", .to = "#000005"}, album::Block{.colour = "#000006"}};
  s.ornaments = {album::Ornament{.colour = "#000007"}};
  album::PhotoBox framed;
  framed.frame = album::BoxFrame{.borderColour = "#000008"};
  s.boxes = {album::PhotoBox{}, framed};
  album::TextBox design = textOf("design", "#000009");
  design.fill = "#00000A";
  design.outlineColour = "#00000B";
  design.echoes = {album::Echo{.colour = "#00000C"}, album::Echo{.colour = "#00000D"}};
  s.texts = {textOf("", "#FFFFF1"), design, textOf("user", "#FFFFF2")};
  return s;
}

// Two drawings of one design line up only when every field is visited, in one fixed order,
// empty or not, and the photographer's own words are left alone.
TEST(OwnColour, EveryColourFieldIsVisitedInItsOrder) {
  EXPECT_EQ(coloursOf(everyField()),
            (std::vector<std::string>{"#000001", "#000002", "#000003", "#000004", "#000005", "#000006", "",
                                      "#000007", "#000008", "#000009", "#00000A", "#00000B", "#00000C",
                                      "#00000D"}));
}

TEST(OwnColour, RepaintingFollowsThePairsThenTheInks) {
  const covers::coverInks old = covers::inksFor("#4A7D5C");
  const covers::coverInks next = covers::inksFor("#A1B2C3");
  struct tried {
    std::string name;
    std::string made;
    std::string colour;
    colourPairs pairs;
    std::string field;  // the background before
    std::string want;   // and after
    std::string madeAfter;
  };
  const std::vector<tried> cases = {
      {"an ink becomes the new ink at its place", "#4A7D5C", "#A1B2C3", {}, old.deeper, next.deeper, "#A1B2C3"},
      {"an ink written in small letters is found", "#4A7D5C", "#a1b2c3", {}, "#4a7d5c", next.main, "#A1B2C3"},
      {"a given pair wins over the ink's", "#4A7D5C", "#A1B2C3", {{old.main, "#123456"}}, old.main, "#123456",
       "#A1B2C3"},
      {"a colour of neither stays", "#4A7D5C", "#A1B2C3", {}, "#010203", "#010203", "#A1B2C3"},
      {"no made colour: nothing", "", "#A1B2C3", {}, old.main, old.main, ""},
      {"no new colour: nothing", "#4A7D5C", "", {}, old.main, old.main, "#4A7D5C"},
  };
  for (const tried& c : cases) {
    SCOPED_TRACE(c.name);
    album::Spread s = everyField();
    s.madeColour = c.made;
    s.background = c.field;
    recolourCover(s, c.colour, c.pairs);
    EXPECT_EQ(s.background, c.want);
    EXPECT_EQ(s.madeColour, c.madeAfter);
    EXPECT_EQ(s.texts[0].colour, "#FFFFF1");  // not the design's words
  }
}

// The table pairs what the design derives from its main colour, however it derives it: a cover
// repainted from one colour into another wears the colours a fresh drawing in the second colour
// has, place by place, while everything else stays where the photographer left it.
TEST(OwnColour, ARepaintedCoverWearsTheColoursOfAFreshDrawing) {
  for (std::string_view id : {"plain", "band", "bignumber"}) {
    SCOPED_TRACE(std::string(id));
    designedCover painted;
    ASSERT_TRUE(painted.design(id, "Anna & Ben", "14 June 2025", {0, 1, 2, 3, 4}, "#4A7D5C"));
    painted.sheet().texts.push_back(textOf("", "#4A7D5C"));  // the photographer's words in the old colour
    const album::Spread before = painted.sheet();
    editContext ctx;
    ASSERT_TRUE(setCoverColour(painted.sess, ctx, 0, "#a1b2c3", em()));

    designedCover fresh;
    ASSERT_TRUE(fresh.design(id, "Anna & Ben", "14 June 2025", {0, 1, 2, 3, 4}, "#A1B2C3"));
    std::vector<std::string> want = coloursOf(fresh.sheet());
    EXPECT_EQ(coloursOf(painted.sheet()), want);
    EXPECT_EQ(painted.sheet().madeColour, "#A1B2C3");
    EXPECT_EQ(painted.sheet().coverColour, "#A1B2C3");
    EXPECT_EQ(painted.sheet().texts.back().colour, "#4A7D5C");
    EXPECT_EQ(painted.sheet().boxes, before.boxes);
    EXPECT_EQ(painted.sheet().texts.size(), before.texts.size());
  }
}

TEST(OwnColour, APairTableLeavesTheAlbumAndTheSpreadsCacheAsTheyWere) {
  designedCover c;
  ASSERT_TRUE(c.design("band"));
  c.sess.options[0] = {spread::Option{}};
  c.sess.optionShown[0] = 1;
  c.sess.designNames = "Anna & Ben";
  c.sess.designDate = "14 June 2025";
  const album::Album before = *c.sess.design;
  editContext ctx;
  const colourPairs pairs = coverColourPairs(c.sess, ctx, 0, "band", "#4A7D5C", "#A1B2C3", em());
  EXPECT_FALSE(pairs.empty());
  EXPECT_EQ(pairs.at(covers::inksFor("#4A7D5C").main), "#A1B2C3");
  EXPECT_TRUE(core::json::to_text(*c.sess.design) == core::json::to_text(before));
  EXPECT_EQ(c.sess.options[0].size(), 1u);
  EXPECT_EQ(c.sess.optionShown[0], 1);
  EXPECT_EQ(c.sess.designNames, "Anna & Ben");
  EXPECT_EQ(c.sess.designDate, "14 June 2025");
}

}  // namespace
}  // namespace studio
