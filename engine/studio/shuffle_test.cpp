/*
 * Checks shuffling a whole spread and a single page against scripted layout options, so the option
 * a step lands on is known beforehand. A Fixture opens a small album and puts test doubles in
 * place of the session's engine and finishes. A test then fills the engine's option lists, steps
 * through a route or calls the edit function directly, and reads the spread and the session's
 * counters. Those counters carry over from step to step: optionShown for the spread's own options,
 * pageShuffles for a page or a pair of pages.
 */
#include "studio/edit/shuffle.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <map>

#include "spread/onepage.h"
#include "studio/edit/fit_space.h"
#include "studio/edit/layout_choice.h"
#include "studio/edit/page_shuffle.h"
#include "studio/layout_testing.h"
#include "studio/open_album_testing.h"

namespace studio {
namespace {

using namespace albumtest;

using namespace layouttest;

spread::Option optionAt(std::string name, std::string style, const std::vector<placed>& at) {
  return layouttest::optionOf(std::move(name), std::move(style), boxesAt(at));
}

// Finishes that write down when one is taken off.
struct watchedFinishes : printFinishes {
  // Mutable because takeFinishOff is const and still has to record its call.
  mutable std::vector<int64_t> off;
  void takeFinishOff(session& sess, int64_t spread) const override {
    off.push_back(spread);
    sess.design->spreads[static_cast<size_t>(spread)].design.clear();
  }
};

// A cover and two plain spreads; spread 2 holds photos 2 to 5 where the test puts them.
struct Fixture {
  Service svc;
  std::shared_ptr<scriptedEngine> engine = std::make_shared<scriptedEngine>();
  std::shared_ptr<watchedFinishes> finishes = std::make_shared<watchedFinishes>();

