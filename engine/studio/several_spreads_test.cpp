/*
 * Posts JSON bodies to the several-spread routes of a test service and checks the album, the undo
 * labels and the error texts that come back. A typical test builds an album with namedAlbum, opens
 * it in a new Service, posts, and then compares the layout names in order. Those names work as
 * tags: they show which spread went where, while keys and text ids show what a copy gets anew.
 * Since every test, and every row of the tables, has its own Service, no labels or edits carry
 * over.
 */
#include "studio/edit/several_spreads.h"

#include <gtest/gtest.h>

#include <set>

#include <fmt/format.h>

#include "studio/box_edits_testing.h"

namespace studio {
namespace {

using namespace albumtest;
using namespace boxtest;

// Spreads of the given kinds, each named by its layout name ("Cover", "A", ...) and carrying a
// key of its own.
album::Album namedAlbum(const std::vector<std::pair<std::string, std::string>>& spreads) {
  std::vector<std::string> kinds;
  for (const auto& [kind, name] : spreads) kinds.push_back(kind);
  album::Album a = editAlbum(kinds);
  for (size_t i = 0; i < spreads.size(); ++i) {
    a.spreads[i].layoutName = spreads[i].second;
    // Twelve hexadecimal digits padded with zeros: the spread at position 1 gets "000000abc001".
    // The keys differ within an album, so a test can name a spread by key as well as by position.
    a.spreads[i].key = fmt::format("{:012x}", 0xabc000 + i);
  }
  return a;
}

std::vector<std::string> names(Service& svc) {
  std::vector<std::string> out;
  for (const auto& s : svc.albumNow().spreads) out.push_back(s.layoutName);
  return out;
}

// The text carries its first id in words, so a copy that was given a new id can still be traced to
// its source.
album::TextBox textWithID(int64_t id) {
  album::TextBox t;
  t.id = id;
  t.text = "words " + std::to_string(id);
  return t;
}

using list = std::vector<std::string>;

// Every row is refused, and the album, the undo labels and the edit count must all be the same
// afterwards.
TEST(SeveralSpreads, RefusalsLeaveTheAlbumAsItWasAndNoStep) {
  struct row {
    std::string op;
    std::vector<std::pair<std::string, std::string>> spreads;
    std::string body, error;
  };
  // In the first row neither position exists in an album of two spreads and no spread has that
  // key, so nothing is left of the selection. The third row names the cover alone, which is
  // refused; named beside another spread it is passed over instead, as a later test shows.
  const std::vector<row> rows = {
      {"delete", {{"cover", "Cover"}, {"", "A"}}, R"({"spreads":[2,-1],"keys":["000000000000"]})",
       "Select spreads first."},
      {"shuffle", {{"cover", "Cover"}, {"", "A"}}, "{}", "Select spreads first."},
      {"delete", {{"cover", "Cover"}, {"", "A"}}, R"({"spreads":[0]})", "The cover cannot be deleted from here."},
      {"delete", {{"", "A"}}, R"({"spreads":[0]})", "An album needs at least one spread."},
      {"duplicate", {{"cover", "Cover"}, {"", "A"}, {"closing", "Closing"}}, R"({"spreads":[0,2]})",
       "The cover, opening page and closing page cannot be copied."},
      {"move", {{"cover", "Cover"}, {"opening", "Opening"}, {"", "A"}}, R"({"spreads":[0,1],"before":3})",
       "The cover, opening page and closing page cannot be moved."},
      {"background", {{"cover", "Cover"}, {"", "A"}}, R"({"from":0,"spreads":[1]})",
       "The cover's background cannot be copied."},
      {"background", {{"cover", "Cover"}, {"", "A"}}, R"({"from":5,"spreads":[1]})",
       "The cover's background cannot be copied."},
  };
  for (const auto& c : rows) {
    Service svc;
    svc.open(namedAlbum(c.spreads));
    const album::Album before = svc.albumNow();
    // Taken after opening, so whatever opening counts is not mistaken for an edit by the refused
    // request.
    const int64_t edits = svc.s->sess.edits;
    expectRefused(svc.post("/api/spreads/several/" + c.op, c.body), c.error);
    EXPECT_EQ(spreadsJSON(svc.albumNow()), spreadsJSON(before)) << c.op << " " << c.body;
    EXPECT_TRUE(svc.labels().empty()) << c.op << " " << c.body;
    EXPECT_EQ(svc.s->sess.edits, edits) << c.op;
  }
}

// The selection itself is good here, so the refusal comes from the shuffle and not from the check
// for an empty selection.
TEST(SeveralSpreads, NoSpreadsWithoutPhotosAreShuffled) {
  album::Album a = namedAlbum({{"cover", "Cover"}, {"", "A"}, {"", "B"}});
  a.spreads[1].boxes.clear();
  a.spreads[2].boxes.clear();
  Service svc;
  svc.open(a);
  expectRefused(svc.post("/api/spreads/several/shuffle", R"({"spreads":[0,1,2]})"),
                "None of these spreads have photos to shuffle.");
  EXPECT_TRUE(svc.labels().empty());
}

// Spread A is named three times, twice by position 1 and once by key, and C once by position 3.
// Deleting without merging the names would take B or fail; merged, exactly A and C go.
TEST(SeveralSpreads, ASpreadNamedTwiceCountsOnce) {
  Service svc;
  svc.open(namedAlbum({{"cover", "Cover"}, {"", "A"}, {"", "B"}, {"", "C"}}));
  const std::string keyOfA = svc.albumNow().spreads[1].key;
  ASSERT_EQ(svc.post("/api/spreads/several/delete", R"({"spreads":[1,3,1],"keys":[")" + keyOfA + R"("]})").status,
            200);
  EXPECT_EQ(names(svc), (list{"Cover", "B"}));
  // The cover is named along with B at position 1. B goes and the cover stays, without a refusal.
  ASSERT_EQ(svc.post("/api/spreads/several/delete", R"({"spreads":[0,1]})").status, 200);
  EXPECT_EQ(names(svc), (list{"Cover"}));
  // The spread count in the album's spec has to follow the spreads that are left.
  EXPECT_EQ(svc.albumNow().spec.spreads, 1);
}

// Copies are asked for first before the opening page and then beyond the closing page; both times
// they land in the nearest place between the two.
TEST(SeveralSpreads, CopiesGoTogetherWithinTheFreePlacesAndOneUndoTakesThemAway) {
  album::Album a =
      namedAlbum({{"cover", "Cover"}, {"opening", "Opening"}, {"", "A"}, {"", "B"}, {"closing", "Closing"}});
  // The highest text id in the album is 7, on A, although B comes later and holds 5. New ids
  // therefore start at 8.
  a.spreads[2].texts = {textWithID(3), textWithID(7)};
  a.spreads[3].texts = {textWithID(5)};
  Service svc;
  svc.open(a);
  const album::Album before = svc.albumNow();

  // B and the cover are named by position and A by key, out of album order. The copies still come
  // in album order, A before B, and the cover is passed over. An "after" of -1 is held to the
  // place just behind the opening page.
  Response res = svc.post("/api/spreads/several/duplicate", R"({"spreads":[3,0],"keys":[")" +
                                                                before.spreads[2].key + R"("],"after":-1})");
  ASSERT_EQ(res.status, 200) << res.body;
  const album::Album now = svc.albumNow();
  EXPECT_EQ(names(svc), (list{"Cover", "Opening", "A", "B", "A", "B", "Closing"}));
  // The copies are the first two of the block.
  EXPECT_EQ(now.spreads[2].boxes, before.spreads[2].boxes);
  EXPECT_EQ(now.spreads[3].boxes, before.spreads[3].boxes);
  ASSERT_EQ(now.spreads[2].texts.size(), 2u);
  // A's texts 3 and 7 become 8 and 9, and B's text 5 becomes 10: the numbering runs on from one
  // copied spread to the next.
  EXPECT_EQ(now.spreads[2].texts[0].id, 8);
  EXPECT_EQ(now.spreads[2].texts[1].id, 9);
  EXPECT_EQ(now.spreads[2].texts[1].text, "words 7");
  EXPECT_EQ(now.spreads[3].texts[0].id, 10);
  // The source moved from position 2 to 4 behind the two copies. Apart from its index it must be
  // equal in every compared field, its key and text ids included.
  album::Spread sourceA = before.spreads[2];
  sourceA.index = 4;
  EXPECT_EQ(now.spreads[4], sourceA);
  std::set<std::string> keys;
  for (const auto& s : now.spreads) {
    EXPECT_EQ(s.key.size(), 12u);
    keys.insert(s.key);
  }
  // A set drops duplicates, so equal sizes mean that no copy kept its source's key.
  EXPECT_EQ(keys.size(), now.spreads.size());
  // The label counts the three spreads named, the cover included, though only two were copied.
  EXPECT_EQ(svc.labels(), (list{"Copied 3 spreads"}));

  ASSERT_EQ(svc.post("/api/undo").status, 200);
  EXPECT_EQ(spreadsJSON(svc.albumNow()), spreadsJSON(before));

  // An "after" of 10 lies past the end and is held to the place before the closing page, so this
  // time the copies are at 4 and 5. The undo brought the highest text id back to 7, and the first
  // new id is 8 again.
  ASSERT_EQ(svc.post("/api/spreads/several/duplicate", R"({"spreads":[2,3],"after":10})").status, 200);
  EXPECT_EQ(names(svc), (list{"Cover", "Opening", "A", "B", "A", "B", "Closing"}));
  EXPECT_EQ(svc.albumNow().spreads[4].texts[0].id, 8);
  EXPECT_EQ(svc.labels().back(), "Copied 2 spreads");
}

