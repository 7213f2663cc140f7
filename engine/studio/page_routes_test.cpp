/*
 * Runs a studio service in-process and checks what its page routes do to an album: words on a
 * spread, page kinds, the cover and closing page, decorations, and the pictures, fonts and cover
 * designs the editor asks for. A typical test opens a small made-up album, sends a request, then
 * checks the answer, the album as it stands afterwards and the step labels. Refusals come in two
 * forms: expectRefused for edits turned down with an explanation, and expectPlain for bare text
 * answers. Services are made inside the tests, but the temporary home folder is shared by the
 * whole program, so files put there outlive the test that wrote them.
 */
#include <gtest/gtest.h>

#include "album/rules.h"
#include "core/home_testing.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "album/json.h"
#include "covers/designs.h"
#include "fonts/fontfiles.h"
#include "fonts/fonts.h"
#include "ornament/ornament.h"
#include "studio/box_edits_testing.h"
#include "studio/edit/layout_choice.h"

namespace studio {
namespace {

namespace fs = std::filesystem;
using namespace boxtest;

// Every test of this program shares one home folder, set before anything asks for a folder.
[[maybe_unused]] auto* home = coretest::useTemporaryHome("tv-pages");

// A text box with its look filled in and an area that fits on the left page. Font, colour and
// alignment equal the defaults a new text gets, but the size of 20 is this helper's own.
album::TextBox textWith(int64_t id, std::string words) {
  album::TextBox t;
  t.id = id;
  t.text = std::move(words);
  t.area = {1, 1, 4, 1};
  t.font = "Georgia";
  t.size = 20;
  t.colour = "#1A1A1A";
  t.align = "center";
  return t;
}

// The pointer reaches into the spread passed in, so that spread has to outlive it: callers keep
// the album in a local before asking. Null when no text has the id.
const album::TextBox* textOf(const album::Spread& s, int64_t id) {
  for (const auto& t : s.texts)
    if (t.id == id) return &t;
  return nullptr;
}

// Counts labels, not successful edits. A refused edit can leave a label too, so this tells
// requests that got as far as being an edit from those turned away earlier.
size_t steps(Service& svc) { return svc.labels().size(); }

// The route ends its text with a newline, which is added here; callers pass the sentence without
// it.
void expectPlain(const Response& r, int status, std::string_view text) {
  EXPECT_EQ(r.status, status);
  EXPECT_EQ(r.headers.get("Content-Type"), "text/plain; charset=utf-8");
  EXPECT_EQ(r.body, std::string(text) + "\n");
}

// ---- texts ----

TEST(Texts, ANewTextTakesTheDefaultsAndLimitsAndTheNextIdOfTheAlbum) {
  Service svc;
  svc.open(editAlbum({"", ""}));
  // Each value sent is one the route has to correct. Size 2 is raised to 4, a turn of 270 is cut
  // to 180 rather than wrapped to -90, spacing -1 becomes -0.1, the trailing blanks and newlines
  // go, and the id 40 is ignored.
  auto res = svc.post("/api/spreads/0/texts", R"({"text":"Hi  \n\n","size":2,"rotate":270,"spacing":-1,"id":40})");
  ASSERT_EQ(res.status, 200) << res.body;
  auto body = bodyOf(res);
  ASSERT_TRUE(body.contains("album"));
  EXPECT_TRUE(body["album"].contains("spreads"));
  EXPECT_EQ(body["textId"].get<int64_t>(), 1) << "the first text of an album";
  // A copy of the list, so that the reference t taken from it stays good to the end of the test.
  const auto texts = svc.albumNow().spreads[0].texts;
  ASSERT_EQ(texts.size(), 1u);
  const album::TextBox& t = texts[0];
  EXPECT_EQ(t.id, 1);
  EXPECT_EQ(t.text, "Hi");
  EXPECT_EQ(t.size, 4);
  EXPECT_EQ(t.rotate, 180);
  EXPECT_EQ(t.spacing, -0.1);
  EXPECT_EQ(t.font, "Georgia");
  EXPECT_EQ(t.colour, "#1A1A1A");
  EXPECT_EQ(t.align, "center");
  expectArea(t.area, {0, 0, 0.5, 0.5});  // no area sent: the smallest box in the corner
  EXPECT_EQ(svc.labels(), std::vector<std::string>{"Added words to spread 1"});
}

// Ids are unique across the album, not per spread. The new text lands on the empty middle spread:
// numbering by spread would give it 1 and counting the texts would give 3, while one past the
// highest id gives 8.
TEST(Texts, AfterTextsThreeAndSevenAnywhereTheNextIsEight) {
  Service svc;
  album::Album a = editAlbum({"cover", "", ""});
  a.spreads[0].texts = {textWith(3, "a")};
  a.spreads[2].texts = {textWith(7, "b")};
  svc.open(a);
  auto res = svc.post("/api/spreads/1/texts", R"({"text":"c"})");
  ASSERT_EQ(res.status, 200) << res.body;
  EXPECT_EQ(bodyOf(res)["textId"].get<int64_t>(), 8);
  EXPECT_EQ(svc.albumNow().spreads[1].texts.at(0).id, 8);
}

// Calls checkText directly, without a service, so each rule is seen apart from the route. A row is
// a JSON body and the fields it should end up with.
TEST(CheckText, DefaultsAndLimits) {
  struct row {
    std::string body;
    std::function<void(const album::TextBox&)> check;
  };
  // Trimming takes spaces and newlines off the end but stops at a tab, so "tab\t \n" keeps its
  // tab. A text of nothing but blanks becomes empty and still passes the check.
  const std::vector<row> rows = {
      {R"({"size":500})", [](const auto& t) { EXPECT_EQ(t.size, 400); }},
      {R"({"text":"tab\t \n"})", [](const auto& t) { EXPECT_EQ(t.text, "tab\t"); }},
      {R"({"text":" \n "})", [](const auto& t) { EXPECT_EQ(t.text, ""); }},
      {R"({"align":"right"})", [](const auto& t) { EXPECT_EQ(t.align, "right"); }},
      {R"({"align":"justify"})", [](const auto& t) { EXPECT_EQ(t.align, "center"); }},
      {R"({"colour":"#abcdef","fill":"#ABCDEF","outlineColour":""})",
       [](const auto& t) {
         // The case of hex digits is kept as sent, and an empty colour is accepted beside the
         // six-digit ones.
         EXPECT_EQ(t.colour, "#abcdef");
         EXPECT_EQ(t.fill, "#ABCDEF");
         EXPECT_EQ(t.outlineColour, "");
       }},
      {R"({"fillShape":"pill","fillFit":"words"})",
       [](const auto& t) {
         EXPECT_EQ(t.fillShape, "pill");
         EXPECT_EQ(t.fillFit, "words");
       }},
      {R"({"fillShape":"star","fillFit":"page"})",
       [](const auto& t) {
         // Unknown fill words fall back to the empty string, whereas an unknown alignment falls
         // back to "center".
         EXPECT_EQ(t.fillShape, "");
         EXPECT_EQ(t.fillFit, "");
       }},
      {R"({"fillClear":2,"shadow":-1,"outline":1,"spacing":3,"rotate":-400})",
       [](const auto& t) {
         // Numbers are clamped to the nearest limit, never refused: 2 becomes 0.9, an outline of 1
         // becomes 0.15, and -400 degrees becomes -180 instead of the equivalent -40.
         EXPECT_EQ(t.fillClear, 0.9);
         EXPECT_EQ(t.shadow, 0);
         EXPECT_EQ(t.outline, 0.15);
         EXPECT_EQ(t.spacing, 1);
         EXPECT_EQ(t.rotate, -180);
       }},
      {R"({"font":"Garamond","role":"names","stretch":1.2})",
       [](const auto& t) {
         EXPECT_EQ(t.font, "Garamond");
         EXPECT_EQ(t.role, "names");  // what the check has no rule for is kept as sent
         EXPECT_EQ(t.stretch, 1.2);
       }},
      // Pages 12 × 10: the spread is 24 wide.
      {R"({"area":{"x":30,"y":-2,"width":40,"height":0.1}})",
       [](const auto& t) { expectArea(t.area, {0, 0, 24, 0.5}); }},
      {R"({"area":{"x":20,"y":9,"width":6,"height":3}})", [](const auto& t) { expectArea(t.area, {18, 7, 6, 3}); }},
  };
  // The page sizes here decide the two area rows. In the first, a width of 40 is cut to 24, which
  // leaves only x = 0, and the height is raised to 0.5. In the second the size fits, so the box is
  // only pushed back: x = 24 - 6 = 18 and y = 10 - 3 = 7.
  album::Spec spec = editAlbum({""}).spec;
  for (const auto& c : rows) {
    SCOPED_TRACE(c.body);
    // A fresh box for each row, so nothing a former row set can pass for a default.
    album::TextBox t;
    ASSERT_TRUE(album::Decode(*core::json::parse(c.body), t));
    ASSERT_TRUE(checkText(t, spec));
    c.check(t);
  }
}

TEST(Texts, AColourThatIsNotHexIsRefusedInEveryColourField) {
  Service svc;
  svc.open(editAlbum({""}));
  for (std::string field : {"colour", "fill", "outlineColour"}) {
    // One example for each way to miss the form: a colour name, a digit too few, a digit too many,
    // and a letter beyond f.
    for (std::string bad : {"red", "#12345", "#1234567", "#12345g"}) {
      SCOPED_TRACE(field + " " + bad);
      auto res = svc.post("/api/spreads/0/texts", R"({"text":"x",")" + field + R"(":")" + bad + R"("})");
      expectRefused(res, "colours look like #1A1A1A");
      EXPECT_TRUE(svc.albumNow().spreads[0].texts.empty());
    }
  }
  // Nothing is normalised on a refusal, not even the fields before the bad one.
  album::TextBox t;
  // Both values would change if the box were normalised: the blanks would be trimmed and the size
  // raised to 4. The bad colour sits in outlineColour, so finding them untouched shows that the
  // colours are checked before anything is written.
  t.text = "x  ";
  t.size = 1;
  t.outlineColour = "blue";
  EXPECT_FALSE(checkText(t));
  EXPECT_EQ(t.text, "x  ");
  EXPECT_EQ(t.size, 1);
  EXPECT_EQ(t.font, "");
}

TEST(Texts, TheFirstChangeKeepsTheOldLookLaterOnesLeaveIt) {
  Service svc;
  album::Album a = editAlbum({"", ""});
  a.spreads[1].texts = {textWith(5, "Anna & Ben")};
  // Differs from the text on purpose, so that a route which refilled it from the text or from the
  // body would show.
  a.spreads[1].texts[0].wrote = "Anna";
  svc.open(a);
  // Taken from the test's own album before the first request; both changes below have to leave
  // exactly this look in `was`.
  const album::TextLook first = a.spreads[1].texts[0].Look();

  // The body also carries an id, a `wrote` and a `was`. None of them may get through: the id comes
  // from the path, `wrote` stays "Anna", and `was` is filled from the box as it stood.
  auto res = svc.post("/api/spreads/1/texts/5",
                      R"({"id":99,"text":"Anna & Ben","font":"Garamond","size":30,"wrote":"someone","was":{"font":"X"}})");
  ASSERT_EQ(res.status, 200) << res.body;
  album::Album now = svc.albumNow();
  const album::TextBox* t = textOf(now.spreads[1], 5);
  ASSERT_NE(t, nullptr) << "the path's id wins over the body's";
  EXPECT_EQ(t->font, "Garamond");
  ASSERT_TRUE(t->was.has_value());
  EXPECT_EQ(*t->was, first);
  EXPECT_EQ(t->wrote, "Anna");

  ASSERT_EQ(svc.post("/api/spreads/1/texts/5", R"({"text":"Anna","font":"Lato","size":12})").status, 200);
  // Assigning the album replaces the spreads t pointed into, so the text has to be looked up again
  // before it is used.
  now = svc.albumNow();
  t = textOf(now.spreads[1], 5);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->font, "Lato");
  // Still the look from before the first change, not the Garamond one in between.
  EXPECT_EQ(*t->was, first);
  // Two changes to the same text leave two steps with the same label; they are not folded into
  // one.
  EXPECT_EQ(svc.labels(), (std::vector<std::string>{"Changed words on spread 2", "Changed words on spread 2"}));
}

TEST(Texts, UpdateRefusals) {
  Service svc;
  album::Album a = editAlbum({"", ""});
  a.spreads[0].texts = {textWith(1, "here")};
  a.spreads[1].texts = {textWith(2, "there")};
  svc.open(a);
  // Text 2 exists, but on the other spread: the lookup goes no further than the spread named in
  // the path.
  expectRefused(svc.post("/api/spreads/0/texts/2", R"({"text":"x"})"), "that text isn't on this spread");
  expectRefused(svc.post("/api/spreads/0/texts/1", R"({"text":"x","fill":"pink"})"), "colours look like #1A1A1A");
  expectRefused(svc.post("/api/spreads/0/texts/one", R"({"text":"x"})"), "id must be a whole number");
  EXPECT_EQ(spreadsNow(svc.albumNow()), spreadsNow(a));
  // A refused edit still leaves its step; an unreadable path id is no edit.
  EXPECT_EQ(steps(svc), 2u);
}

// A text longer than any page shows is refused, whichever route brings it, and the album stays as
// it was; up to the bound, counted in characters rather than bytes, it is taken.
TEST(Texts, ATextLongerThanAnyPageShowsIsRefused) {
  const std::string refusal =
      "this text is longer than any page can show: a text box holds at most 20,000 characters";
  auto repeated = [](std::string_view piece, size_t times) {
    std::string out;
    for (size_t i = 0; i < times; ++i) out += piece;
    return out;
  };
  // One character past the bound, so an off-by-one in the limit shows in one of the two.
  const std::string atBound = repeated("a", album::kMostTextCharacters), past = atBound + "b";
  // Has twice as many bytes as characters, so a bound counted in bytes would refuse it.
  const std::string accentsAtBound = repeated("\u00e9", album::kMostTextCharacters);  // two bytes each
  struct Case {
    const char* what;
    std::string route, body;
    bool taken;
  } cases[] = {
      {"a new text at the bound", "/api/spreads/0/texts", R"({"text":")" + atBound + R"("})", true},
      {"a new text past it", "/api/spreads/0/texts", R"({"text":")" + past + R"("})", false},
      {"accented letters at the bound", "/api/spreads/0/texts", R"({"text":")" + accentsAtBound + R"("})", true},
      {"accented letters past it", "/api/spreads/0/texts", R"({"text":")" + accentsAtBound + R"(x"})", false},
      {"a changed text past it", "/api/spreads/0/texts/1", R"({"text":")" + past + R"("})", false},
      {"several texts, one past it", "/api/spreads/0/texts/several",
       R"({"texts":[{"id":1,"text":"short"},{"id":2,"text":")" + past + R"("}]})", false},
  };
  for (const auto& c : cases) {
    // A new service and album for each case, so a text that was taken cannot alter the count the
    // next case expects.
    Service svc;
    album::Album a = editAlbum({"", ""});
    a.spreads[0].texts = {textWith(1, "one"), textWith(2, "two")};
    svc.open(a);
    Response res = svc.post(c.route, c.body);
    if (c.taken) {
      // The answer carries the album with its very long text, so only the start of it goes into
      // the failure message.
      EXPECT_EQ(res.status, 200) << c.what << ": " << res.body.substr(0, 200);
      // Two texts were there and both cases that are taken add one. A case that is taken but
      // changes an existing text would need another expectation here.
      EXPECT_EQ(svc.albumNow().spreads[0].texts.size(), 3u) << c.what;
    } else {
      // For the request with several texts this also means that the first one, "short", was not
      // applied although it is valid.
      expectRefused(res, refusal);
      EXPECT_EQ(spreadsNow(svc.albumNow()), spreadsNow(a)) << c.what;
    }
  }
}

TEST(Texts, SeveralAreChangedTogetherOrNotAtAll) {
  Service svc;
  album::Album a = editAlbum({"", ""});
  a.spreads[0].texts = {textWith(1, "one"), textWith(2, "two")};
  a.spreads[1].texts = {textWith(3, "three")};
  svc.open(a);

  // Text 1 is fine and comes first; text 3 is on the other spread. Changing texts one by one until
  // the bad id turned up would leave "uno" behind.
  expectRefused(svc.post("/api/spreads/0/texts/several", R"({"texts":[{"id":1,"text":"uno"},{"id":3,"text":"tres"}]})"),
                "that text isn't on this spread");
  EXPECT_EQ(svc.albumNow().spreads[0].texts, a.spreads[0].texts) << "the first text as before the request";

  // Sent in the opposite order to the spread's list, so matching by position instead of by id
  // would swap the words.
  auto res = svc.post("/api/spreads/0/texts/several", R"({"texts":[{"id":2,"text":"dos"},{"id":1,"text":"uno"}]})");
  ASSERT_EQ(res.status, 200) << res.body;
  const auto texts = svc.albumNow().spreads[0].texts;
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0].text, "uno");
  EXPECT_EQ(texts[1].text, "dos") << "each text keeps its place in the list";
  EXPECT_EQ(svc.labels().back(), "Changed words on spread 1");
}

