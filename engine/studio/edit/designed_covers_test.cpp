/*
 * Each test designs a cover on a fresh designedCover and then reads the sheet and the session
 * back. A design that succeeds must set the layout name to "cover: " plus its id and empty the
 * options cached for that spread. A refused one must leave the sheet's name as it was.
 */
#include "studio/edit/designed_covers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "covers/cover_designs.h"
#include "covers/designs.h"
#include "studio/edit/open_cover_testing.h"

namespace studio {
namespace {

using testing::designedCover;
using testing::em;

// The photo numbers handed to the quiet and classic designs; the neutral test picks its own.
const std::vector<int64_t> kPicks = {0, 1, 2, 3, 4};

// Leftovers are planted first (three options with number 2 shown, a coloured block, a backdrop),
// because a blank cover would pass even if the design cleared nothing.
TEST(NeutralCover, ADesignNamesTheSpreadRecordsItsColourAndEmptiesItsOptions) {
  for (std::string_view id : {"plain", "typeset", "torn", "onthisday"}) {
    SCOPED_TRACE(id);
    designedCover o(12, 12);
    o.sess.options[0].resize(3);
    o.sess.optionShown[0] = 2;
    album::Block old;
    old.colour = "#123456";
    o.sheet().blocks.push_back(old);
    o.sheet().texture = album::Texture{.name = "linen", .strength = 0.3, .page = ""};
    o.sheet().backdrop = album::Backdrop{};
    ASSERT_TRUE(designNeutralCover(o.sess, 0, id, {1, 2}, "Anna & Ben", "June 2024", em()));
    const album::Spread& s = o.sheet();
    EXPECT_EQ(s.layoutName, "cover: " + std::string(id));
    // No colour chosen: the photo's palette, deep or soft as the design wants.
    const std::string colour = covers::photoColour(o.sess.design->photos, 1, id);
    // The colour is asked for photo 1, the first of the picks {1, 2}, so changing the picks
    // changes what is expected here.
    EXPECT_EQ(s.madeColour, covers::inksFor(colour).main);
    EXPECT_TRUE(o.sess.options[0].empty());
    EXPECT_EQ(o.sess.optionShown[0], 0);
    EXPECT_FALSE(s.backdrop.has_value());
    for (const album::Block& b : s.blocks) EXPECT_NE(b.colour, "#123456");
    for (const album::TextBox& t : s.texts) EXPECT_EQ(t.role, "design");
  }
}

TEST(QuietFronts, EachLookIsNamedAndItsOptionsForgotten) {
  ASSERT_EQ(covers::quietLooks().size(), 13u);
  for (std::string_view look : covers::quietLooks()) {
    designedCover c;
    c.sess.options[0].resize(2);
    ASSERT_TRUE(designQuietCover(c.sess, 0, look, kPicks, "Bird & Bee", "14 June 2025", em())) << look;
    EXPECT_EQ(c.sheet().layoutName, "cover: " + std::string(look));
    EXPECT_TRUE(c.sess.options[0].empty()) << look;
    // A look may come without boxes or without words, but not without both.
    EXPECT_FALSE(c.boxes(true).empty() && c.words(true).empty()) << look;
  }
  // The refusal is tried with an id that designCover accepts, which shows that the two functions
  // know separate sets of looks.
  designedCover c;
  c.sheet().layoutName = "Custom";
  const core::Status s = designQuietCover(c.sess, 0, "magazine", kPicks, "Bird & Bee", "14 June 2025", em());
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error().message(), "unknown cover \"magazine\"");
  EXPECT_EQ(c.sheet().layoutName, "Custom");
}

TEST(ClassicFronts, ADrawnCoverIsNamedAndItsOptionsForgotten) {
  for (std::string_view look : {"magazine", "names", "date", "clean", "black", "plaque", "book"}) {
    designedCover c;
    c.sess.options[0].resize(3);
    c.sess.optionShown[0] = 2;
    ASSERT_TRUE(designCover(c.sess, 0, look, kPicks, "Anna & Ben", "14 June 2025", em())) << look;
    EXPECT_EQ(c.sheet().layoutName, "cover: " + std::string(look));
    EXPECT_TRUE(c.sess.options[0].empty()) << look;
  }
}

}  // namespace
}  // namespace studio