// "before" counts positions as they were before the move. In the last row the cover is passed over
// and A and C form the block; place 3 is C's own, so the block lands behind B and ahead of D.
TEST(SeveralSpreads, ABlockMovesNoFurtherForwardThanPastTheCover) {
  struct row {
    std::string body;
    list want;
  };
  const std::vector<row> rows = {
      {R"({"spreads":[4],"before":1})", {"Cover", "D", "A", "B", "C"}},
      {R"({"spreads":[4],"before":0})", {"Cover", "D", "A", "B", "C"}},
      {R"({"spreads":[1,2],"before":5})", {"Cover", "C", "D", "A", "B"}},
      {R"({"spreads":[0,1,3],"before":3})", {"Cover", "B", "A", "C", "D"}},
  };
  for (const auto& c : rows) {
    Service svc;
    svc.open(namedAlbum({{"cover", "Cover"}, {"", "A"}, {"", "B"}, {"", "C"}, {"", "D"}}));
    ASSERT_EQ(svc.post("/api/spreads/several/move", c.body).status, 200) << c.body;
    EXPECT_EQ(names(svc), c.want) << c.body;
    EXPECT_EQ(svc.labels().size(), 1u);
  }
}

// All three spreads named, the cover among them, are counted in a single label.
TEST(SeveralSpreads, ShufflingSeveralSpreadsIsOneStep) {
  Service svc;
  svc.open(namedAlbum({{"cover", "Cover"}, {"", "A"}, {"", "B"}}));
  ASSERT_EQ(svc.post("/api/spreads/several/shuffle", R"({"spreads":[0,1,2]})").status, 200);
  EXPECT_EQ(svc.labels(), (list{"Shuffled 3 spreads"}));
}