TEST(Texts, DeleteRemovesThatIdAndAnUnknownIdChangesNothing) {
  Service svc;
  album::Album a = editAlbum({""});
  a.spreads[0].texts = {textWith(1, "one"), textWith(2, "two")};
  svc.open(a);
  // Deleting an id that isn't there answers 200, so repeating a delete is no error.
  ASSERT_EQ(svc.post("/api/spreads/0/texts/9/delete").status, 200);
  EXPECT_EQ(svc.albumNow().spreads[0].texts.size(), 2u);
  ASSERT_EQ(svc.post("/api/spreads/0/texts/1/delete").status, 200);
  const auto texts = svc.albumNow().spreads[0].texts;
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].id, 2);
  EXPECT_EQ(svc.labels().back(), "Deleted words on spread 1");
}

// ---- page kinds, cover and closing page ----

TEST(PageKinds, OnlyNormalOpeningOrClosingAndNeverOnTheCover) {
  Service svc;
  album::Album a = editAlbum({"cover", "", ""});
  svc.open(a);
  // "cover" is a kind spreads do have, yet it can't be set through this route, and "Opening" shows
  // that the words are compared with their case.
  for (std::string kind : {"middle", "cover", "Opening"}) {
    expectRefused(svc.post("/api/spreads/1/kind", R"({"kind":")" + kind + R"("})"),
                  "a spread can be normal, the opening page or the closing page");
  }
  expectRefused(svc.post("/api/spreads/0/kind", R"({"kind":"opening"})"), "the cover stays the cover; remove it instead");
  // The empty kind means a normal spread, so this would quietly turn the cover into one; it is
  // refused like the others.
  expectRefused(svc.post("/api/spreads/0/kind", R"({"kind":""})"), "the cover stays the cover; remove it instead");
  EXPECT_EQ(svc.kinds(), (std::vector<std::string>{"cover", "", ""}));
  // Three kinds refused on the normal spread and two on the cover.
  EXPECT_EQ(steps(svc), 5u) << "refused edits still leave their steps";
}

