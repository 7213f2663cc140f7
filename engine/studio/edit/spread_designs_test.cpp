/*
 * Checks how a cover is redesigned: a design name is routed to a designer, photos are picked and
 * put in order, and words a person typed are carried from the old cover to the new one. Many tests
 * build a coverAlbum, whose session holds a recordingDesigners in place of the real designers, run
 * design() on it, then read the recorded calls and the changed cover. Others call helpers such as
 * coverTitle, typedLines, fillWrote, coverPhotosNow and topUp directly. A design changes the
 * session, so each test builds its own album.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "album/json.h"
#include "covers/cover_kit.h"
#include "covers/designs.h"
#include "studio/edit/build.h"
#include "studio/edit/spread_designs.h"
#include "studio/edit/typed_cover_words.h"

namespace studio {
namespace {

const covers::emMeasurer em;

// x runs across both pages. With the 12-wide pages used here, a box whose centre lies at 12 or
// beyond belongs to the front.
album::PhotoBox boxAt(int64_t id, double x, double y, double w, double h) {
  album::PhotoBox b;
  b.photoId = id;
  b.area = {x, y, w, h};
  return b;
}

// `text` is what shows now and `wrote` is what a design put there; a difference between them
// counts as typed. An empty `wrote` stands for a cover whose design left no such record.
album::TextBox designBox(std::string text, std::string wrote = {}, double size = 20) {
  album::TextBox t;
  t.text = std::move(text);
  t.wrote = std::move(wrote);
  t.size = size;
  t.role = "design";
  return t;
}

// What the designers were asked to draw, and a catalogue designer that writes fixed lines.
struct call {
  std::string designer, id, title, date;
  std::vector<int64_t> picks;
};
// The interface methods are const, so `calls` has to be mutable for them to record anything.
struct recordingDesigners : spreadDesigners {
  mutable std::vector<call> calls;
  std::vector<std::string> lines = {"ANNA & BEN", "14 JUNE 2025"};
  bool fail = false;
  bool throws = false;
  bool addsPhoto = false;

  // The call is recorded before anything can fail, so failed draws are counted too. Lines are
  // appended without clearing the old texts, so the exact text lists expected below also show that
  // the caller removed the earlier design's words.
  core::Status draw(std::string_view designer, session& sess, int64_t index, std::string_view id,
                    const std::vector<int64_t>& picks, std::string_view title, std::string_view date) const {
    calls.push_back({std::string(designer), std::string(id), std::string(title), std::string(date), picks});
    album::Spread& s = sess.design->spreads[static_cast<size_t>(index)];
    // Half a cover before the failure: what a designer leaves behind when it gives up.
    s.boxes.clear();
    // Grows the album's own photo list, a change outside the spread. A caller that put back just
    // the spread would be caught by the comparison of whole albums.
    if (addsPhoto) sess.design->photos.push_back(sess.design->photos.front());
    for (const std::string& l : lines) s.texts.push_back(designBox(l));
    if (throws) throw std::runtime_error("drawing broke");
    if (fail) return core::fail("the designer gave up");
    // Set on success alone, so a failed draw still carries the earlier layout name.
    s.layoutName = "cover: " + std::string(id);
    return {};
  }
  core::Status catalogue(session& sess, int64_t index, std::string_view id, const std::vector<int64_t>& picks,
                         std::string_view title, std::string_view date, const covers::measurer&) const override {
    return draw("catalogue", sess, index, id, picks, title, date);
  }
  core::Status quiet(session& sess, int64_t index, std::string_view id, const std::vector<int64_t>& picks,
                     std::string_view title, std::string_view date) const override {
    return draw("quiet", sess, index, id, picks, title, date);
  }
  core::Status classic(session& sess, int64_t index, std::string_view id, const std::vector<int64_t>& picks,
                       std::string_view title, std::string_view date) const override {
    return draw("classic", sess, index, id, picks, title, date);
  }
  core::Status finish(session&, int64_t, std::string_view id) const override {
    calls.push_back({"finish", std::string(id), "", "", {}});
    return {};
  }
  // Refusing "block" lets a test see what becomes of a paper look that cannot be applied, although
  // its name is known.
  bool paperLook(session&, int64_t, std::string_view id) const override {
    calls.push_back({"paper", std::string(id), "", "", {}});
    return id != "block";
  }
};

// A library album of Anna & Ben, dated 14 June 2025: a cover showing photos 1 (small, front),
// 7 (large, front) and 2 (back), and two spreads showing photos 0 to 5. Photo 3 is the strongest.
struct coverAlbum {
  session sess;
  editContext ctx;
  // Shared with the session, so a test can set the failure flags and read the calls while the
  // session uses the same object.
  std::shared_ptr<recordingDesigners> designers = std::make_shared<recordingDesigners>();

  coverAlbum() {
    auto a = std::make_shared<album::Album>();
    a->spec = album::NewSpec(12, 12, 3);
    // Each ID equals the photo's place in the list. Photos 6, 8 and 9 stand on no spread, which
    // lets the tests tell placed photos from the rest.
    for (int64_t i = 0; i < 10; ++i) {
      photo::Photo p;
      p.ID = i;
      p.Aspect = 1.5;
      p.Judged = true;
      p.Sharpness = i == 3 ? 0.9 : 0.1 + 0.01 * static_cast<double>(i);
      a->photos.push_back(p);
    }
    album::Spread cover;
    cover.kind = "cover";
    cover.layoutName = "cover: plain";
    // The boxes are stored as 1, 2, 7, unlike the expected pick order 7, 1, 2, so a test cannot
    // pass by reading them in stored order.
    cover.boxes.push_back(boxAt(1, 13, 1, 2, 2));
    cover.boxes.push_back(boxAt(2, 1, 1, 8, 8));
    cover.boxes.push_back(boxAt(7, 14, 2, 8, 8));
    a->spreads.push_back(cover);
    for (int spread = 0; spread < 2; ++spread) {
      album::Spread s;
      // Gives photos 0, 1, 2 on the first spread and 3, 4, 5 on the second, at x = 1, 5 and 9.
      for (int64_t j = 0; j < 3; ++j) s.boxes.push_back(boxAt(spread * 3 + j, 1 + 4 * static_cast<double>(j), 1, 3, 3));
      a->spreads.push_back(s);
    }
    a->coverDate = "14 JUNE 2025";
    sess.design = a;
    sess.projectID = "0123456789abcdef";
    // One entry for each of the three spreads: the cover and the two inside.
    sess.options.resize(3);
    sess.optionShown.resize(3);
    projects::Project record;
    record.id = sess.projectID;
    record.name = "Album";
    record.client = "Anna & Ben";
    ctx.record = record;
    sess.designers = designers;
  }
  album::Spread& cover() { return sess.design->spreads[0]; }
  // Works on spread 0, the cover. With `fresh` false the kept photos and typed words carry over;
  // with true they are dropped.
  core::Status design(std::string_view name, bool fresh = false) {
    return designSpreadWith(sess, ctx, 0, name, fresh, em);
  }
  // Needs at least one recorded call, since back() on an empty vector is undefined. Tests where no
  // call may have happened look at calls.empty() instead.
  const call& last() const { return designers->calls.back(); }
};

TEST(SpreadDesigns, EveryNameReachesItsDesigner) {
  struct route {
    std::string_view name, designer;
  };
  for (const route& r : std::vector<route>{{"band", "catalogue"},
                                           {"plain", "catalogue"},
                                           {"stamp", "quiet"},
                                           {"tiltstamp", "quiet"},
                                           {"magazine", "classic"},
                                           {"book", "classic"},
                                           {"stamps", "finish"},
                                           {"taped", "finish"},
                                           {"ghost", "paper"}}) {
    SCOPED_TRACE(r.name);
    // A new album for each name keeps the count of one call meaningful and stops one route's words
    // from reaching the next.
    coverAlbum o;
    o.sess.designNames = "old";
    ASSERT_TRUE(o.design(r.name));
    ASSERT_EQ(o.designers->calls.size(), 1u);
    EXPECT_EQ(o.last().designer, r.designer);
    EXPECT_EQ(o.last().id, r.name);
    EXPECT_EQ(o.sess.designNames, "Anna & Ben") << "every name that gets this far sets the cover words";
    EXPECT_EQ(o.sess.designDate, "14 JUNE 2025");
  }
}

TEST(SpreadDesigns, NamesNoDesignerDrawsAreRefused) {
  // "Band" shows that names match by exact case. "block" is a real paper look, but the fake turns
  // it down, and that refusal must surface as the same unknown-design message.
  for (std::string_view name : {"", "Band", "unheard-of", "block"}) {
    coverAlbum o;
    auto st = o.design(name);
    ASSERT_FALSE(st) << name;
    EXPECT_EQ(st.error().message(), "unknown design \"" + std::string(name) + "\"");
  }
}

TEST(SpreadDesigns, NoPhotoAnywhereRefusesAndChangesNothing) {
  coverAlbum o;
  for (album::Spread& s : o.sess.design->spreads) s.boxes.clear();
  // Words alone are not enough to design from, and they must survive the refusal.
  o.cover().texts.push_back(designBox("ANNA & BEN"));
  const album::Album before = *o.sess.design;
  auto st = o.design("plain");
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().message(), "put a photo on this spread first");
  // Comparing the written form covers the whole album, not just the cover.
  EXPECT_EQ(album::WriteAlbum(*o.sess.design), album::WriteAlbum(before));
  EXPECT_TRUE(o.designers->calls.empty());
}

TEST(SpreadDesigns, ACoverWithoutPhotosTakesThePlacedOnes) {
  coverAlbum o;
  // The cover is emptied while photos 0 to 5 stay on the inner spreads, so those are what the
  // design has to draw on.
  o.cover().boxes.clear();
  ASSERT_TRUE(o.design("plain"));
  const std::vector<int64_t>& picks = o.last().picks;
  ASSERT_FALSE(picks.empty());
  EXPECT_EQ(picks.front(), 3) << "the strongest placed photo leads";
}

TEST(SpreadDesigns, KeptPhotosComeFirstAndPicksNeverRepeat) {
  coverAlbum o;
  ASSERT_TRUE(o.design("plain"));
  std::vector<int64_t> picks = o.last().picks;
  ASSERT_GE(picks.size(), 3u);
  // Photo 7 (8 by 8) and photo 1 (2 by 2) are on the front, photo 2 (8 by 8) on the back: the page
  // counts before the size, so the small front photo still precedes the large back one.
  EXPECT_EQ((std::vector<int64_t>(picks.begin(), picks.begin() + 3)), (std::vector<int64_t>{7, 1, 2}));
  // Sorting brings equal ids together, which adjacent_find needs to see a repeat.
  std::sort(picks.begin(), picks.end());
  EXPECT_EQ(std::adjacent_find(picks.begin(), picks.end()), picks.end());
  // Every placed photo is among them, and nothing outside the album's photo list.
  EXPECT_EQ(picks, (std::vector<int64_t>{0, 1, 2, 3, 4, 5, 7}));

  // A second album is needed because the first design cleared the cover's boxes, leaving no kept
  // photos to ignore.
  coverAlbum fresh;
  ASSERT_TRUE(fresh.design("plain", true));
  EXPECT_EQ(fresh.last().picks.front(), 3) << "a fresh cover chooses anew";
}

TEST(SpreadDesigns, PhotosOutsideTheListAreNeverPicks) {
  coverAlbum o;
  for (album::Spread& s : o.sess.design->spreads) {
    // The ids become 100 to 107 while the list holds ten photos, so boxes exist but none names a
    // photo. The refusal is the same as for an album with no boxes.
    for (album::PhotoBox& b : s.boxes) b.photoId += 100;
  }
  auto st = o.design("plain");
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().message(), "put a photo on this spread first");
  EXPECT_TRUE(o.designers->calls.empty());
}

TEST(SpreadDesigns, AFailedCoverDesignLeavesTheSpreadAsItWas) {
  for (bool fresh : {false, true}) {
    coverAlbum o;
    o.designers->fail = true;
    // Without the failure, a plain redesign would make "THE SMITHS" the cover title and a fresh
    // one would clear it. "Kept" must come back in both cases.
    o.cover().texts.push_back(designBox("THE SMITHS", "ANNA & BEN", 40));
    o.cover().blocks.push_back(album::Block{});
    o.cover().texture = album::Texture{.name = "linen", .strength = 0.3, .page = ""};
    o.sess.design->coverTitle = "Kept";
    const album::Spread before = o.cover();
    auto st = o.design("stamp", fresh);
    ASSERT_FALSE(st);
    EXPECT_EQ(st.error().message(), "the designer gave up");
    EXPECT_EQ(o.cover(), before) << fresh;
    EXPECT_EQ(o.sess.design->coverTitle, "Kept");
  }
}

TEST(SpreadDesigns, QuietAndClassicLooksGetTheTitleOnOneLine) {
  coverAlbum o;
  // The break is kept for "band", a catalogue design, and becomes a space for "stamp", a quiet
  // one.
  o.sess.design->coverTitle = "Anna\n& Ben";
  ASSERT_TRUE(o.design("stamp"));
  EXPECT_EQ(o.last().title, "Anna & Ben");
  ASSERT_TRUE(o.design("band"));
  EXPECT_EQ(o.last().title, "Anna\n& Ben");
}

TEST(SpreadDesigns, TypedWordsSurviveARedesign) {
  // The title typed over, the date typed over, and a line the new design does not write.
  coverAlbum o;
  o.cover().texts = {designBox("The Smiths", "ANNA & BEN", 40), designBox("3 March 2024", "14 JUNE 2025", 10),
                     designBox("Our day", "OUR WEDDING", 10)};
  // The third line is the same date in another form, so the typed date has to be rewritten in that
  // form too: "3 March 2024" becomes "03.03.2024". No line matches "OUR WEDDING", so "Our day" is
  // gone afterwards.
  o.designers->lines = {"ANNA & BEN", "14 JUNE 2025", "14.06.2025"};
  ASSERT_TRUE(o.design("band"));
  EXPECT_EQ(o.sess.design->coverTitle, "The Smiths");
  EXPECT_EQ(o.last().title, "The Smiths");
  std::vector<std::string> texts, wrote;
  for (const album::TextBox& t : o.cover().texts) {
    texts.push_back(t.text);
    wrote.push_back(t.wrote);
  }
  // The first text stays "ANNA & BEN" because the fake ignores the title it is given; the typed
  // title is checked through coverTitle and the recorded call instead. The typed date takes on the
  // capitals of the line it replaces.
  EXPECT_EQ(texts, (std::vector<std::string>{"ANNA & BEN", "3 MARCH 2024", "03.03.2024"}));
  EXPECT_EQ(wrote, (std::vector<std::string>{"ANNA & BEN", "14 JUNE 2025", "14.06.2025"}))
      << "the typed date still counts as typed at the next redesign";

  // A fresh design drops every typed word and the typed title.
  ASSERT_TRUE(o.design("band", true));
  EXPECT_EQ(o.sess.design->coverTitle, "");
  EXPECT_EQ(o.last().title, "Anna & Ben");
  EXPECT_EQ(o.cover().texts[1].text, "14 JUNE 2025");
}

TEST(SpreadDesigns, RealDesignsKeepTheTypedTitleAndDate) {
  coverAlbum o;
  // With no designers set in the session, the real designs draw.
  o.sess.designers.reset();
  ASSERT_TRUE(o.design("plain"));
  for (album::TextBox& t : o.cover().texts) {
    // Straight after a design both fields agree, so changing `text` alone below is the same as a
    // person typing over the line.
    ASSERT_EQ(t.wrote, t.text);
    if (covers::flatWords(t.text) == "Anna & Ben") t.text = "The Smiths";
    if (t.text == "14 JUNE 2025") t.text = "3 March 2024";
  }
  ASSERT_TRUE(o.design("typeset"));
  EXPECT_EQ(o.sess.design->coverTitle, "The Smiths");
  std::vector<std::string> texts;
  for (const album::TextBox& t : o.cover().texts) texts.push_back(covers::flatWords(t.text));
  EXPECT_NE(std::find(texts.begin(), texts.end(), "THE SMITHS"), texts.end()) << ::testing::PrintToString(texts);
  EXPECT_NE(std::find(texts.begin(), texts.end(), "3 MARCH 2024"), texts.end()) << ::testing::PrintToString(texts);
  EXPECT_EQ(o.cover().layoutName, "cover: typeset");
}

TEST(TypedCoverWords, TheLargerTypedTitleWins) {
  coverAlbum o;
  // Set by hand because coverTitle is called directly here, without design() to fill in the words
  // it compares with.
  o.sess.designNames = "Anna & Ben";
  o.sess.designDate = "14 JUNE 2025";
  // Each entry is what the design wrote, what stands there now, and its size. Four match the names
  // whatever their case or line breaks. "Large" at 30 beats 20 and 10, while the blank one loses
  // in spite of its 50.
  const std::vector<typedLine> lines = {{"ANNA & BEN", "Small", 10},
                                        {"Anna\n& Ben", "Large", 30},
                                        {"anna & ben", "Middle", 20},
                                        {"Anna & Ben", "  ", 50},
                                        {"OUR WEDDING", "Our day", 12}};
  const titleAndLines t = coverTitle(o.sess, lines, false);
  EXPECT_EQ(o.sess.design->coverTitle, "Large");
  EXPECT_EQ(t.title, "Large");
  EXPECT_EQ(t.rest, (std::vector<typedLine>{{"OUR WEDDING", "Our day", 12}}));

  // A blank typed title leaves the title as it was.
  coverAlbum blank;
  blank.sess.designNames = "Anna & Ben";
  EXPECT_EQ(coverTitle(blank.sess, {{"Anna & Ben", " ", 30}}, false).title, "Anna & Ben");
  EXPECT_EQ(blank.sess.design->coverTitle, "");
}

TEST(TypedCoverWords, TypedLinesAreThoseThatDifferFromWhatWasWritten) {
  album::TextBox mine;
  mine.text = "mine";
  const std::vector<album::TextBox> boxes = {designBox("Same ", " Same"), designBox("old cover"),
                                             designBox("same", "Same", 12), mine, designBox("", "GONE", 8)};
  // Outer spaces make no difference, but case does, and a line emptied by hand counts as typed
  // with empty text. "old cover" has no `wrote` to differ from, and `mine` is not a design's line.
  EXPECT_EQ(typedLines(boxes), (std::vector<typedLine>{{"Same", "same", 12}, {"GONE", "", 8}}));
  album::Spread s;
  s.texts = boxes;
  markWrote(s);
  EXPECT_EQ(s.texts[1].wrote, "old cover");
  EXPECT_EQ(s.texts[3].wrote, "") << "only design words are marked";
}

TEST(TypedCoverWords, AnOlderCoverLearnsWhatItsDesignWrote) {
  coverAlbum o;
  o.designers->lines = {"ONE", "TWO", "THREE"};
  o.designers->addsPhoto = true;
  // None of these has a `wrote`, so the design named by the layout, "plain", must be drawn again
  // to learn it. "one" and "Three " resemble drawn lines; "typed" is expected to get the remaining
  // "TWO", which marks it as changed.
  o.cover().texts = {designBox("one"), designBox("typed"), designBox("Three ")};
  o.sess.designNames = "names before";
  o.sess.optionShown[0] = 2;
  album::Album before = *o.sess.design;
  fillWrote(o.sess, o.ctx, 0, em);
  ASSERT_EQ(o.designers->calls.size(), 1u);
  EXPECT_EQ(o.last().id, "plain");
  std::vector<std::string> wrote;
  for (const album::TextBox& t : o.cover().texts) wrote.push_back(t.wrote);
  EXPECT_EQ(wrote, (std::vector<std::string>{"ONE", "TWO", "THREE"}));
  // The filled `wrote` fields are the one permitted difference, so they are cleared before the
  // albums are compared.
  for (album::TextBox& t : o.sess.design->spreads[0].texts) t.wrote.clear();
  EXPECT_EQ(album::WriteAlbum(*o.sess.design), album::WriteAlbum(before)) << "the scratch design is never left behind";
  EXPECT_EQ(o.sess.designNames, "names before");
  EXPECT_EQ(o.sess.optionShown[0], 2);
}

TEST(TypedCoverWords, AnOlderCoverWithoutADrawableDesignKeepsItsOwnWords) {
  for (bool throws : {false, true}) {
    coverAlbum o;
    // Each pass sets one kind of failure: an exception that must reach the caller, or an error
    // status that fillWrote absorbs.
    o.designers->fail = !throws;
    o.designers->throws = throws;
    o.cover().texts = {designBox("one"), designBox("two")};
    o.sess.designDate = "date before";
    const album::Album before = *o.sess.design;
    if (throws) {
      EXPECT_THROW(fillWrote(o.sess, o.ctx, 0, em), std::runtime_error);
      EXPECT_EQ(album::WriteAlbum(*o.sess.design), album::WriteAlbum(before)) << "put back on the way out of a failure";
    } else {
      fillWrote(o.sess, o.ctx, 0, em);
      // When the design cannot be drawn, each line is taken as the design's own, so none counts as
      // typed.
      EXPECT_EQ(o.cover().texts[0].wrote, "one");
      EXPECT_EQ(o.cover().texts[1].wrote, "two");
    }
    EXPECT_EQ(o.sess.designDate, "date before");
  }
}

TEST(SpreadDesigns, CoverPhotosNowFrontFirstLargerFirst) {
  album::Spread s;
  // On the front, photo 2 counts with its 4 by 4 box (area 16) ahead of photo 4 (area 9). On the
  // back come 1, 3 and 5 with areas 81, 36 and 1. Photo 3 spans 8 to 14, but its centre at 11 puts
  // it on the back.
  s.boxes = {boxAt(1, 1, 1, 9, 9), boxAt(2, 13, 1, 2, 2), boxAt(3, 8, 1, 6, 6), boxAt(4, 14, 4, 3, 3),
             boxAt(2, 16, 8, 4, 4), boxAt(5, 2, 1, 1, 1)};
  // The front page (centres at or right of 12) first; photo 2 once, at its larger box's place.
  EXPECT_EQ(coverPhotosNow(12, s), (std::vector<int64_t>{2, 4, 1, 3, 5}));
  album::Spread onFold;
  // Photo 9 runs from 10 to 14, so its centre is exactly 12.
  onFold.boxes = {boxAt(8, 1, 1, 2, 2), boxAt(9, 10, 1, 4, 4)};
  EXPECT_EQ(coverPhotosNow(12, onFold), (std::vector<int64_t>{9, 8})) << "a centre on the fold is on the front";
}

TEST(SpreadDesigns, TopUpAndKeptFirst) {
  std::vector<photo::Photo> photos(6);
  for (size_t i = 0; i < photos.size(); ++i) {
    photos[i].Judged = true;
    // Photo 4 alone stands out; the others tie, so the pool's order has to decide among them.
    photos[i].Sharpness = i == 4 ? 0.9 : 0.2;
  }
  struct topUpCase {
    std::vector<int64_t> pool, picks;
    // The wanted total, counting the photos already in `picks`, not the number to add.
    size_t n;
    std::vector<int64_t> want;
  };
  for (const topUpCase& c : std::vector<topUpCase>{
           {{0, 1, 2, 3, 4, 5}, {2}, 4, {2, 4, 0, 1}},         // strongest first, then the pool's order
           {{0, 4, 2}, {2}, 14, {2, 4, 0}},                     // a small pool: all of the rest
           {{0, 1}, {5, 4, 3}, 3, {5, 4, 3}},                   // already full
           {{}, {1}, 14, {1}},
       }) {
    EXPECT_EQ(topUp(photos, c.pool, c.picks, c.n), c.want) << ::testing::PrintToString(c.pool);
  }
  // The first list leads in its own order and the second adds what is new: 7 and 1, then 3 and 9.
  EXPECT_EQ(keptFirst({7, 1, 7}, {3, 1, 9, 3}), (std::vector<int64_t>{7, 1, 3, 9}));
}

TEST(SpreadDesigns, NameListsDoNotOverlap) {
  EXPECT_EQ(covers::classicLooks().size(), 20u);
  EXPECT_EQ(covers::quietLooks().size(), 13u);
  EXPECT_EQ(covers::quietLooks().front(), "vintage");
  EXPECT_EQ(covers::finishes(), (std::vector<std::string_view>{"taped", "washi", "clipped", "pinned", "corners", "polaroids",
                                                       "stamps"}));
  EXPECT_EQ(covers::paperLooks(), (std::vector<std::string_view>{"textured", "twotone", "block", "ghost"}));
  std::vector<std::string_view> all(covers::coverDesignIDs().begin(), covers::coverDesignIDs().end());
  // The lists are returned by reference, so their addresses can be gathered here and the string
  // views stay valid.
  for (const auto* list : {&covers::classicLooks(), &covers::finishes(), &covers::paperLooks()}) all.insert(all.end(), list->begin(), list->end());
  // The sum is 186. Adding or removing a design in one of these lists means changing its number
  // here.
  EXPECT_EQ(all.size(), 155u + 20 + 7 + 4);
  std::sort(all.begin(), all.end());
  // A name held by two lists would leave it unclear which designer should draw it.
  EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end());
  for (std::string_view look : covers::classicLooks()) EXPECT_FALSE(covers::labelOfDesign(look).empty()) << look;
}

}  // namespace
}  // namespace studio
