/*
 * Tests how a spread's layout options are asked for, kept, listed, stepped through and chosen,
 * first on a session and then through the HTTP routes. A fake engine and fake finishes log what
 * they are asked, so the tests can count calls as well as look at results. Options sit in a cache
 * by spread that is emptied on many changes; beneath it a memo keeps the program's own engine's
 * answers by everything they depend on. The last group swaps the fake for that engine and checks
 * when the memo may answer in its place.
 */
#include "studio/edit/layout_choice.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "studio/open_album_testing.h"
#include "studio/edit/past_looks.h"
#include "studio/edit/spread_list.h"

namespace studio {
namespace {

using namespace albumtest;

// An engine that answers made-up options and writes down every call.
struct fakeEngine : layoutEngine {
  // `page` is "both" when the call covers the whole spread, so one field serves the spread and the
  // single-page calls alike.
  struct call {
    std::string what;
    int64_t seed = 0;
    std::vector<int64_t> ids;
    std::string page;
  };
  // Mutable because the engine's methods are const and still have to log.
  mutable std::vector<call> calls;
  int64_t plain = 3;                       // options for a spread or a page
  int64_t further = 0;                     // further options for each ask
  std::vector<std::string> collageStyles;  // one collage per style
  std::vector<std::string> gridStyles;     // one title grid per style

  // Boxes stand 5 apart from x = 1, moved by `shift`. With shift 0.2 the second box is at 1 + 5 +
  // 0.2 = 6.2, so a position tells which option was laid.
  static spread::Option made(std::string name, std::string style, const std::vector<int64_t>& ids, double shift) {
    spread::Option o;
    o.Name = std::move(name);
    o.Style = std::move(style);
    for (size_t i = 0; i < ids.size(); ++i) o.Boxes.push_back(boxOf(ids[i], 1 + 5 * static_cast<double>(i) + shift));
    return o;
  }
  // Makes n options named "what 0", "what 1" and so on, each 0.1 further right than the last.
  // Without photos there are none, which is how the empty spread 3 gets an empty list.
  std::vector<spread::Option> some(const std::string& what, int64_t n, const std::vector<int64_t>& ids,
                                   const std::string& style, double from) const {
    std::vector<spread::Option> out;
    if (ids.empty()) return out;
    for (int64_t k = 0; k < n; ++k) {
      out.push_back(made(what + " " + std::to_string(k), style, ids, from + 0.1 * static_cast<double>(k)));
    }
    return out;
  }

  std::vector<spread::Option> options(const album::Spec&, const std::vector<photo::Photo>&,
                                      const std::vector<int64_t>& ids, int64_t, int64_t seed) const override {
    calls.push_back({"options", seed, ids, "both"});
    return some("Spread", plain, ids, "airy", 0);
  }
  std::vector<spread::Option> optionsOnPage(const album::Spec&, const std::vector<photo::Photo>&,
                                            const std::vector<int64_t>& ids, std::string_view page, int64_t,
                                            int64_t seed) const override {
    calls.push_back({"page", seed, ids, std::string(page)});
    return some("Page", plain, ids, "airy", 0);
  }
  // Further options start at shift 2, clear of the first ones, and the call is logged even when
  // `further` is 0, so a test can see that the engine was asked in vain.
  std::vector<spread::Option> moreOptions(const album::Spec&, const std::vector<photo::Photo>&,
                                          const std::vector<int64_t>& ids, const std::vector<spread::Option>&,
                                          int64_t, int64_t seed) const override {
    calls.push_back({"more", seed, ids, "both"});
    return some("More", further, ids, "bands", 2);
  }
  // The call is logged before the check for two photos, so the count tells of asks and not of
  // collages made.
  std::vector<spread::Option> collages(const album::Spec&, const std::vector<photo::Photo>&,
                                       const std::vector<int64_t>& ids, std::string_view page,
                                       int64_t seed) const override {
    calls.push_back({"collages", seed, ids, std::string(page)});
    std::vector<spread::Option> out;
    if (ids.size() < 2) return out;
    for (const auto& st : collageStyles) out.push_back(made("Collage " + st, st, ids, 3));
    return out;
  }
  std::vector<spread::Option> titleGrids(const album::Spec&, const std::vector<photo::Photo>&,
                                         const std::vector<int64_t>& ids, const titleWords&) const override {
    // No seed is passed to this method, so 0 is logged; the seed check in the first test leaves
    // these calls out for that reason.
    calls.push_back({"grids", 0, ids, "both"});
    std::vector<spread::Option> out;
    for (const auto& st : gridStyles) out.push_back(made("Title grid", "design:" + st, ids, 4));
    return out;
  }