TEST(PageKinds, AnOpeningPageIsLaidOutOnItsRightPage) {
  Service svc;
  svc.open(editAlbum({"", ""}));
  ASSERT_EQ(svc.post("/api/spreads/1/kind", R"({"kind":"opening"})").status, 200);
  album::Album now = svc.albumNow();
  const album::Spread& s = now.spreads[1];
  EXPECT_EQ(s.kind, "opening");
  EXPECT_EQ(photoIDsOn(svc.s->sess, 1), (std::vector<int64_t>{1, 11}));
  // Areas are measured across the whole spread, so the right page starts at x = pageWidth, which
  // is 12 for these pages.
  for (const auto& b : s.boxes) EXPECT_GE(b.area.x, now.spec.pageWidth) << "photo " << b.photoId;
  // Paths count spreads from 0 and labels from 1, so /spreads/1/ is "spread 2".
  EXPECT_EQ(svc.labels(), std::vector<std::string>{"Page type of spread 2"});

  ASSERT_EQ(svc.post("/api/spreads/1/kind", R"({"kind":""})").status, 200);
  EXPECT_EQ(svc.kinds(), (std::vector<std::string>{"", ""}));
}

TEST(ClosingPage, AddedOnceWithItsThankYou) {
  Service svc;
  album::Album a = editAlbum({"cover", ""});
  // Puts the album's highest id on another spread, so the thank-you text has to get 5.
  a.spreads[0].texts = {textWith(4, "names")};
  svc.open(a);
  ASSERT_EQ(svc.post("/api/album/closing").status, 200);
  album::Album now = svc.albumNow();
  ASSERT_EQ(now.spreads.size(), 3u);
  // The count in the spec is kept apart from the list of spreads, and a route that adds a spread
  // has to move both.
  EXPECT_EQ(now.spec.spreads, 3);
  const album::Spread& last = now.spreads.back();
  EXPECT_EQ(last.kind, "closing");
  EXPECT_EQ(last.layoutName, "Closing page");
  EXPECT_EQ(last.index, 2);
  EXPECT_TRUE(last.boxes.empty());
  ASSERT_EQ(last.texts.size(), 1u);
  // The width expected below is the 12 of the page less a margin of 0.5 on both sides and the
  // gutter of 0.3, which makes 10.7. The box so ends at 11.2, short of the fold at 12.
  const album::TextBox& t = last.texts[0];
  EXPECT_EQ(t.id, 5);
  EXPECT_EQ(t.text, "Thank you");
  EXPECT_EQ(t.font, "Garamond");
  EXPECT_EQ(t.size, 28);
  EXPECT_EQ(t.colour, "#1A1A1A");
  EXPECT_EQ(t.align, "center");
  EXPECT_EQ(t.fill, "");
  // Margin 0.5, gutter 0.3 on 12 × 10 pages: on the left page, 0.44 page heights down.
  expectArea(t.area, {0.5, 4.4, 10.7, 1.2});

  expectRefused(svc.post("/api/album/closing"), "this album already ends with a closing page");
  EXPECT_EQ(svc.albumNow().spreads.size(), 3u);
  // The second label belongs to the refused request: the album has one closing page but two steps.
  EXPECT_EQ(svc.labels(), (std::vector<std::string>{"Added a closing page", "Added a closing page"}));
}