  // The order matters: more edits the album before it is opened, so its changes are part of the
  // opened state, while the engine and finishes go onto the session after open.
  explicit Fixture(const std::vector<placed>& onSpread2, const std::function<void(album::Album&)>& more = {}) {
    album::Album a = albumOf({"cover", "", ""});
    for (int64_t i = 3; i < 6; ++i) a.photos.push_back(photoAt(i, "/shoot/IMG_" + std::to_string(i) + ".jpg"));
    a.spreads[2].boxes = boxesAt(onSpread2);
    if (more) more(a);
    svc.open(a);
    svc.s->sess.engine = engine;
    svc.s->sess.finishes = finishes;
  }
  session& sess() { return svc.s->sess; }
  album::Spread& spread(int64_t i) { return sess().design->spreads[static_cast<size_t>(i)]; }
  Response shuffle(int64_t step) {
    return svc.post("/api/spreads/2/shuffle", "{\"step\": " + std::to_string(step) + "}");
  }
};

// Options of photos 2 and 3 on the left page, the second box moved by `shift` inches.
spread::Option leftPair(std::string name, double shift, std::string style = "grid") {
  // Photo 2 stays put, so shift is the whole difference between two options. On a height of 12
  // inches looksAlike allows 3 %, which is 0.36 inch: a shift of 0.1 counts as the same look, a
  // shift of 1 doesn't.
  return optionAt(std::move(name), std::move(style), {{2, 1, 1, 4, 4}, {3, 6 + shift, 1, 4, 4}});
}

TEST(Shuffle, StopsAtTheFirstOptionThatLooksDifferent) {
  Fixture f({{2, 1, 1, 4, 4}, {3, 6, 1, 4, 4}});
  f.engine->spreadOptions = {leftPair("now", 0), leftPair("nudged", 0.1), leftPair("moved", 3)};
  const auto before = f.spread(2).boxes;
  Response res = f.shuffle(1);
  ASSERT_EQ(res.status, 200) << res.body;
  EXPECT_EQ(f.spread(2).layoutName, "moved");
  EXPECT_FALSE(looksAlike(before, f.spread(2).boxes, 12));
  EXPECT_EQ(f.svc.labels().back(), "Shuffled spread 2");
}

TEST(Shuffle, OptionsThatAllLookAlikePutTheSpreadBackAndMoveOn) {
  Fixture f({{2, 1, 1, 4, 4}, {3, 6, 1, 4, 4}});
  // The furthest option is shifted by 0.19 inch, under the 0.36 limit, so none of the twenty looks
  // different from the start.
  for (int i = 0; i < 20; ++i) f.engine->spreadOptions.push_back(leftPair("alike " + std::to_string(i), 0.01 * i));
  f.spread(2).design = "taped";
  const album::Spread before = f.spread(2);
  shuffle(f.sess(), 2, 1);
  EXPECT_EQ(f.spread(2), before);
  // The search gives up after 16 options. The counter keeps that place, so the next step goes on
  // from 16 instead of trying the same ones again.
  EXPECT_EQ(f.sess().optionShown[2], 16);
  shuffle(f.sess(), 2, 1);
  EXPECT_EQ(f.spread(2), before);
  EXPECT_EQ(f.sess().optionShown[2], 12);  // 32 counted round the 20 options
}

TEST(Shuffle, AnyStepIsAnswered) {
  // The route hands these over unclamped. The two limits can overflow when added to or negated,
  // and the remainder of a negative number is negative in C++: -1000 % 3 is -1, which is no index
  // into the options.
  for (int64_t step : {int64_t{-1000}, std::numeric_limits<int64_t>::max(), std::numeric_limits<int64_t>::min(),
                       int64_t{0}}) {
    Fixture f({{2, 1, 1, 4, 4}, {3, 6, 1, 4, 4}});
    f.engine->spreadOptions = {leftPair("a", 0), leftPair("b", 3), leftPair("c", 5)};
    Response res = f.shuffle(step);
    EXPECT_EQ(res.status, 200) << step << " " << res.body;
    EXPECT_GE(f.sess().optionShown[2], 0);
    EXPECT_LT(f.sess().optionShown[2], 3);
  }
}

TEST(Shuffle, ABleedingSpreadSkipsStylesThatLeavePaper) {
  for (bool bleeding : {false, true}) {
    Fixture f({{2, 1, 1, 4, 4}, {3, 6, 1, 4, 4}});
    if (bleeding) {
      album::PageSpacing edge{.margin = 0, .gap = 0.04, .fill = true};
      f.spread(2).spacing = album::Spacing{.left = edge, .right = edge};
    }
    f.engine->spreadOptions = {leftPair("now", 0)};
    // The styles get shifts 1 to 5 and the final grid 6, far enough apart to look different, so
    // the style alone decides what is skipped. Without the bleed the first one, airy, is taken.
    double shift = 1;
    for (std::string style : {"airy", "bands", "inset", "pinwheel", "scattered"}) {
      f.engine->spreadOptions.push_back(leftPair(style, shift++, style));
    }
    f.engine->spreadOptions.push_back(leftPair("grid", shift, "grid"));
    shuffle(f.sess(), 2, 1);
    EXPECT_EQ(f.spread(2).layoutName, bleeding ? "grid" : "airy") << bleeding;
  }
}

TEST(Shuffle, AFilledPageStaysFilledWithItsGap) {
  album::Spec spec = album::NewSpec(12, 12, 3);
  const album::Area a = spread::PageAreaOf(spec, "left");
  // One tall box beside two stacked ones: two columns of half plus a gap make up the page's width,
  // two rows of rowH plus a gap its height.
  const double g = 0.2, half = (a.width - g) / 2, rowH = (a.height - g) / 2;
  Fixture f({{2, a.x, a.y, half, a.height},
             {3, a.x + half + g, a.y, half, rowH},
             {4, a.x + half + g, a.y + rowH + g, half, rowH}});
  ASSERT_EQ(filledPages(f.sess(), 2).size(), 1u);
  // Neither option reaches the page's edges as given, so a page that is still filled after the
  // step shows that shuffle stretched the new arrangement.
  f.engine->spreadOptions = {
      optionAt("now", "grid", {{2, 1, 1, 3, 3}, {3, 5, 1, 3, 3}, {4, 9, 1, 2, 3}}),
      optionAt("row", "grid", {{2, 1, 2, 2, 5}, {3, 4, 2, 3, 5}, {4, 8, 2, 3, 5}}),
  };
  const auto before = f.spread(2).boxes;
  shuffle(f.sess(), 2, 1);
  const auto filled = filledPages(f.sess(), 2);
  ASSERT_EQ(filled.size(), 1u);
  EXPECT_EQ(filled[0].page, "left");
  EXPECT_NEAR(filled[0].gap, 0.2, 0.02);
  EXPECT_FALSE(sameAreas(before, f.spread(2).boxes));
  EXPECT_EQ(f.spread(2).layoutName, "row");
}

TEST(Shuffle, LikenessOfTwoArrangements) {
  const auto a = boxesAt({{1, 1, 1, 4, 4}, {2, 6, 1, 4, 4}});
  // looksAlike forgives a small move but not a turn of 3 degrees; sameAreas rejects the 0.3 inch
  // move and ignores the turn. The first case lists its boxes in the other order, so both have to
  // pair boxes by photo and not by position.
  struct {
    std::string name;
    std::vector<placed> b;
    double rotate;
    bool alike;
    bool same;
  } cases[] = {
      {"the same", {{2, 6, 1, 4, 4}, {1, 1, 1, 4, 4}}, 0, true, true},
      {"moved within 3 % of the height", {{1, 1.3, 1, 4, 4}, {2, 6, 1, 4, 4}}, 0, true, false},
      {"moved further", {{1, 1.4, 1, 4, 4}, {2, 6, 1, 4, 4}}, 0, false, false},
      {"turned by 3 degrees", {{1, 1, 1, 4, 4}, {2, 6, 1, 4, 4}}, 3, false, true},
      {"a photo the first lacks", {{1, 1, 1, 4, 4}, {5, 6, 1, 4, 4}}, 0, false, false},
      {"one box fewer", {{1, 1, 1, 4, 4}}, 0, false, false},
  };
  for (const auto& c : cases) {
    auto b = boxesAt(c.b);
    b[0].rotate = c.rotate;
    EXPECT_EQ(looksAlike(a, b, 12), c.alike) << c.name;
    EXPECT_EQ(sameAreas(a, b), c.same) << c.name;
  }
  // Without a height there is nothing to measure a move against, so even an arrangement and itself
  // don't count as alike.
  EXPECT_FALSE(looksAlike(a, a, 0));
}

TEST(Shuffle, FilledPagesAndTheirTests) {
  // A box across the fold makes neither page filled.
  Fixture f({{2, 1, 1, 4, 4}, {3, 10, 1, 4, 4}});
  EXPECT_TRUE(filledPages(f.sess(), 2).empty());
  // No value differs from an empty list: it says the page can't be taken on its own, not that it
  // has no photos.
  EXPECT_FALSE(boxesOnPage(f.spread(2).boxes, "left", 12).has_value());
  // The cover has no filled pages, whatever its boxes.
  EXPECT_TRUE(filledPages(f.sess(), 0).empty());

  const auto two = boxesAt({{1, 0, 0, 4.9, 10}, {2, 5.1, 0, 4.9, 10}});
  EXPECT_TRUE(fills(two, 0, 0, 10, 10, 0.2));
  EXPECT_FALSE(fills(two, 0, 0, 10.1, 10, 0.2));  // short of the right edge
  // The boxes reach the outer edges, but from 3 to 7 the middle is open: 4 inches where the gap is
  // 0.2.
  const auto holed = boxesAt({{1, 0, 0, 3, 10}, {2, 7, 0, 3, 10}});
  EXPECT_FALSE(fills(holed, 0, 0, 10, 10, 0.2));
  const std::vector<filledPage> both = {{"left", 0.1}, {"right", 0.3}};
  ASSERT_EQ(filledOnly(both, "right").size(), 1u);
  EXPECT_EQ(filledOnly(both, "right")[0].gap, 0.3);
  EXPECT_TRUE(filledOnly({{"left", 0.1}}, "right").empty());
}

// ---- the walk over pairs of page options ----

spread::Option pageOption(int64_t id, double x, std::string style = "grid") {
  // The box sits at y 2 while the two-page fixtures put theirs at y 1, so even an option with the
  // same x looks different from the start.
  return optionAt("page at " + std::to_string(x), std::move(style), {{id, x, 2, 4, 4}});
}

TEST(Shuffle, TheTwoPageWalkVisitsPairsInItsOrder) {
  struct {
    int nL, nR;
    // The pairs fit left = step % nL and right = (step + step / nL) % nR, counting steps from 1.
    // The extra step / nL moves the right page on after a round of the left: with 2 x 2, step 2
    // gives 0 and 3 % 2 = 1. With 3 x 2, step 3 gives 0 and 4 % 2 = 0, so the first three pairs
    // repeat.
    std::vector<std::pair<int64_t, int64_t>> pairs;
  } cases[] = {
      {2, 2, {{1, 1}, {0, 1}, {1, 0}, {0, 0}}},
      {3, 2, {{1, 1}, {2, 0}, {0, 0}, {1, 1}, {2, 0}, {0, 0}}},
  };
  for (const auto& c : cases) {
    Fixture f({{2, 3, 1, 4, 4}, {3, 15, 1, 4, 4}});
    for (int k = 0; k < c.nL; ++k) f.engine->pageOptions["left"].push_back(pageOption(2, 1 + 2 * k));
    for (int k = 0; k < c.nR; ++k) f.engine->pageOptions["right"].push_back(pageOption(3, 13 + 3 * k));
    std::vector<std::pair<int64_t, int64_t>> seen;
    for (size_t i = 0; i < c.pairs.size(); ++i) {
      shuffle(f.sess(), 2, 1);
      seen.emplace_back(f.sess().pageShuffles.at("2 left [2]").shown, f.sess().pageShuffles.at("2 right [3]").shown);
    }
    EXPECT_EQ(seen, c.pairs) << c.nL << " x " << c.nR;
    EXPECT_EQ(f.spread(2).layoutName, "Custom");
    EXPECT_TRUE(f.spread(2).layoutPicked);
    EXPECT_EQ(f.sess().pageShuffles.at("2 both [2] [3]").shown, static_cast<int64_t>(c.pairs.size()) % (c.nL * c.nR));
  }
}

TEST(Shuffle, SpreadsTheWalkLeavesToTheWholeShuffle) {
  struct {
    std::string name;
    std::vector<placed> boxes;
    std::string kind;
  } cases[] = {
      {"a photo across the fold", {{2, 3, 1, 4, 4}, {3, 10, 1, 4, 4}}, ""},
      {"an empty right page", {{2, 3, 1, 4, 4}, {3, 6, 1, 4, 4}}, ""},
      {"an empty left page", {{2, 13, 1, 4, 4}, {3, 18, 1, 4, 4}}, ""},
      {"a closing page", {{2, 3, 1, 4, 4}, {3, 15, 1, 4, 4}}, "closing"},
  };
  for (const auto& c : cases) {
    Fixture f(c.boxes, [&](album::Album& a) { a.spreads[2].kind = c.kind; });
    // Both pages get two options, so a false can't come from having too few to walk. The closing
    // case even has one photo on each page, which leaves its kind as the reason.
    f.engine->pageOptions["left"] = {pageOption(2, 1), pageOption(2, 5)};
    f.engine->pageOptions["right"] = {pageOption(3, 13), pageOption(3, 17)};
    EXPECT_FALSE(shuffleBothPages(f.sess(), 2, 1)) << c.name;
  }
}

// ---- one page ----

TEST(PageShuffle, RefusalsLeaveTheFinishOn) {
  struct {
    std::string name;
    std::vector<placed> boxes;
    std::string body;
    std::string error;
  } cases[] = {
      {"no such page", {{2, 3, 1, 4, 4}}, R"({"page": "middle", "step": 1})", "choose the left or right page"},
      {"across the fold", {{2, 3, 1, 4, 4}, {3, 10, 1, 4, 4}}, R"({"page": "left", "step": 1})",
       "a photo crosses the fold, so shuffle the whole spread instead"},
      {"an empty page", {{2, 13, 1, 4, 4}}, R"({"page": "left", "step": 1})", "there are no photos on the left page"},
      {"one option", {{2, 13, 1, 4, 4}}, R"({"page": "right", "step": 1})",
       "there's only one layout for the photos on this page"},
  };
  for (const auto& c : cases) {
    Fixture f(c.boxes, [](album::Album& a) { a.spreads[2].design = "taped"; });
    f.engine->pageOptions["right"] = {pageOption(2, 13)};
    Response res = f.svc.post("/api/spreads/2/page-shuffle", c.body);
    EXPECT_EQ(res.status, 400) << c.name;
    EXPECT_EQ(errorOf(res), c.error) << c.name;
    // shufflePage has to know that a new layout exists before it takes the finish off, or a
    // refused request would leave the spread bare.
    EXPECT_EQ(f.spread(2).design, "taped") << c.name;
    EXPECT_TRUE(f.finishes->off.empty()) << c.name;
    // The label is there even after a refusal, since the route hands it over before the page is
    // looked at.
    EXPECT_EQ(f.svc.labels().back(), "Shuffled a page of spread 2") << c.name;
  }
}

TEST(PageShuffle, StepsAreHeldToOneAndTheOtherPageStays) {
  Fixture f({{2, 3, 1, 4, 4}, {3, 15, 1, 4, 4}, {4, 19, 1, 3, 3}});
  f.engine->pageOptions["left"] = {pageOption(2, 1), pageOption(2, 4), pageOption(2, 7)};
  // Photos 3 and 4 lie on the right page. Their boxes start at index 1 here and at index 0
  // afterwards, because a page shuffle puts the kept boxes first and the new ones behind them.
  const auto right = std::vector<album::PhotoBox>(f.spread(2).boxes.begin() + 1, f.spread(2).boxes.end());
  const int64_t shownBefore = f.sess().optionShown[2];
  struct {
    int64_t step;
    // Held to one option per request, the counter goes 0 + 1 = 1, 1 - 1 = 0, 0 + 0 = 0, 0 + 1 = 1.
    int64_t shown;
  } steps[] = {{5, 1}, {-3, 0}, {0, 0}, {1, 1}};
  for (const auto& s : steps) {
    Response res = f.svc.post("/api/spreads/2/page-shuffle", R"({"page": "left", "step": )" + std::to_string(s.step) + "}");
    ASSERT_EQ(res.status, 200) << res.body;
    EXPECT_EQ(f.sess().pageShuffles.at("2 left [2]").shown, s.shown) << s.step;
    const auto& now = f.spread(2).boxes;
    ASSERT_EQ(now.size(), 3u);
    EXPECT_EQ(std::vector<album::PhotoBox>(now.begin(), now.begin() + 2), right) << s.step;
    EXPECT_EQ(now[2].area.x, 1 + 3 * static_cast<double>(s.shown)) << s.step;
    EXPECT_EQ(f.spread(2).layoutName, "Custom");
  }
  EXPECT_EQ(f.sess().optionShown[2], shownBefore);
}

TEST(PageShuffle, KeysNameTheSpreadThePageAndThePhotos) {
  EXPECT_EQ(pageKey(3, "left", {4, 7, 9}), "3 left [4 7 9]");
  EXPECT_EQ(bothKey(3, {4, 7}, {9, 12}), "3 both [4 7] [9 12]");
  // Photo 5 comes before photo 2 in the boxes, yet the split returns 2, 5: sorted ids give one key
  // for a set of photos, whatever the box order.
  Fixture f({{5, 3, 1, 4, 4}, {2, 3, 6, 4, 4}, {3, 15, 1, 4, 4}});
  auto split = splitByPage(f.sess(), 2, "left");
  ASSERT_TRUE(split);
  EXPECT_EQ(split->first, (std::vector<int64_t>{2, 5}));
  ASSERT_EQ(split->second.size(), 1u);
  EXPECT_EQ(split->second[0].photoId, 3);
  // The same photos find the same entry again; the engine is asked once.
  f.engine->pageOptions["left"] = {pageOption(2, 1), pageOption(2, 4)};
  // pageOptions returns a reference to the stored entry, so the 1 written here is read back by the
  // next call; a rebuilt entry would have lost it.
  pageOptions(f.sess(), 2, "left", split->first).shown = 1;
  EXPECT_EQ(pageOptions(f.sess(), 2, "left", split->first).shown, 1);
  EXPECT_EQ(f.engine->asked, 1);
}

}  // namespace
}  // namespace studio