  // Each comparison adds 0 or 1.
  int64_t count(const std::string& what) const {
    int64_t n = 0;
    for (const auto& c : calls) n += c.what == what;
    return n;
  }
};

// Finishes that write down what they were asked.
struct fakeFinishes : printFinishes {
  mutable std::vector<std::string> asked;
  // Clears the design as well as logging, so the spread is bare when the next layout is laid.
  void takeFinishOff(session& sess, int64_t spread) const override {
    asked.push_back("off " + std::to_string(spread));
    sess.design->spreads[static_cast<size_t>(spread)].design.clear();
  }
  // Changes nothing but the design, which is enough to show that the finish was laid again.
  std::optional<album::Spread> dressed(session&, int64_t spread, const std::vector<album::PhotoBox>&,
                                       const std::string& finish, const album::Spread& s) const override {
    asked.push_back("dress " + std::to_string(spread) + " " + finish);
    album::Spread out = s;
    out.design = finish;
    return out;
  }
};

// A cover, three plain spreads and a closing page; spread 2 holds `photos` photos.
album::Album albumWith(int64_t photos, const std::string& lastKind = "closing") {
  album::Album a = albumOf({"cover", "", "", "", lastKind});
  a.spreads[2].boxes.clear();
  for (int64_t i = 0; i < photos; ++i) {
    // The id is the photo's place in the list at the moment it is added. The memo tests need that,
    // since answers are not kept when ids and places differ.
    a.photos.push_back(photoAt(static_cast<int64_t>(a.photos.size()), "/shoot/more_" + std::to_string(i) + ".jpg"));
    a.spreads[2].boxes.push_back(boxOf(a.photos.back().ID, 1 + 5 * static_cast<double>(i)));
  }
  a.spreads[3].boxes.clear();  // an empty spread
  return a;
}

// A session with both fakes in it. They go in after startAlbum, so the logs hold only what a test
// itself sets off.
struct Fixture {
  session s = freshSession();
  std::shared_ptr<fakeEngine> engine = std::make_shared<fakeEngine>();
  std::shared_ptr<fakeFinishes> finishes = std::make_shared<fakeFinishes>();