TEST(Cover, RemovedAndAddedOnlyWhenThatMakesSense) {
  Service svc;
  svc.open(editAlbum({"", ""}));
  expectRefused(svc.post("/api/album/cover", R"({"add":false})"), "this album has no cover");
  ASSERT_EQ(svc.post("/api/album/cover", R"({"add":true})").status, 200);
  EXPECT_EQ(svc.kinds(), (std::vector<std::string>{"cover", "", ""}));
  expectRefused(svc.post("/api/album/cover", R"({"add":true})"), "this album already has a cover");
  ASSERT_EQ(svc.post("/api/album/cover", R"({"add":false})").status, 200);
  EXPECT_EQ(svc.kinds(), (std::vector<std::string>{"", ""}));
  // Adding and removing share one label, so the label alone does not tell which was done.
  EXPECT_EQ(svc.labels().back(), "Cover put on or taken off");

  // The cover counts as a spread: with nothing else in the album, taking it off would leave none.
  Service only;
  only.open(editAlbum({"cover"}));
  expectRefused(only.post("/api/album/cover", R"({"add":false})"), "an album needs at least one spread");

  // With no album open the answer is a 404 with an error message, not one of the refusals above.
  // The closing route is sent the same body only to share the loop.
  Service none;
  for (std::string_view path : {"/api/album/cover", "/api/album/closing"}) {
    auto res = none.post(path, R"({"add":true})");
    EXPECT_EQ(res.status, 404);
    EXPECT_EQ(errorOf(res), "Create an album first.");
  }
}

