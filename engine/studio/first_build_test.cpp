/*
 * Tests the planned first build from end to end: a plan is parked under the album's id, the shoot
 * is opened, and the album that comes of it is read back. Record changes and the plan must come
 * before openShoot, since the opening uses both. The last tests call the guideline and cover steps
 * directly on an album already open. Direct access to the session is made holding s->mu.
 */
#include <gtest/gtest.h>

#include <future>

#include "studio/held_cover_testing.h"
#include "studio/open_album_testing.h"
#include "studio/plan_build.h"
#include "studio/plan_build_testing.h"
#include "studio/shoot.h"

namespace studio {
namespace {

using namespace albumtest;
using buildtest::shootOf;

struct FirstBuild : ::testing::Test {
  Service svc;
  // Built from svc's directory, so it must stay declared after svc.
  std::string folder = svc.dir.path() + "/shoot";
  projects::Project record;

  void SetUp() override {
    auto [p, created] = svc.s->library->Create("Ana & Leo", "Ana", folder, "12x12");
    ASSERT_TRUE(created);
    record = p;
  }
  // Changes the library's record only; the fixture's own copy stays as created and serves for its
  // id.
  void change(const std::function<void(projects::Project&)>& edit) {
    ASSERT_TRUE(svc.s->library->Update(record.id, edit));
  }
  void openShoot(int64_t n = 400) { studio::openShoot(*svc.s, folder, record.id, shootOf(n, folder)); }
  void plan(int64_t spreads, std::optional<album::PageSpacing> spacing = std::nullopt, album::Style style = {},
            std::optional<double> bleed = std::nullopt, std::optional<album::PageRules> rules = std::nullopt) {
    planFirstBuild(*svc.s, record.id, spreads, spacing, style, bleed, rules);
  }
  // Takes s->mu itself, so call it with the lock free.
  bool albumOpen() {
    std::lock_guard lock(svc.s->mu);
    return svc.s->sess.design != nullptr;
  }
};

TEST_F(FirstBuild, OpensIntoThePlannedSpreadsAndACoverOnce) {
  album::Style style;
  style.corner = 1.7;
  style.shadow = -0.2;
  style.border = 0.3;
  style.borderColour = "#ff0000";
  // Choices outside their limits on purpose: corner 1.7 must come out as 1, shadow -0.2 as 0,
  // bleed 0.8 as 0.5 and the page rule -1 as 0, while the border and its colour are dropped.
  plan(24, std::nullopt, style, 0.8, album::PageRules{20, -1, 2});
  openShoot();
  ASSERT_TRUE(albumOpen());
  album::Album a = svc.albumNow();
  // The 24 planned spreads and the cover make 25. The spec counts the cover; the guideline ranges
  // below do not.
  ASSERT_EQ(a.spreads.size(), 25u);
  EXPECT_EQ(a.spec.spreads, 25);
  EXPECT_EQ(a.spreads[0].kind, "cover");
  // A new cover is drawn with the colour band, on the shoot's strongest photos.
  EXPECT_EQ(a.spreads[0].layoutName, "cover: band");
  EXPECT_FALSE(a.spreads[0].boxes.empty());
  EXPECT_EQ(a.style.corner, 1);
  EXPECT_EQ(a.style.shadow, 0);
  EXPECT_EQ(a.style.border, 0);
  EXPECT_EQ(a.style.borderColour, "");
  EXPECT_EQ(a.spec.bleed, 0.5);
  EXPECT_EQ(a.rules, (album::PageRules{20, 0, 2}));
  {
    std::lock_guard lock(svc.s->mu);
    ASSERT_TRUE(svc.s->sess.autoBuilt);
    EXPECT_EQ(svc.s->sess.autoBuilt->Spreads, (story::Range{24, 24}));
    // Equal counts mean the album has not been edited since it was built.
    EXPECT_EQ(svc.s->sess.autoBuiltEdits, svc.s->sess.edits);
    // The guidelines now describe the open album.
    EXPECT_EQ(svc.s->sess.guidelines.Spreads, (story::Range{24, 24}));
    EXPECT_TRUE(svc.s->firstBuild.empty());
  }
  // The plan was used up: the second opening builds nothing. It opens the album as it was saved
  // (saved here, as the auto-save may have done by now).
  Response saved = svc.post("/api/album/save-now");
  ASSERT_EQ(saved.status, 200) << saved.body;
  openShoot();
  ASSERT_TRUE(albumOpen());
  album::Album again = svc.albumNow();
  {
    std::lock_guard lock(svc.s->mu);
    EXPECT_FALSE(svc.s->sess.autoBuilt) << "built a second time";
  }
  auto layouts = [](const album::Album& of) {
    std::vector<std::string> out;
    for (const album::Spread& sp : of.spreads) out.push_back(sp.layoutName);
    return out;
  };
  // The same layout names in the same order show that the saved pages came back.
  EXPECT_EQ(layouts(again), layouts(a));
}

// The shoot's AI cache that the first build reads is made before the album lock is taken: a
// request sent meanwhile answers at once, and the album is built over that cache.
TEST_F(FirstBuild, ARequestAnswersWhileTheShootsCacheIsMade) {
  plan(12);
  // Holds the opening at the point where it asks the cover for the couple, until letThrough is
  // called.
  auto cover = std::make_shared<heldcover::heldCouple<>>();
  {
    std::lock_guard lock(svc.s->mu);
    svc.s->cover = cover;
  }
  std::future<void> opened = std::async(std::launch::async, [&] { openShoot(); });
  ASSERT_TRUE(cover->waitUntilEntered());
  std::future<Response> asked = std::async(std::launch::async, [&] { return svc.get("/api/album"); });
  // The outcome is kept instead of asserted here, so that letThrough runs either way. Returning
  // early would hang the test: a future from std::async waits in its destructor for its thread,
  // and the opening is still held.
  const bool answered = asked.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
  cover->letThrough();
  EXPECT_TRUE(answered) << "the request waited for the cache";
  // The held opening has not built its album yet, so there is none to send.
  EXPECT_EQ(asked.get().status, 404);
  opened.get();
  ASSERT_TRUE(albumOpen());
  std::lock_guard lock(svc.s->mu);
  EXPECT_TRUE(svc.s->sess.aiCache.filled);
  EXPECT_EQ(svc.s->sess.aiCache.shootKey, svc.s->sess.shootKey);
  EXPECT_FALSE(aiCacheStale(svc.s->sess, editContextOf(*svc.s)));
}

TEST_F(FirstBuild, NothingParkedForNoSpreads) {
  // planFirstBuild ignores a count of 0 or less, so the opening finds no plan.
  plan(0);
  EXPECT_TRUE(svc.s->firstBuild.empty());
  openShoot();
  EXPECT_FALSE(albumOpen());
}

TEST_F(FirstBuild, TakesTheRecordsChoices) {
  change([](projects::Project& p) {
    p.borders = "edge";
    p.frames = "even";
    p.use = 90;
  });
  // The margin of 0.6 is sent to be overruled by the record's "edge" borders; the gap of 0.25 must
  // get through.
  plan(12, album::PageSpacing{.margin = 0.6, .gap = 0.25});
  openShoot();
  ASSERT_TRUE(albumOpen());
  album::Album a = svc.albumNow();
  EXPECT_EQ(a.spreads.size(), 13u);
  EXPECT_EQ(a.spec.frames, "even");
  EXPECT_EQ(a.spec.margin, 0) << "edge to edge pages take no margin";
  EXPECT_EQ(a.spec.gap, 0.25);
  EXPECT_EQ(album::UsedPhotoIDs(a).size(), 90u);
  EXPECT_EQ(a.style, album::Style{}) << "an all-zero style leaves the built one";
}

TEST_F(FirstBuild, AFailedBuildLeavesTheShootWithoutAnAlbum) {
  plan(24);
  openShoot(0);
  EXPECT_FALSE(albumOpen());
  // openAlbumSteps takes the plan out before it designs, so a build that fails is not tried again
  // at the next opening.
  EXPECT_TRUE(svc.s->firstBuild.empty());
}

TEST_F(FirstBuild, GuidelinesOfAnOpenAlbum) {
  change([](projects::Project& p) {
    p.use = 150;
    p.sizeName = "10x10";
  });
  std::vector<std::string> kinds(25);
  kinds[0] = "cover";
  svc.open(albumOf(kinds), record.id);
  std::lock_guard lock(svc.s->mu);
  // A range set beforehand, to show that the album's guidelines clear it.
  svc.s->sess.guidelines.PhotosPerSpread = {2, 5};
  useAlbumGuidelines(svc.s->sess, editContextOf(*svc.s));
  const guide::Guidelines& g = svc.s->sess.guidelines;
  EXPECT_EQ(g.Spreads, (story::Range{24, 24}));
  EXPECT_EQ(g.PhotosToUse, (story::Range{150, 150}));
  EXPECT_FALSE(g.PhotosPerSpread.IsSet());
  EXPECT_EQ(g.SizeName, "10x10");
}

TEST_F(FirstBuild, DesignedCoverOnlyWhenThereIsNone) {
  svc.open(albumOf({"cover", ""}), record.id);
  {
    std::lock_guard lock(svc.s->mu);
    addDesignedCover(svc.s->sess, editContextOf(*svc.s));
  }
  EXPECT_EQ(svc.kinds(), (std::vector<std::string>{"cover", ""}));
  svc.open(albumOf({"", ""}), record.id);
  {
    std::lock_guard lock(svc.s->mu);
    addDesignedCover(svc.s->sess, editContextOf(*svc.s));
  }
  album::Album a = svc.albumNow();
  EXPECT_EQ(svc.kinds(), (std::vector<std::string>{"cover", "", ""}));
  // The new cover is counted in the spec and moves the others along: the last spread goes from
  // index 1 to 2.
  EXPECT_EQ(a.spec.spreads, 3);
  EXPECT_EQ(a.spreads[2].index, 2);
}

}  // namespace
}  // namespace studio