// Closing has both papers and a photo behind, while A and B have another photo behind, so each
// part that is copied or kept can be told apart.
TEST(SeveralSpreads, ABackgroundGoesToTheNamedSpreadsButNeverTheCover) {
  album::Album a = namedAlbum({{"cover", "Cover"}, {"", "A"}, {"", "B"}, {"closing", "Closing"}});
  a.spreads[0].background = "#FFFFFF";
  a.spreads[1].backdrop = album::Backdrop{};
  a.spreads[1].backdrop->photoId = 3;
  a.spreads[2].backdrop = a.spreads[1].backdrop;
  auto& closing = a.spreads[3];
  closing.background = "#112233";
  closing.rightPaper = "#445566";
  closing.backdrop = album::Backdrop{};
  closing.backdrop->photoId = 9;
  Service svc;
  svc.open(a);
  const album::Spread cover = svc.albumNow().spreads[0];

  // A plain paper: the spreads keep their own photo behind.
  ASSERT_EQ(svc.post("/api/spreads/several/background", R"({"from":3,"spreads":[0,1,3]})").status, 200);
  album::Album now = svc.albumNow();
  EXPECT_EQ(now.spreads[0], cover);
  EXPECT_EQ(now.spreads[1].background, "#112233");
  EXPECT_EQ(now.spreads[1].rightPaper, "#445566");
  ASSERT_TRUE(now.spreads[1].backdrop);
  // Still 3 and not the source's 9: the papers were copied, the source's photo behind was not.
  EXPECT_EQ(now.spreads[1].backdrop->photoId, 3);
  // B was not named, so its paper stays empty.
  EXPECT_EQ(now.spreads[2].background, "");
  EXPECT_EQ(svc.labels().back(), "Same background on 3 spreads");

  // With a pattern the photo behind goes.
  {
    // The session is changed directly here and not through a request, so the test takes the
    // studio's lock itself.
    std::lock_guard lock(svc.s->mu);
    svc.s->sess.design->spreads[1].pattern = album::Pattern{"dots", "#000000", 0.3, 1, ""};
  }
  // A now has a pattern as well as its photo 3 behind. B receives the pattern and loses its own
  // photo, and A's is not put in its place.
  ASSERT_EQ(svc.post("/api/spreads/several/background", R"({"from":1,"spreads":[2]})").status, 200);
  now = svc.albumNow();
  ASSERT_TRUE(now.spreads[2].pattern);
  EXPECT_EQ(now.spreads[2].pattern->name, "dots");
  EXPECT_FALSE(now.spreads[2].backdrop);
  // Only the spread it came from named: nothing changes, and that is no refusal.
  EXPECT_EQ(svc.post("/api/spreads/several/background", R"({"from":1,"spreads":[1]})").status, 200);
}

// No album is opened, and the answer is the missing album's 404 although the body names a spread.
TEST(SeveralSpreads, WithoutAnAlbumTheRoutesAskForOne) {
  Service svc;
  Response res = svc.post("/api/spreads/several/move", R"({"spreads":[1]})");
  EXPECT_EQ(res.status, 404);
  EXPECT_EQ(errorOf(res), "Create an album first.");
}

}  // namespace
}  // namespace studio