// ---- decorations ----

album::Ornament ornamentOf(std::string name, int64_t part, bool held) {
  // `part` is the number that ties an ornament to blocks with the same number. A `held` ornament
  // can't be removed by itself, though clearing the list takes it too.
  album::Ornament o;
  o.name = std::move(name);
  o.area = {1, 1, 1, 1};
  o.part = part;
  o.held = held;
  return o;
}

// Apart from the part number, blocks differ only in x, which is how the tests tell which one is
// left.
album::Block blockOf(double x, int64_t part) {
  album::Block b;
  b.area = {x, 1, 2, 2};
  b.colour = "#FFFFFF";
  b.part = part;
  return b;
}

TEST(Parts, RemovingOneTakesItsPartGroupAlong) {
  Service svc;
  album::Album a = editAlbum({"", ""});
  // Two groups across both lists: the fern with the block at x = 1, and the pin with the block at
  // x = 5. Removing the fern must leave the second pair whole.
  a.spreads[1].ornaments = {ornamentOf("fern", 1, false), ornamentOf("pin", 2, false)};
  a.spreads[1].blocks = {blockOf(1, 1), blockOf(5, 2)};
  svc.open(a);
  // The index is the place in the list of that kind, not the part number.
  auto res = svc.post("/api/spreads/1/parts/remove", R"({"kind":"ornament","index":0})");
  ASSERT_EQ(res.status, 200) << res.body;
  const album::Spread s = svc.albumNow().spreads[1];
  ASSERT_EQ(s.ornaments.size(), 1u);
  EXPECT_EQ(s.ornaments[0].name, "pin");
  ASSERT_EQ(s.blocks.size(), 1u);
  EXPECT_EQ(s.blocks[0].area.x, 5);
  EXPECT_EQ(svc.labels(), std::vector<std::string>{"Removed a decoration from spread 2"});
}