  explicit Fixture(album::Album a) {
    // A known seed lets the tests work out what the engine must be given: 40 + 2 = 42 for spread
    // 2.
    s.seed = 40;
    s.startAlbum(a);
    s.engine = engine;
    s.finishes = finishes;
  }
  album::Spread& spread(int64_t i) { return s.design->spreads[static_cast<size_t>(i)]; }
  // Goes through optionsFor, so reading the names also fills the spread's cache.
  std::vector<std::string> names(int64_t i) {
    std::vector<std::string> out;
    for (const auto& o : optionsFor(s, i)) out.push_back(o.Name);
    return out;
  }
};

// Five different uses of the options (names, list, step, pick and a plain ask) share one call to
// each of the engine's methods.
TEST(LayoutChoice, TheEngineIsAskedOncePerSpreadUntilItsEntryIsEmptied) {
  Fixture f(albumWith(3));
  f.engine->collageStyles = {"mosaic"};
  EXPECT_EQ(f.names(2), (std::vector<std::string>{"Spread 0", "Spread 1", "Spread 2", "Collage mosaic"}));
  layoutChoices(f.s, 2);
  nextLayout(f.s, 2, 1);
  // Choice 3 is the collage, the fourth and last in the list.
  ASSERT_TRUE(chooseLayout(f.s, 2, 3));
  optionsFor(f.s, 2);
  EXPECT_EQ(f.engine->count("options"), 1);
  EXPECT_EQ(f.engine->count("collages"), 1);
  EXPECT_EQ(f.engine->count("grids"), 1);
  for (const auto& c : f.engine->calls) {
    if (c.what != "grids") {
      EXPECT_EQ(c.seed, 42) << c.what;  // the seed 40 + the spread's index
    }
    EXPECT_EQ(c.ids, photoIDsOn(f.s, 2)) << c.what;
  }

  // A hand arrangement empties the spread's entry and sets its position back to 0, so the next use
  // has to ask again.
  markCustom(f.s, 2);
  EXPECT_EQ(f.spread(2).layoutName, "Custom");
  EXPECT_EQ(f.s.optionShown[2], 0);
  optionsFor(f.s, 2);
  EXPECT_EQ(f.engine->count("options"), 2);

  // A spread for which the engine has nothing is asked again each time.
  EXPECT_TRUE(optionsFor(f.s, 3).empty());
  EXPECT_TRUE(optionsFor(f.s, 3).empty());
  // Two asks for spread 2 and two for spread 3. An empty entry means "not asked yet", so an empty
  // answer cannot be told from no answer.
  EXPECT_EQ(f.engine->count("options"), 4);
  EXPECT_FALSE(nextLayout(f.s, 3, 1));
}

// Each refused case breaks one condition: too few photos, a face, or faces not yet looked for,
// which must hold the mosaic back just as a found face does.
TEST(LayoutChoice, MosaicFirstOnlyForFourOrMorePhotosWithoutFaces) {
  struct {
    std::string name;
    int64_t photos;
    bool face;
    bool pending;
    std::string first;
  } cases[] = {
      {"four photos without faces", 4, false, false, "Collage mosaic"},
      {"three photos", 3, false, false, "Spread 0"},
      {"one photo with a face", 4, true, false, "Spread 0"},
      {"faces still being found", 4, false, true, "Spread 0"},
  };
  for (const auto& c : cases) {
    album::Album a = albumWith(c.photos);
    a.photos.back().Faces = c.face ? std::vector<photo::Face>{photo::Face{0.4, 0.2, 0.1, 0.1}} : std::vector<photo::Face>{};
    a.photos.back().FacesPending = c.pending;
    Fixture f(a);
    // Two mosaics after a strip: only the first moves to the front, while the second stays behind
    // the strip.
    f.engine->collageStyles = {"strip", "mosaic", "mosaic"};
    auto names = f.names(2);
    EXPECT_EQ(names.front(), c.first) << c.name;
    // Everything else keeps the engine's order.
    if (c.first == "Collage mosaic") {
      EXPECT_EQ(names, (std::vector<std::string>{"Collage mosaic", "Spread 0", "Spread 1", "Spread 2",
                                                 "Collage strip", "Collage mosaic"}))
          << c.name;
    }
    // Moving the mosaic forward happens within the list and leaves the position at the first
    // option.
    EXPECT_EQ(f.s.optionShown[2], 0) << c.name;
  }
}

// An opening page has only its right half, so the page call takes the place of the spread call and
// no title grid is asked for.
TEST(LayoutChoice, AnOpeningPageGetsRightPageOptionsAndWrapsWithoutAskingForMore) {
  album::Album a = albumWith(2);
  a.spreads[2].kind = "opening";
  Fixture f(a);
  f.engine->gridStyles = {"titlegrid"};
  EXPECT_EQ(f.names(2).size(), 3u);
  EXPECT_EQ(f.engine->count("options"), 0);
  EXPECT_EQ(f.engine->count("grids"), 0);
  EXPECT_EQ(f.engine->calls[0].page, "right");
  EXPECT_EQ(f.engine->calls[1].page, "right");
  // Three steps over three options go 1, 2 and back to 0. Landing on 0 clears layoutPicked, and no
  // call for more is made, unlike on a full spread.
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(nextLayout(f.s, 2, 1));
  EXPECT_EQ(f.s.optionShown[2], 0);
  EXPECT_EQ(f.spread(2).layoutName, "Page 0");
  EXPECT_FALSE(f.spread(2).layoutPicked);
  EXPECT_EQ(f.engine->count("more"), 0);
}

// Stepping past the end first asks the engine for more and wraps only when nothing comes. From 0 a
// step of 3 lands on the title grid, the last of four; one more step makes the request, and its
// first answer takes position 4.
TEST(LayoutChoice, AFullSpreadSteppedPastItsEndAsksForFurtherOptions) {
  Fixture f(albumWith(2));
  f.engine->further = 2;
  f.engine->gridStyles = {"titlegrid"};
  ASSERT_EQ(f.names(2).size(), 4u);  // three options and a title grid
  ASSERT_TRUE(nextLayout(f.s, 2, 3));
  EXPECT_EQ(f.engine->count("more"), 0);
  ASSERT_TRUE(nextLayout(f.s, 2, 1));
  ASSERT_EQ(f.engine->count("more"), 1);
  // The seed is the session's seed plus the spread's index plus the options already held: 40 + 2 +
  // 4 = 46. The next request holds six and gets 48, so repeated requests don't use the same seed.
  EXPECT_EQ(f.engine->calls.back().seed, 40 + 2 + 4);
  EXPECT_EQ(f.s.optionShown[2], 4);
  EXPECT_EQ(f.spread(2).layoutName, "More 0");
  EXPECT_TRUE(f.spread(2).layoutPicked);
  ASSERT_TRUE(nextLayout(f.s, 2, 2));  // past the end again: six held now
  EXPECT_EQ(f.engine->calls.back().seed, 40 + 2 + 6);
  EXPECT_EQ(f.s.optionShown[2], 6);

  // With nothing further the step wraps to the first option.
  Fixture g(albumWith(2));
  // Position 0 + 3 is one past the three options. The engine is asked once, has nothing, and the
  // step comes round to 0.
  ASSERT_TRUE(nextLayout(g.s, 2, 3));
  EXPECT_EQ(g.engine->count("more"), 1);
  EXPECT_EQ(g.s.optionShown[2], 0);
  EXPECT_EQ(g.spread(2).layoutName, "Spread 0");
}

// The wrap must hold for negative steps and for the ends of int64, where a plain sum overflows.
// With three options, `big` leaves 1 when divided by 3, so 2 + big lands on 0; `least` corresponds
// to 1, so 0 + least lands on 1.
TEST(LayoutChoice, AnyStepLandsOnAnOption) {
  constexpr int64_t big = std::numeric_limits<int64_t>::max(), least = std::numeric_limits<int64_t>::min();
  struct {
    int64_t from, step, want;
  } cases[] = {
      {0, -1, 2},     {2, 1, 0},        {1, -2, 2},        {0, -3, 0},        {1, -4, 0},
      {0, -7, 2},     {2, big, 0},      {0, least, 1},     {1, least + 1, 0}, {2, big - 1, 2},
  };
  for (const auto& c : cases) {
    Fixture f(albumWith(2));
    optionsFor(f.s, 2);
    // The position is set directly, so that a case can start from any option without stepping
    // there.
    f.s.optionShown[2] = c.from;
    ASSERT_TRUE(nextLayout(f.s, 2, c.step)) << c.step;
    EXPECT_EQ(f.s.optionShown[2], c.want) << c.from << " + " << c.step;
    EXPECT_EQ(f.spread(2).layoutName, "Spread " + std::to_string(c.want)) << c.step;
  }
}

// The list shows each option as the spread would look with it, so it has to work on copies. The
// whole album is compared as JSON before and after to prove it.
TEST(LayoutChoice, ChoicesShowEveryOptionAndChangeNothing) {
  Fixture f(albumWith(2));
  f.engine->gridStyles = {"titlegrid"};
  ASSERT_TRUE(chooseLayout(f.s, 2, 1));
  album::Album before = *f.s.design;
  layoutList list = layoutChoices(f.s, 2);
  ASSERT_EQ(list.layouts.size(), 4u);
  EXPECT_EQ(list.shown, 1);
  EXPECT_EQ(spreadsJSON(*f.s.design), spreadsJSON(before));
  EXPECT_EQ(f.s.optionShown[2], 1);
  EXPECT_EQ(list.layouts[0].kind, "plain");
  EXPECT_EQ(list.layouts[3].kind, "decorative");
  EXPECT_EQ(list.layouts[3].spread.design, "titlegrid");
  // The remembered look is internal to the session and is left out of the preview.
  EXPECT_FALSE(list.layouts[3].spread.made);
  // Option 2 is shifted by 0.1 * 2, so its first box is at 1.2.
  EXPECT_EQ(list.layouts[2].spread.boxes[0].area.x, 1.2);

  std::vector<std::string> keys;
  core::json::Value view = toJSON(list.layouts[0]);
  for (const auto& [k, _] : view.items()) keys.push_back(k);
  // The order of the keys is checked too, as the vector is compared whole.
  EXPECT_EQ(keys, (std::vector<std::string>{"name", "style", "kind", "spread"}));
  list.layouts[0].style.clear();
  EXPECT_FALSE(toJSON(list.layouts[0]).contains("style"));

  // A hand arrangement shows no option; a stale position is still reported.
  f.spread(2).boxes[0].area.x = 9;
  EXPECT_EQ(layoutChoices(f.s, 2).shown, 1);
  // The name decides, not the positions: the moved box above still reports 1, and only "Custom"
  // turns it into -1.
  f.spread(2).layoutName = "Custom";
  EXPECT_EQ(layoutChoices(f.s, 2).shown, -1);
}

// Option 0 is the layout a spread has without a pick, so choosing it clears layoutPicked, and any
// other valid number sets it.
TEST(LayoutChoice, ChoosingSetsOrClearsThePickAndRefusesOtherNumbers) {
  Fixture f(albumWith(2));
  ASSERT_TRUE(chooseLayout(f.s, 2, 2));
  EXPECT_EQ(f.spread(2).layoutName, "Spread 2");
  EXPECT_TRUE(f.spread(2).layoutPicked);
  ASSERT_TRUE(chooseLayout(f.s, 2, 0));
  EXPECT_EQ(f.spread(2).layoutName, "Spread 0");
  EXPECT_FALSE(f.spread(2).layoutPicked);
  album::Spread before = f.spread(2);
  // One below the range, one just past the last of three options, and one far out; the spread must
  // be the same after each refusal.
  for (int64_t bad : {int64_t{-1}, int64_t{3}, int64_t{99}}) {
    auto st = chooseLayout(f.s, 2, bad);
    ASSERT_FALSE(st) << bad;
    EXPECT_EQ(st.error().message(), "that layout isn't available for this spread");
    EXPECT_EQ(f.spread(2), before);
  }
}

// Tone and crop follow the photo, but the place comes from the new option: the second box of
// option 2 is at 1 + 5 + 0.2 = 6.2. Zoom 2 marks the crop as changed by hand, so the focus comes
// along.
TEST(LayoutChoice, HandWorkCarriesOverToTheChosenLayout) {
  Fixture f(albumWith(2));
  ASSERT_TRUE(chooseLayout(f.s, 2, 1));
  f.spread(2).boxes[1].mono = true;
  f.spread(2).boxes[1].zoom = 2;
  f.spread(2).boxes[1].focusX = 0.2;
  ASSERT_TRUE(chooseLayout(f.s, 2, 2));
  EXPECT_TRUE(f.spread(2).boxes[1].mono);
  EXPECT_EQ(f.spread(2).boxes[1].zoom, 2);
  EXPECT_EQ(f.spread(2).boxes[1].focusX, 0.2);
  EXPECT_EQ(f.spread(2).boxes[1].area.x, 6.2);
}

// Three ways of laying an option treat a finish differently: a pick drops it without asking the
// finishes, a step has takeFinishOff remove it first, and apply has it laid again where it fits.
TEST(LayoutChoice, AFinishIsTakenOffByTheListAndTheShuffleButLaidAgainByApply) {
  Fixture f(albumWith(2));
  f.engine->gridStyles = {"titlegrid"};
  f.spread(2).design = "taped";
  ASSERT_TRUE(chooseLayout(f.s, 2, 1));
  EXPECT_EQ(f.spread(2).design, "");
  EXPECT_TRUE(f.finishes->asked.empty());

  f.spread(2).design = "taped";
  ASSERT_TRUE(nextLayout(f.s, 2, 1));
  EXPECT_EQ(f.finishes->asked, (std::vector<std::string>{"off 2"}));

  // Laid again over a plain option's boxes, never over a designed look or on one page.
  f.finishes->asked.clear();
  // Entries 0 to 2 are plain and entry 3 is the title grid, which brings a design of its own.
  auto opts = optionsFor(f.s, 2);
  f.spread(2).design = "taped";
  apply(f.s, 2, opts[0]);
  EXPECT_EQ(f.spread(2).design, "taped");
  apply(f.s, 2, opts[3]);
  EXPECT_EQ(f.spread(2).design, "titlegrid");
  f.spread(2).design = "taped";
  f.spread(2).kind = "closing";
  apply(f.s, 2, opts[0]);
  EXPECT_EQ(f.spread(2).design, "");
  // Three calls to apply, but only the first reaches the finishes: the second option has its own
  // design, and the third is laid on a closing page, which is a single page.
  EXPECT_EQ(f.finishes->asked, (std::vector<std::string>{"dress 2 taped"}));
}

// Options are held by the spread's place in the list, so a change that can shift or replace
// spreads must empty them all. Otherwise a spread could be given options made for its neighbour's
// photos.
TEST(LayoutChoice, TheWholeCacheGoesWithTheSpreadListUndoAndRedo) {
  Fixture f(albumWith(2));
  auto fill = [&] {
    for (int64_t i = 0; i < 5; ++i) optionsFor(f.s, i);
    // Only the cache matters here: the choice may be one this spread does not have.
    (void)chooseLayout(f.s, 2, 2);
    // Put in by hand, so that the later check for an empty map has something to prove.
    f.s.pageShuffles["2 left [1]"] = pageShuffle{};
  };
  auto expectEmpty = [&](const std::string& after) {
    // The size is read after the change: an added spread must have a place in `options` and
    // `optionShown` as well.
    size_t n = f.s.design->spreads.size();
    ASSERT_EQ(f.s.options.size(), n) << after;
    for (const auto& e : f.s.options) EXPECT_TRUE(e.empty()) << after;
    EXPECT_EQ(f.s.optionShown, std::vector<int64_t>(n, 0)) << after;
    EXPECT_TRUE(f.s.pageShuffles.empty()) << after;
  };
  fill();
  ASSERT_TRUE(addSpread(f.s, 1));
  expectEmpty("adding a spread");
  fill();
  // A step to go back to; step(true) is undo and step(false) further down is redo.
  f.s.remember("x");
  ASSERT_TRUE(f.s.step(true));
  expectEmpty("undo");
  fill();
  ASSERT_TRUE(f.s.step(false));
  expectEmpty("redo");
  fill();
  f.s.startAlbum(*f.s.design);
  expectEmpty("a new album");
  fill();
  // Giving one spread a new look touches only that spread's entry, so its neighbour's options must
  // still be there.
  putLook(f.s, 2, f.spread(1));
  EXPECT_TRUE(f.s.options[2].empty());
  EXPECT_FALSE(f.s.options[1].empty());
  EXPECT_EQ(f.s.optionShown[2], 0);
}

// Small functions that several parts of the studio rely on: the page a box lies on, the names of
// the finishes, and a spread's own spacing laid over the album's.
TEST(LayoutChoice, SharedHelpers) {
  struct {
    album::Area a;
    std::string want;
  } pages[] = {
      {{11, 1, 2, 4}, "both"},     {{11, 1, 1.01, 4}, "left"},  {{11.995, 1, 3, 4}, "right"},
      {{1, 1, 10.99, 4}, "left"},  {{12, 1, 4, 4}, "right"},    {{11.98, 1, 0.05, 4}, "both"},
  };
  for (const auto& c : pages) {
    album::PhotoBox b;
    b.area = c.a;
    // The fold is at 12, with a little tolerance. A box from 11 to 12.01 is 0.01 over and still
    // "left"; one from 11.98 to 12.03 reaches further on both sides and is "both", however narrow
    // it is.
    EXPECT_EQ(pageOfBox(b, 12), c.want) << c.a.x << " " << c.a.width;
  }
  for (std::string_view d : {"taped", "washi", "clipped", "pinned", "corners", "polaroids", "stamps"}) {
    EXPECT_TRUE(covers::isFinish(d)) << d;
  }
  // Names match exactly, capitals included, and "titlegrid" is a design but not a finish.
  for (std::string_view d : {"Taped", "", "titlegrid", "tape"}) EXPECT_FALSE(covers::isFinish(d)) << d;

  album::Spec spec = *album::SpecFromSizeName("12x12", 1);
  album::Spread own;
  own.spacing = album::Spacing{{0.9, 0.3, true}, {0.4, 0.1, false}};
  // The first page's spacing becomes the spec's margin, gap and fill, and the second page's goes
  // into `right`. A spread without spacing gets the album's spec unchanged.
  album::Spec got = specOfSpread(spec, own);
  EXPECT_EQ(got.margin, 0.9);
  EXPECT_EQ(got.gap, 0.3);
  EXPECT_TRUE(got.fill);
  EXPECT_EQ(got.right, (album::PageSpacing{0.4, 0.1, false}));
  EXPECT_EQ(specOfSpread(spec, album::Spread{}), spec);
}

// ---- the routes ----

struct Routes : Service {
  std::shared_ptr<fakeEngine> engine = std::make_shared<fakeEngine>();
  // Opens the album first and then puts the fake engine in while holding the service's mutex,
  // which guards the session.
  Routes() {
    open(albumWith(2));
    std::lock_guard lock(s->mu);
    s->sess.engine = engine;
  }
};

// A bad index and a missing spread are told apart, 400 against 404. Asking twice gives the same
// bytes from one engine call, and reading the list leaves no label for undo.
TEST(LayoutRoutes, ListTheLayoutsOfASpread) {
  Routes svc;
  Response bad = svc.get("/api/spreads/abc/layouts");
  EXPECT_EQ(bad.status, 400);
  EXPECT_EQ(errorOf(bad), "index must be a whole number");
  Response none = svc.get("/api/spreads/999/layouts");
  EXPECT_EQ(none.status, 404);
  EXPECT_EQ(errorOf(none), "There is no spread with that number.");

  Response first = svc.get("/api/spreads/2/layouts");
  ASSERT_EQ(first.status, 200) << first.body;
  EXPECT_EQ(svc.get("/api/spreads/2/layouts").body, first.body);
  auto v = bodyOf(first);
  ASSERT_EQ(v["layouts"].size(), 3u);
  EXPECT_EQ(v["layouts"][1]["name"], "Spread 1");
  EXPECT_EQ(v["shown"], 0);
  EXPECT_EQ(svc.engine->count("options"), 1);
  EXPECT_TRUE(svc.labels().empty());

  // A spread without photos is not an error: the list is empty and the position is still 0.
  EXPECT_EQ(svc.get("/api/spreads/3/layouts").body, "{\"layouts\":[],\"shown\":0}\n");
  {
    std::lock_guard lock(svc.s->mu);
    svc.s->sess.design->spreads[2].layoutName = "Custom";
  }
  EXPECT_EQ(bodyOf(svc.get("/api/spreads/2/layouts"))["shown"], -1);
}

// The answered text is kept in layoutsAnswered, so every change that shows in it must lead to a
// new one. The cases run one after another on the same session, and each is compared with the list
// left by the one before.
TEST(LayoutRoutes, TheListIsMadeAgainWhenAnythingItShowsChanges) {
  Routes svc;
  auto list = [&] { return svc.get("/api/spreads/2/layouts").body; };
  // Changes the session directly, without a route, so it has to take the lock itself.
  auto edit = [&](const std::function<void(session&)>& change) {
    std::lock_guard lock(svc.s->mu);
    change(svc.s->sess);
  };
  std::string before = list();
  struct {
    std::string name;
    std::function<void(session&)> change;
  } changes[] = {
      {"words added", [](session& s) { s.design->spreads[2].texts.push_back(album::TextBox{.id = 1, .text = "Hi"}); }},
      {"a paper chosen", [](session& s) { s.design->spreads[2].background = "#223344"; }},
      {"another option shown", [](session& s) { s.optionShown[2] = 1; }},
      {"other options", [&](session& s) {
         // Raising the count alone would change nothing, as the three cached options would still
         // be used; the entry is emptied so that the fourth can appear.
         svc.engine->plain = 4;
         resetLayoutOptions(s, 2);
       }},
      {"another option's words", [](session& s) { s.options[2][0].Name = "Renamed"; }},
      {"arranged by hand", [](session& s) { s.design->spreads[2].layoutName = "Custom"; }},
  };
  for (const auto& c : changes) {
    edit(c.change);
    std::string now = list();
    EXPECT_NE(now, before) << c.name;
    // Asked afresh, the list is the one just answered.
    std::string fresh;
    edit([&](session& s) {
      // Dropping the kept text forces the list to be made anew, which shows that the route's
      // answer was not out of date.
      s.layoutsAnswered.reset();
      fresh = layoutsText(s, 2);
    });
    // The route ends its body with a newline that layoutsText does not give.
    EXPECT_EQ(now, fresh + "\n") << c.name;
    before = now;
  }
}

// The answer to a pick is the whole album view, so the new layout can be read from it at once.
TEST(LayoutRoutes, ChooseALayout) {
  Routes svc;
  Response two = svc.post("/api/spreads/2/layout", R"({"choice":2})");
  ASSERT_EQ(two.status, 200) << two.body;
  auto view = bodyOf(two);
  EXPECT_EQ(view["spreads"][2]["layoutName"], "Spread 2");
  EXPECT_EQ(view["spreads"][2]["layoutPicked"], true);
  EXPECT_EQ(bodyOf(svc.get("/api/spreads/2/layouts"))["shown"], 2);

  Response zero = svc.post("/api/spreads/2/layout", R"({"choice":0})");
  ASSERT_EQ(zero.status, 200) << zero.body;
  // Passes whether the flag is left out or sent as false; only true would mean that the pick is
  // still set.
  EXPECT_FALSE(bodyOf(zero)["spreads"][2].contains("layoutPicked") &&
               bodyOf(zero)["spreads"][2]["layoutPicked"] == true);
  EXPECT_EQ(svc.albumNow().spreads[2].layoutName, "Spread 0");

  std::string before = spreadsJSON(svc.albumNow());
  Response refused = svc.post("/api/spreads/2/layout", R"({"choice":99})");
  EXPECT_EQ(refused.status, 400);
  EXPECT_EQ(errorOf(refused), "that layout isn't available for this spread");
  EXPECT_EQ(spreadsJSON(svc.albumNow()), before);
  // Three labels for two picks and one refusal: the step is remembered before the number is
  // checked.
  EXPECT_EQ(svc.labels(), std::vector<std::string>(3, "Picked a layout for spread 2"));

  Response unreadable = svc.post("/api/spreads/2/layout", R"({"choice":"two"})");
  EXPECT_EQ(unreadable.status, 400);
  // "two" is not a number, so the handler returns while reading the body, before anything is
  // remembered.
  EXPECT_EQ(svc.labels().size(), 3u);
}

// The same rule as on the bare session, here through the routes, so the handlers are shown to
// reach the code that empties the cache.
TEST(LayoutRoutes, UndoRedoAndANewSpreadEmptyTheCache) {
  Routes svc;
  auto expectEmpty = [&](const std::string& after) {
    std::lock_guard lock(svc.s->mu);
    const session& s = svc.s->sess;
    ASSERT_EQ(s.options.size(), s.design->spreads.size()) << after;
    for (const auto& e : s.options) EXPECT_TRUE(e.empty()) << after;
    for (int64_t k : s.optionShown) EXPECT_EQ(k, 0) << after;
  };
  ASSERT_EQ(svc.post("/api/spreads/2/layout", R"({"choice":1})").status, 200);
  ASSERT_EQ(svc.post("/api/undo").status, 200);
  expectEmpty("undo");
  ASSERT_EQ(svc.post("/api/spreads/2/layout", R"({"choice":1})").status, 200);
  ASSERT_EQ(svc.post("/api/undo").status, 200);
  // Undo has just emptied the cache; listing fills it again, so that redo has something to empty.
  svc.get("/api/spreads/2/layouts");
  ASSERT_EQ(svc.post("/api/redo").status, 200);
  expectEmpty("redo");
  ASSERT_EQ(svc.post("/api/spreads/2/layout", R"({"choice":2})").status, 200);
  ASSERT_EQ(svc.post("/api/spreads/new", R"({"after":0})").status, 200);
  expectEmpty("a new spread");
}

// ---- the engine's own answers beneath the cache ----

// A session on the program's own engine over albumWith(5), with photos of mixed shapes and a face
// on two of them, so that the engine's answers depend on them.
session ownEngine(const std::function<void(album::Album&)>& change = {}) {
  album::Album a = albumWith(5);
  const double shapes[] = {1.5, 0.667, 1.0, 1.333, 0.75};
  // Five shapes in turn, so the five photos on spread 2 all differ and swapping two of them can
  // change the answer.
  for (size_t k = 0; k < a.photos.size(); ++k) a.photos[k].Aspect = shapes[k % 5];
  // The last photo and the third from last, both on spread 2, get faces.
  a.photos[a.photos.size() - 1].Faces = {photo::Face{0.4, 0.1, 0.1, 0.15}};
  a.photos[a.photos.size() - 3].Faces = {photo::Face{0.2, 0.3, 0.1, 0.15}};
  // Applied before the album opens, so the session starts out with the change and doesn't see it
  // as an edit.
  if (change) change(a);
  session s = freshSession();
  s.startAlbum(a);
  return s;
}

// Names and boxes as one text, so that two answers can be compared whole.
std::string boxesOf(const std::vector<spread::Option>& options) {
  std::string out;
  for (const auto& o : options) out += o.Name + ":" + core::json::to_text(o.Boxes) + "\n";
  return out;
}

// There are two layers: undo empties the cache by spread, but the memo lives on, and since nothing
// the answer depends on has changed, it fills the cache again. The counts show it: one miss from
// the first ask, one find from the last.
TEST(LayoutMemo, AnEmptiedCacheIsRefilledWithoutRunningTheEngine) {
  session s = ownEngine();
  const std::string first = boxesOf(optionsFor(s, 2));
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(s.layoutAnswers.missed(), 1);
  nextLayout(s, 2, 1);
  s.remember("Shuffled");
  nextLayout(s, 2, 1);
  ASSERT_TRUE(s.step(true));
  EXPECT_TRUE(s.options[2].empty());  // the cache's own rule stands
  EXPECT_EQ(boxesOf(optionsFor(s, 2)), first);
  EXPECT_EQ(s.layoutAnswers.missed(), 1);
  EXPECT_EQ(s.layoutAnswers.found(), 1);
}

// Whatever an answer depends on sends the next ask to the engine, and what comes back is what a
// session that never kept anything gets.
TEST(LayoutMemo, AnythingTheAnswerDependsOnRunsTheEngineAgain) {
  // `engineRuns` says whether the change must miss the memo; the first case changes nothing and
  // guards against a memo that never answers.
  struct Case {
    std::string what;
    std::function<void(session&)> change;
    bool engineRuns;
  };
  // Counts from the end of the list, where the photos of spread 2 are: k = 1 is the last photo, k
  // = 5 the first of that spread.
  auto photoOf = [](session& s, size_t k) -> photo::Photo& { return s.design->photos[s.design->photos.size() - k]; };
  const Case cases[] = {
      {"nothing", [](session&) {}, false},
      {"a photo's shape", [&](session& s) { photoOf(s, 2).Aspect = 1.9; }, true},
      {"a face found", [&](session& s) { photoOf(s, 4).Faces = {photo::Face{0.7, 0.05, 0.1, 0.15}}; }, true},
      {"faces still to come", [&](session& s) { photoOf(s, 2).FacesPending = true; }, true},
      {"a sharper photo", [&](session& s) { photoOf(s, 1).Judged = true, photoOf(s, 1).Sharpness = 0.9; }, true},
      {"the spread's own spacing",
       [](session& s) { s.design->spreads[2].spacing = album::Spacing{{0.2, 0.1, false}, {0.2, 0.1, false}}; }, true},
      {"the album's gap", [](session& s) { s.design->spec.gap = 0.3; }, true},
      {"the layout seed", [](session& s) { s.seed = 7; }, true},
      {"the page", [](session& s) { s.design->spreads[2].kind = "opening"; }, true},
      {"one photo fewer", [](session& s) { s.design->spreads[2].boxes.pop_back(); }, true},
      {"photos in another order", [](session& s) { std::swap(s.design->spreads[2].boxes[0], s.design->spreads[2].boxes[1]); }, true},
  };
  for (const auto& c : cases) {
    session s = ownEngine();
    optionsFor(s, 2);
    // Empties the cache but not the memo; without it the second ask would be answered from the
    // cache and show nothing.
    s.resetShuffle();
    c.change(s);
    const std::string again = boxesOf(optionsFor(s, 2));
    // The first ask is always a miss, so 1 means that the memo answered the second and 2 that the
    // engine ran again.
    EXPECT_EQ(s.layoutAnswers.missed(), c.engineRuns ? 2 : 1) << c.what;
    session fresh = freshSession();
    // One case changes the seed, so it has to be copied for the two sessions to be comparable.
    fresh.seed = s.seed;
    fresh.startAlbum(*s.design);
    EXPECT_EQ(again, boxesOf(optionsFor(fresh, 2))) << c.what;
  }
}

// Photos whose ids are not their places are found by id, wherever they stand: nothing is kept.
TEST(LayoutMemo, PhotosOutOfPlaceAreNeverKept) {
  // One id that differs from its place is enough for the whole album's answers not to be kept.
  session s = ownEngine([](album::Album& a) { a.photos[0].ID = 99; });
  optionsFor(s, 2);
  s.resetShuffle();
  optionsFor(s, 2);
  EXPECT_EQ(s.layoutAnswers.size(), 0u);
  EXPECT_EQ(s.layoutAnswers.found(), 0);
}

// An engine a test puts in may answer differently each time: its answers are never kept.
TEST(LayoutMemo, AnEngineFromOutsideIsAlwaysAsked) {
  Fixture f(albumWith(3));
  optionsFor(f.s, 2);
  f.s.resetShuffle();
  // An answer kept from before would have three options, so five prove that the engine was asked
  // again.
  f.engine->plain = 5;
  EXPECT_EQ(optionsFor(f.s, 2).size(), 5u);
  EXPECT_EQ(f.engine->count("options"), 2);
  EXPECT_EQ(f.s.layoutAnswers.size(), 0u);
}

// Fills the memo to its limit, uses entry 0 once more, then adds ten. The ten least recently used,
// 1 to 10, must go, so 0 and 11 are still found while 1 and 10 are not.
TEST(LayoutMemo, KeepsABoundedNumberTheLeastRecentlyUsedGoingFirst) {
  layoutMemo memo;
  // Asks differ only in their seed, which is enough to make them separate entries.
  auto ask = [](int64_t seed) {
    layoutAsk a;
    a.seed = seed;
    a.ids = {1, 2};
    return a;
  };
  // The name repeats the seed, so a found answer can be matched to its ask.
  auto answer = [](int64_t seed) {
    spread::Option o;
    o.Name = std::to_string(seed);
    return std::vector<spread::Option>{o};
  };
  const int64_t n = static_cast<int64_t>(layoutMemo::kKept);
  for (int64_t k = 0; k < n; ++k) memo.keep(ask(k), answer(k));
  ASSERT_NE(memo.find(ask(0)), nullptr);  // used again: now the most recent
  for (int64_t k = n; k < n + 10; ++k) memo.keep(ask(k), answer(k));
  EXPECT_EQ(memo.size(), layoutMemo::kKept);
  ASSERT_NE(memo.find(ask(0)), nullptr);
  EXPECT_EQ(memo.find(ask(0))->front().Name, "0");
  EXPECT_EQ(memo.find(ask(1)), nullptr);
  EXPECT_EQ(memo.find(ask(10)), nullptr);
  EXPECT_NE(memo.find(ask(11)), nullptr);
  EXPECT_NE(memo.find(ask(n + 9)), nullptr);
}

}  // namespace
}  // namespace studio