TEST(Parts, WhatCannotBeRemovedAnswersPlainTextAndLeavesNoStep) {
  Service svc;
  album::Album a = editAlbum({""});
  // The held pin is the first of four reasons to say no; the others are an index past the end, a
  // kind that is no decoration, and a negative index.
  a.spreads[0].ornaments = {ornamentOf("pin", 1, true)};
  a.spreads[0].blocks = {blockOf(1, 1)};
  svc.open(a);
  const std::string before = spreadsNow(svc.albumNow());
  for (std::string body : {R"({"kind":"ornament","index":0})", R"({"kind":"block","index":3})",
                           R"({"kind":"text","index":0})", R"({"kind":"block","index":-1})"}) {
    SCOPED_TRACE(body);
    expectPlain(svc.post("/api/spreads/0/parts/remove", body), 400, "That is no longer on the page.");
  }
  // Unlike the refused edits on words and page kinds, these requests leave no step to undo.
  EXPECT_EQ(steps(svc), 0u);
  EXPECT_EQ(svc.s->sess.edits, svc.s->sess.savedEdits) << "nothing to save";
  EXPECT_EQ(spreadsNow(svc.albumNow()), before);
}

TEST(Ornaments, ClearEmptiesTheList) {
  Service svc;
  album::Album a = editAlbum({"cover", ""});
  // One of the two is held, and clearing still has to take both.
  a.spreads[0].ornaments = {ornamentOf("fern", 0, false), ornamentOf("pin", 0, true)};
  svc.open(a);
  ASSERT_EQ(svc.post("/api/spreads/0/ornaments/clear").status, 200);
  EXPECT_TRUE(svc.albumNow().spreads[0].ornaments.empty());
  EXPECT_EQ(svc.labels(), std::vector<std::string>{"Removed flowers and drawings from the cover"});
}

// ---- fonts, grain tiles and ornament pictures ----

TEST(Assets, GrainTilesAndOrnamentsByNameWithOrWithoutPng) {
  Service svc;  // no album open: the assets need none
  auto tile = svc.get("/api/textures/linen");
  ASSERT_EQ(tile.status, 200) << tile.body;
  EXPECT_EQ(tile.headers.get("Content-Type"), "image/png");
  // 365 × 24 × 3600 seconds, a year: a browser may keep the tile that long without asking again.
  EXPECT_EQ(tile.headers.get("Cache-Control"), "max-age=31536000");
  // The eight bytes that begin any PNG file, so the body is a picture and not just labelled as
  // one.
  EXPECT_TRUE(tile.body.starts_with("\x89PNG\r\n\x1a\n"));
  auto same = svc.get("/api/textures/linen.png");
  EXPECT_EQ(same.status, 200);
  EXPECT_EQ(same.body, tile.body);
  EXPECT_NE(svc.get("/api/textures/kraft").body, tile.body);

  auto pin = svc.get("/api/ornaments/pin.png");
  ASSERT_EQ(pin.status, 200);
  EXPECT_EQ(pin.headers.get("Content-Type"), "image/png");
  EXPECT_EQ(pin.headers.get("Cache-Control"), "max-age=31536000");
  EXPECT_EQ(pin.body, std::string(*ornament::File("pin")));
  EXPECT_EQ(svc.get("/api/ornaments/pin").body, pin.body);
}

TEST(Assets, TheGrainListNamesEveryGrainWhoseTileIsServed) {
  Service svc;
  auto list = svc.get("/api/textures");
  ASSERT_EQ(list.status, 200) << list.body;
  auto grains = bodyOf(list);
  ASSERT_TRUE(grains.is_array());
  std::vector<std::string> names;
  for (const auto& g : grains) {
    // Added before the checks, so names.back() can tell in a failure message which grain it was.
    names.push_back(g["name"].get<std::string>());
    EXPECT_FALSE(g["label"].get<std::string>().empty()) << names.back();
    EXPECT_EQ(svc.get("/api/textures/" + names.back()).status, 200) << names.back();
  }
  // In the order the editor offers them.
  EXPECT_EQ(names, (std::vector<std::string>{"paper", "linen", "canvas", "kraft", "mottled", "watercolour"}));
}

TEST(Assets, CoverDesignsAnswerTheFeaturedIdsAndEveryNameWithoutAnAlbum) {
  Service svc;  // no album open
  auto got = svc.get("/api/cover-designs");
  ASSERT_EQ(got.status, 200) << got.body;
  auto body = bodyOf(got);
  const auto& featured = body["designs"];
  // Stops the test when the count is off, before the places below are read. The counts are written
  // out here, so a design added to or taken from the catalogue means changing them.
  ASSERT_EQ(featured.size(), 25u) << featured.dump();
  EXPECT_EQ(featured.front(), "plain");
  EXPECT_EQ(featured[3], "bignumber");
  EXPECT_EQ(featured.back(), "ruledtitle");
  const auto& names = body["names"];
  EXPECT_EQ(names.size(), 155u);
  EXPECT_EQ(names["plain"], "Plain");
  EXPECT_EQ(names["bignumber"], "The big number");
  EXPECT_EQ(names["archway"], "Arch");
  EXPECT_EQ(names["frosted"], "Frosted");
  for (const auto& id : featured) EXPECT_TRUE(names.contains(id.get<std::string>())) << id;
}

TEST(Assets, CoverDesignsAlsoListTheClassicLooksInTheirOrder) {
  Service svc;
  const auto body = bodyOf(svc.get("/api/cover-designs"));
  const auto& classic = body["classic"];
  ASSERT_EQ(classic.size(), 20u) << classic.dump();
  EXPECT_EQ(classic.front(), "magazine");
  EXPECT_EQ(classic[7], "vintage");
  EXPECT_EQ(classic.back(), "tiltstamp");
  // Classic looks have their titles in a map of their own, classicNames, and their ids must stay
  // out of `names`.
  for (const auto& id : classic) EXPECT_FALSE(body["names"].contains(id.get<std::string>())) << id;
}

TEST(Assets, CoverDesignsNameTheClassicLooksAsTheHistoryDoes) {
  Service svc;
  const auto body = bodyOf(svc.get("/api/cover-designs"));
  const std::vector<std::pair<std::string, std::string>> want = {
      {"magazine", "Magazine"},      {"names", "Big names"},          {"date", "Big date"},
      {"clean", "Clean arch"},       {"black", "Black cover"},        {"plaque", "Plaque"},
      {"book", "Book"},              {"vintage", "Vintage panel"},    {"stamp", "Stamp"},
      {"half", "Half and half"},     {"dark", "Names on dark"},       {"postcard", "Card"},
      {"weddingtop", "Wedding on top"}, {"double", "Double exposure"}, {"fabric", "Names on linen"},
      {"row", "Three in a row"},     {"strips", "Photo strips"},      {"grid4", "Four photos"},
      {"ghoststamp", "Stamp on dark photo"}, {"tiltstamp", "Turned stamp"},
  };
  ASSERT_TRUE(body.contains("classicNames")) << body.dump();
  const auto& names = body["classicNames"];
  EXPECT_EQ(names.size(), want.size()) << body.dump();
  // A missing id reads as an empty string and fails the comparison. With the equal sizes above,
  // this shows the map holds exactly these entries; their order is not checked.
  for (const auto& [id, name] : want) EXPECT_EQ(names.value(id, std::string()), name) << id;
}

// Every design of the catalogue can be offered: each group with its name and its designs in
// catalogue order, the featured ones among them, together the whole named catalogue.
TEST(Assets, CoverDesignsListEveryDesignByItsGroup) {
  Service svc;
  const auto body = bodyOf(svc.get("/api/cover-designs"));
  ASSERT_TRUE(body.contains("groups")) << body.dump().substr(0, 300);
  const auto& groups = body["groups"];
  const std::vector<std::pair<std::string, std::string>> want = {
      {"neutral", "Neutral"},     {"birthday", "Birthday"},     {"wedding", "Wedding"},
      {"family", "Family"},       {"portrait", "Portrait"},     {"graduation", "Graduation"},
      {"newborn", "Newborn"},     {"travel", "Travel"},         {"everyday", "Everyday"}};
  ASSERT_EQ(groups.size(), want.size()) << groups.dump();
  std::vector<std::string> all;
  for (size_t g = 0; g < want.size(); ++g) {
    EXPECT_EQ(groups[g]["id"], want[g].first);
    EXPECT_EQ(groups[g]["name"], want[g].second);
    for (const auto& id : groups[g]["designs"]) all.push_back(id.get<std::string>());
  }
  // The groups joined end to end must equal the catalogue, so each group has to be one unbroken
  // run of it, with nothing missing, repeated or moved.
  EXPECT_EQ(all, std::vector<std::string>(covers::coverDesignIDs().begin(), covers::coverDesignIDs().end()));
  for (const std::string& id : all) EXPECT_TRUE(body["names"].contains(id)) << id;
  const auto& travel = groups[7]["designs"];
  EXPECT_EQ(travel.size(), 17u);
  EXPECT_EQ(travel[8], "windowseat");
}

TEST(Assets, CoverDesignsAlsoListAFullSpreadsLooksWithTheirTitles) {
  Service svc;
  const auto body = bodyOf(svc.get("/api/cover-designs"));
  // Turns a list of id and name objects into pairs, so one comparison covers ids, titles and
  // order.
  auto pairs = [&](std::string_view key) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& l : body[std::string(key)]) out.emplace_back(l["id"], l["name"]);
    return out;
  };
  using list = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(pairs("finishes"), (list{{"taped", "Taped prints"}, {"washi", "Washi tape"}, {"clipped", "Clipped prints"},
                                     {"pinned", "Pinned prints"}, {"corners", "Photo corners"},
                                     {"polaroids", "Polaroids"}, {"stamps", "Stamps"}}));
  EXPECT_EQ(pairs("paperLooks"), (list{{"textured", "Textured paper"}, {"twotone", "Two tones"},
                                       {"block", "Colour block"}, {"ghost", "Ghost photo"}}));
  // The same count as for the designs alone: finishes and paper looks are not added to `names`.
  EXPECT_EQ(body["names"].size(), 155u);
}

TEST(Assets, AnythingNotInTheCataloguesIsThePlain404) {
  // Names must match exactly. Case counts, and only one ".png" is taken off, so "linen.png.png"
  // looks for "linen.png" and finds nothing. An encoded slash (%2F) is just part of an unknown
  // name and gets the same answer as a misspelt one.
  Service svc;
  for (std::string path : {"/api/textures/Linen", "/api/textures/.png", "/api/textures/linen.png.png",
                           "/api/textures/..%2Flinen", "/api/ornaments/Pin", "/api/ornaments/..%2F..%2Fpin",
                           "/api/fonts/file/..%2Fx", "/api/fonts/file/..%2Ffonts%2FLICENSES.txt",
                           "/api/fonts/file/%2Fetc%2Fpasswd", "/api/fonts/yours/..%2F..%2Fetc%2Fpasswd",
                           "/api/fonts/yours/0123abcd"}) {
    SCOPED_TRACE(path);
    expectPlain(svc.get(path), 404, "404 page not found");
  }
}

TEST(Assets, FontsThatComeWithTheProgramAndTheUsersOwn) {
  Service svc;
  auto list = svc.get("/api/fonts");
  ASSERT_EQ(list.status, 200);
  EXPECT_EQ(list.body, fonts::toJSON(fonts::Available()) + "\n");

  // Ends up as the last .ttf in the list, since the loop doesn't stop at the first. Which one it
  // is doesn't matter, but there has to be one.
  const core::EmbeddedFile* carried = nullptr;
  for (const auto& f : fonts::fontFiles())
    if (f.path.ends_with(".ttf")) carried = &f;
  ASSERT_NE(carried, nullptr);
  auto file = svc.get("/api/fonts/file/" + std::string(carried->path));
  ASSERT_EQ(file.status, 200);
  EXPECT_EQ(file.headers.get("Content-Type"), "font/ttf");
  EXPECT_EQ(file.headers.get("Cache-Control"), "max-age=31536000");
  EXPECT_EQ(file.body, carried->data);

  // The user's own fonts go by their key; an OpenType file says so.
  fs::path mine = fs::path(std::getenv("XDG_DATA_HOME")) / "fonts";
  fs::create_directories(mine);
  struct row {
    fs::path from;
    std::string type;
  };
  std::vector<row> rows;
  fs::path ttf = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  fs::path otf = "/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf";
  if (fs::exists(ttf)) rows.push_back({ttf, "font/ttf"});
  if (fs::exists(otf)) rows.push_back({otf, "font/otf"});
  // By now the bundled fonts have been checked; only the part that needs a font from the system is
  // skipped, though the whole test is then reported as skipped.
  if (rows.empty()) GTEST_SKIP() << "no system font to copy";
  for (const auto& c : rows) {
    SCOPED_TRACE(c.from.string());
    fs::path copy = mine / c.from.filename();
    // Without overwrite_existing the copy would throw if a file of that name were already there.
    fs::copy_file(c.from, copy, fs::copy_options::overwrite_existing);
    // The key is made from the path of the copy, not of the system font. The service has already
    // listed its fonts before the copy was made, so it has to find files that appear later.
    auto res = svc.get("/api/fonts/yours/" + fonts::fileKey(copy.string()));
    ASSERT_EQ(res.status, 200) << res.body;
    EXPECT_EQ(res.headers.get("Content-Type"), c.type);
    // The user can replace this file at any time, so the browser has to ask again before reusing
    // it; bundled files may be kept for a year.
    EXPECT_EQ(res.headers.get("Cache-Control"), "no-cache");
    EXPECT_EQ(res.body.size(), fs::file_size(c.from));
  }
}

TEST(Assets, TakeNoAlbumLock) {
  Service svc;
  svc.open(editAlbum({""}));
  // The test itself holds the album lock while another thread sends the requests, so a route that
  // wants the lock can't answer.
  std::unique_lock held(svc.s->mu);
  // The async policy matters: a deferred task would run only when its result is asked for, and
  // wait_for would never report it ready.
  auto asked = std::async(std::launch::async, [&] {
    return std::vector<int>{svc.get("/api/fonts").status, svc.get("/api/textures/paper").status,
                            svc.get("/api/ornaments/fern").status};
  });
  bool answered = asked.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
  held.unlock();  // lets a stuck request finish either way
  // EXPECT rather than ASSERT, so the test goes on to collect the answers, which can arrive now
  // that the lock is free.
  EXPECT_TRUE(answered) << "an asset route waited for the album lock";
  EXPECT_EQ(asked.get(), (std::vector<int>{200, 200, 200}));
}

}  // namespace
}  // namespace studio
