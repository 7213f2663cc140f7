/*
 * Posts plans and builds to a service, then checks the answer, the session behind it and the album
 * that results. Shoot is the common start, a service with generated photos in its session and a
 * real folder; Rebuild opens an album over such a shoot and builds over it. The routes take the
 * album lock, so the helpers that read or change the session hold it briefly and let go before the
 * next request, which would otherwise never finish. Albums are compared through arranged, so that
 * new keys do not count as a difference.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include <fmt/format.h>

#include "studio/open_album_testing.h"
#include "studio/plan_build.h"
#include "studio/plan_build_testing.h"

namespace studio {
namespace {

using namespace albumtest;
using buildtest::shootOf;

// The spreads as JSON without their keys, which every build gives anew.
std::string arranged(album::Album a) {
  // The album comes in by value, so the keys are cleared on a copy and the caller's album keeps
  // its own.
  for (auto& sp : a.spreads) sp.key.clear();
  return spreadsJSON(a);
}

// Equal ends ask for exactly ten spreads. Without freshLook the seed stays as it is, so repeated
// builds with this body can be compared.
constexpr const char* kTenSpreads = R"({"guidelines": {"sizeName": "12x12", "spreads": {"min": 10, "max": 10}}})";

// A signed-in service with a shoot of n generated photos open in its folder.
struct Shoot : Service {
  // dir comes with Service, which is constructed before this member, so its path is ready here.
  std::string folder = dir.path() + "/shoot";

  explicit Shoot(int64_t n) {
    // The folder has to exist on disk because POST /api/save writes the album file into it.
    std::filesystem::create_directories(folder);
    std::lock_guard lock(s->mu);
    s->sess.folder = folder;
    s->sess.shoot = shootOf(n, folder);
  }
  // Copies the value under the lock and lets go on return, so the test can keep the result while
  // its next request takes the lock.
  int64_t seed() {
    std::lock_guard lock(s->mu);
    return s->sess.seed;
  }
  guide::Guidelines guidelines() {
    std::lock_guard lock(s->mu);
    return s->sess.guidelines;
  }
};

TEST(PlanRoutes, PlanStoresTheGuidelinesAsSentAndAnswersThePlan) {
  Shoot shoot(200);
  // Swapped ends are stored as sent; the plan is made from them as planning tidies them.
  Response res = shoot.post("/api/plan", R"({"sizeName": "12x12", "spreads": {"min": 12, "max": 10}})");
  ASSERT_EQ(res.status, 200) << res.body;
  EXPECT_EQ(shoot.guidelines().Spreads, (story::Range{12, 10}));
  guide::Plan want = guide::MakePlan(200, shoot.guidelines());
  // The expected plan is made from the guidelines read back from the session, so a route that
  // stored one thing and planned from another would fail.
  EXPECT_EQ(bodyOf(res), guide::ToJSON(want));
  EXPECT_EQ(bodyOf(res)["photosAvailable"], 200);
  // Also with no photos: the plan carries the problem.
  Service empty;
  Response none = empty.post("/api/plan", "{}");
  ASSERT_EQ(none.status, 200);
  EXPECT_FALSE(bodyOf(none)["notes"].empty());
}

TEST(PlanRoutes, BuildAnswersTheAlbumWithThePlannedSpreads) {
  Shoot shoot(200);
  Response res =
      shoot.post("/api/build", R"({"guidelines": {"sizeName": "12x12", "spreads": {"min": 10, "max": 10},
                                   "photosToUse": {"min": 60, "max": 60}}})");
  ASSERT_EQ(res.status, 200) << res.body;
  core::json::Value v = bodyOf(res);
  EXPECT_EQ(v["spreads"].size(), 10u);
  // Without this an empty list would pass, as the loop below would check nothing.
  ASSERT_FALSE(v["usedIds"].empty());
  // Ids number the shoot's photos, 0 to 199 for a shoot of 200.
  for (const auto& id : v["usedIds"]) {
    EXPECT_GE(id.get<int64_t>(), 0);
    EXPECT_LT(id.get<int64_t>(), 200);
  }
  EXPECT_TRUE(v.contains("why")) << "only a share of the photos is used";
  EXPECT_EQ(shoot.guidelines().Spreads, (story::Range{10, 10}));
  // The first build had no album before it: nothing to undo to.
  EXPECT_TRUE(shoot.labels().empty());
  // Build and GET /api/album both answer the session's albumView, so reading the album afterwards
  // must give the same JSON.
  EXPECT_EQ(bodyOf(shoot.get("/api/album")), v);

  // A second build is one step that brings the first album back.
  ASSERT_EQ(shoot.post("/api/build", kTenSpreads).status, 200);
  EXPECT_EQ(shoot.labels(), std::vector<std::string>{"Designed the album again"});
}

// The shoot's chapters as the photo AI found them: the later half of the shoot makes the first chapter.
void giveChapters(Shoot& shoot, int64_t chapters) {
  std::lock_guard lock(shoot.s->mu);
  session& sess = shoot.s->sess;
  peopleCache c;
  c.filled = true;
  // shootKey and looked are copied from the session, so the cache agrees with the shoot and the
  // photo AI state it is filled for.
  c.shootKey = sess.shootKey;
  c.looked = sess.photoAI.looked;
  // One empty entry for each photo: nobody was found in them, so people play no part in the
  // arrangement.
  c.people.inPhoto.assign(sess.shoot.size(), {});
  c.chapters.list.resize(static_cast<size_t>(chapters));
  // Number counts from 1, while the entries of c.chapters.of are places in this list and count
  // from 0.
  for (int64_t i = 0; i < chapters; ++i) c.chapters.list[static_cast<size_t>(i)].Number = i + 1;
  const int64_t half = static_cast<int64_t>(sess.shoot.size()) / 2;
  for (int64_t i = 0; i < static_cast<int64_t>(sess.shoot.size()); ++i) {
    // With 200 photos and two chapters, photos 0 to 99 get 1 and photos 100 to 199 get 0, so
    // chapter order and shoot order disagree and a build that ignored chapters would show. With
    // one chapter they all get 0. A third chapter or beyond would stay empty.
    c.chapters.of.push_back(chapters > 1 && i < half ? 1 : 0);
  }
  sess.aiCache = std::move(c);
}

// For each spread, whether its photos come from the shoot's first half ("1"), its second ("2"),
// or both ("12").
std::vector<std::string> halvesBySpread(Shoot& shoot, int64_t shootSize) {
  std::lock_guard lock(shoot.s->mu);
  const album::Album& a = *shoot.s->sess.design;
  std::vector<std::string> out;
  for (const album::Spread& sp : a.spreads) {
    // Spreads without photos give no entry, so the result can be shorter than the album.
    if (sp.boxes.empty()) continue;
    bool first = false;
    bool second = false;
    for (const album::PhotoBox& b : sp.boxes) {
      const std::string& path = a.photos[static_cast<size_t>(b.photoId)].Path;
      // The place in the shoot is read from the file name, so it holds whatever id the album gives
      // the photo. stoll stops at the first character that is no digit: IMG_1007 gives 1007 - 1000
      // = 7, and in a shoot of 200 a number below 100 is the first half.
      const int64_t n = std::stoll(path.substr(path.rfind("IMG_") + 4)) - 1000;
      (n < shootSize / 2 ? first : second) = true;
    }
    out.push_back(std::string(first ? "1" : "") + (second ? "2" : ""));
  }
  return out;
}

TEST(PlanRoutes, ABuildKeepsEachChapterTogetherInChapterOrder) {
  const std::string body = R"({"guidelines": {"sizeName": "12x12", "spreads": {"min": 10, "max": 10},
                               "photosToUse": {"min": 60, "max": 60}}})";
  struct Case {
    const char* what;
    int64_t chapters;
    const char* firstHalf;  // which half of the shoot the first photo spread shows
  };
  const Case cases[] = {
      {"one chapter keeps the shoot's order", 1, "1"},
      {"two chapters put the later half first", 2, "2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets its own service, because a second build in the same one would be a rebuild
    // over the first album.
    Shoot shoot(200);
    giveChapters(shoot, c.chapters);
    Response res = shoot.post("/api/build", body);
    ASSERT_EQ(res.status, 200) << res.body;
    std::vector<std::string> halves = halvesBySpread(shoot, 200);
    ASSERT_FALSE(halves.empty());
    EXPECT_EQ(halves.front(), c.firstHalf);
    if (c.chapters > 1) {
      // Chapter by chapter: once the other half starts, the first does not come back.
      std::vector<std::string> seen;
      for (const std::string& h : halves) {
        EXPECT_NE(h, "12") << "a spread mixes two chapters";
        // Neighbours that are alike become one entry: 2, 2, 1, 1 gives 2, 1. A chapter that came
        // back, as in 2, 1, 2, would leave three entries and fail below.
        if (seen.empty() || seen.back() != h) seen.push_back(h);
      }
      EXPECT_EQ(seen, (std::vector<std::string>{"2", "1"}));
    }
  }
}

TEST(PlanRoutes, RefusedBuildsChangeNothing) {
  Service empty;
  Response res = empty.post("/api/build", kTenSpreads);
  EXPECT_EQ(res.status, 422);
  EXPECT_EQ(errorOf(res),
            "the guidelines need a decision first: There are no photos yet. Add a folder of photos to start.");

  Shoot shoot(60);
  ASSERT_EQ(shoot.post("/api/build", kTenSpreads).status, 200);
  const album::Album before = shoot.albumNow();
  const guide::Guidelines asked = shoot.guidelines();
  // The unknown size gets the build refused; freshLook is sent along because the seed is the one
  // thing that still changes.
  Response bad = shoot.post("/api/build", R"({"guidelines": {"sizeName": "huge", "spreads": {"min": 10, "max": 10}},
                                              "freshLook": true})");
  EXPECT_EQ(bad.status, 422);
  EXPECT_FALSE(errorOf(bad).empty());
  EXPECT_EQ(arranged(shoot.albumNow()), arranged(before));
  EXPECT_EQ(shoot.guidelines(), asked);
  // The first build leaves no undo step, so an empty list shows that the refused one added none
  // either.
  EXPECT_TRUE(shoot.labels().empty());
  // The seed was 1, and handleBuild raises it before it tries to build.
  EXPECT_EQ(shoot.seed(), 2) << "the seed stays raised";
}

TEST(PlanRoutes, AnUnreadableBodySaysWhichMemberIsWrongInPlainWords) {
  struct body {
    std::string route, json, error;
  };
  // The message names the innermost wrong member with the way to it in front. A bad min inside
  // spreads reads as spreads: field "min", and a bad spreads inside the build body as guidelines:
  // field "spreads".
  const std::vector<body> cases = {
      {"/api/build", R"({"guidelines": 5})",
       R"(The request could not be read: field "guidelines" should be an object, not a number)"},
      {"/api/build", R"({"guidelines": {"spreads": "ten"}})",
       R"(The request could not be read: guidelines: field "spreads" should be an object, not text)"},
      {"/api/plan", R"({"spreads": {"min": "many"}})",
       R"(The request could not be read: spreads: field "min" should be a whole number, not text)"},
  };
  Shoot shoot(60);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    Response res = shoot.post(c.route, c.json);
    EXPECT_EQ(res.status, 400);
    EXPECT_EQ(errorOf(res), c.error);
  }
}

TEST(PlanRoutes, SignInIsNeededToBuild) {
  Shoot shoot(60);
  shoot.s->hasAccount = false;
  // The gate answers first ...
  EXPECT_EQ(errorOf(shoot.post("/api/build", kTenSpreads)), "Log in to continue.");
  // ... and the handler asks again before it reads a body.
  Router routes;
  addPlanRoutes(*shoot.s, routes);
  Response w;
  Request r = NewRequest("POST", "/api/build", "not json");
  routes.serve(w, r);
  EXPECT_EQ(w.status, 401);
  EXPECT_EQ(errorOf(w), "Log in to design an album.");
}

TEST(PlanRoutes, AlbumAndSaveBeforeAndAfterABuild) {
  Shoot shoot(60);
  Response album = shoot.get("/api/album");
  EXPECT_EQ(album.status, 404);
  EXPECT_EQ(errorOf(album), "No album has been created yet.");
  Response save = shoot.post("/api/save");
  EXPECT_EQ(save.status, 404);
  EXPECT_EQ(errorOf(save), "There is no album to save yet.");

  ASSERT_EQ(shoot.post("/api/build", kTenSpreads).status, 200);
  save = shoot.post("/api/save");
  ASSERT_EQ(save.status, 200) << save.body;
  const std::string path = shoot.folder + "/tessavine-album.json";
  EXPECT_EQ(bodyOf(save)["path"], path);
  EXPECT_TRUE(std::filesystem::is_regular_file(path));

  // A photo folder that cannot be written to.
  std::filesystem::remove_all(shoot.folder);
  std::ofstream(shoot.folder) << "a file where the folder was";
  save = shoot.post("/api/save");
  EXPECT_EQ(save.status, 500);
  EXPECT_TRUE(errorOf(save).starts_with("The album could not be saved: ")) << errorOf(save);
}

TEST(PlanRoutes, FreshLookRaisesTheSeed) {
  Shoot shoot(120);
  ASSERT_EQ(shoot.post("/api/build", kTenSpreads).status, 200);
  EXPECT_EQ(shoot.seed(), 1);
  const std::string first = arranged(shoot.albumNow());
  ASSERT_EQ(shoot.post("/api/build", kTenSpreads).status, 200);
  EXPECT_EQ(shoot.seed(), 1);
  // The same guidelines and the same seed give the same album again, keys aside.
  EXPECT_EQ(arranged(shoot.albumNow()), first);
  ASSERT_EQ(shoot.post("/api/build", R"({"guidelines": {"sizeName": "12x12", "spreads": {"min": 10, "max": 10}},
                                         "freshLook": true})").status, 200);
  EXPECT_EQ(shoot.seed(), 2);
  EXPECT_NE(arranged(shoot.albumNow()), first);
}

// Sixty photos on ten spreads: pages of a few photos each, which the layout search arranges the
// same way whatever the seed, so only the choice among its good options can make a look fresh.
TEST(PlanRoutes, AFreshLookGivesOrdinarySpreadsAnotherOfTheirGoodLayouts) {
  constexpr const char* kFresh = R"({"guidelines": {"sizeName": "12x12", "spreads": {"min": 10, "max": 10}},
                                     "freshLook": true})";
  // Writes each area to two decimals and sorts the results, so two spreads with the same frames
  // compare equal whichever photo sits in which frame. An area of 0.5, 1, 4, 3 becomes
  // "0.50,1.00,4.00,3.00".
  auto places = [](const std::vector<album::Area>& areas) {
    std::vector<std::string> out;
    for (const auto& a : areas) out.push_back(fmt::format("{:.2f},{:.2f},{:.2f},{:.2f}", a.x, a.y, a.width, a.height));
    std::sort(out.begin(), out.end());
    return out;
  };
  auto areasOf = [](const album::Spread& sp) {
    std::vector<album::Area> out;
    for (const auto& b : sp.boxes) out.push_back(b.area);
    return out;
  };
  auto idsOf = [](const album::Spread& sp) {
    std::vector<int64_t> out;
    for (const auto& b : sp.boxes) out.push_back(b.photoId);
    // Sorted, so a photo that only moved within its spread does not count as another choice of
    // photos.
    std::sort(out.begin(), out.end());
    return out;
  };
  Shoot shoot(60);
  ASSERT_EQ(shoot.post("/api/build", kTenSpreads).status, 200);
  std::vector<album::Album> looks{shoot.albumNow()};
  // Each pass raises the seed by one, so looks holds the albums of seeds 1, 2 and 3 in order.
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(shoot.post("/api/build", kFresh).status, 200);
    looks.push_back(shoot.albumNow());
  }
  const size_t n = looks[0].spreads.size();
  ASSERT_EQ(n, 10u);
  for (size_t k = 1; k < looks.size(); ++k) {
    ASSERT_EQ(looks[k].spreads.size(), n);
    size_t changed = 0;
    for (size_t i = 0; i < n; ++i) {
      // Photos are compared with the first look, since no look may move one to another spread. The
      // layouts below are compared with the look just before, since that is the one the
      // photographer would see change.
      EXPECT_EQ(idsOf(looks[k].spreads[i]), idsOf(looks[0].spreads[i])) << "look " << k << ", spread " << i;
      if (places(areasOf(looks[k].spreads[i])) != places(areasOf(looks[k - 1].spreads[i]))) ++changed;
    }
    // At least half the spreads must change: of ten, five pass as 2 * 5 >= 10 and four fail. The
    // others may come out on the same layout again.
    EXPECT_GE(2 * changed, n) << "look " << k << " changed " << changed << " of " << n << " spreads";
  }
  // Each spread's layout list marks the layout the spread shows.
  for (size_t i = 0; i < n; ++i) {
    core::json::Value v = bodyOf(shoot.get("/api/spreads/" + std::to_string(i) + "/layouts"));
    const int64_t shown = v["shown"].get<int64_t>();
    // This must stop the test, because a negative number cast to size_t below would become a huge
    // index.
    ASSERT_GE(shown, 0) << i;
    std::vector<album::Area> listed;
    for (const auto& b : v["layouts"][static_cast<size_t>(shown)]["spread"]["boxes"]) {
      const auto& a = b["area"];
      listed.push_back({a["x"].get<double>(), a["y"].get<double>(), a["width"].get<double>(), a["height"].get<double>()});
    }
    EXPECT_EQ(places(listed), places(areasOf(looks.back().spreads[i]))) << i;
  }
  // Building again without a fresh look keeps the look the raised seed gave.
  ASSERT_EQ(shoot.post("/api/build", kTenSpreads).status, 200);
  EXPECT_EQ(arranged(shoot.albumNow()), arranged(looks.back()));
}

// ---- rebuilding an open album ----

// An open 12x12 album over the shoot's photos, its first spread a cover showing the shoot's
// photo 7 (stored under another id) when asked.
album::Album openOver(const std::vector<photo::Photo>& shoot, bool withCover,
                      const std::string& coverLayout = "cover: band") {
  album::Album a;
  a.spec = *album::SpecFromSizeName("12x12", 2);
  a.spec.margin = 0.7;
  a.spec.gap = 0.3;
  a.spec.bleed = 0.2;
  // The album numbers its photos itself: the shoot's photo 7 is stored as 0 and photo 3 as 1. A
  // rebuild takes in the whole shoot, so a cover left naming 0 would then show another photo.
  a.photos.push_back(shoot[7]);
  a.photos[0].ID = 0;
  a.photos.push_back(shoot[3]);
  a.photos[1].ID = 1;
  a.style.corner = 0.3;
  a.style.shadow = 0.4;
  a.rules = {10, 40, 2};
  a.coverDate = "1 MAY 2026";
  a.cover.spine = 0.5;
  a.allowRepeats = true;
  if (withCover) {
    album::Spread cover;
    cover.kind = "cover";
    cover.layoutName = coverLayout;
    album::PhotoBox b = boxOf(0, 13);
    // A page is 12 wide, so x = 13 puts the photo on the right-hand page, and its right edge at 13
    // + 8 = 21 stays inside the spread's 24.
    b.area = {13, 2, 8, 6};
    cover.boxes.push_back(b);
    album::TextBox t;
    t.area = {14, 9, 6, 1};
    t.size = 20;
    cover.texts.push_back(t);
    a.spreads.push_back(cover);
  }
  album::Spread plain;
  plain.boxes.push_back(boxOf(1, 1));
  a.spreads.push_back(plain);
  return a;
}

// The fixture for building over an open album. Each call of rebuilt opens a new album from
// openOver first, so a test can call it several times without the last result leaking into the
// next album.
struct Rebuild : ::testing::Test {
  Shoot shoot{120};
  album::Album rebuilt(bool withCover, const std::string& guidelines, const std::string& frames = "",
                       const std::string& coverLayout = "cover: band") {
    album::Album a = openOver(shoot.s->sess.shoot, withCover, coverLayout);
    a.spec.frames = frames;
    shoot.open(a);
    // The guidelines go into the body as raw text, so they must be a complete JSON object.
    Response res = shoot.post("/api/build", R"({"guidelines": )" + guidelines + "}");
    // ASSERT returns without a value and would not compile in a method that gives back an album.
    // After a failed build the album is still returned as it stands, so the caller's own checks
    // may fail as well.
    EXPECT_EQ(res.status, 200) << res.body;
    return shoot.albumNow();
  }
};

TEST_F(Rebuild, KeepsTheCoverWithItsPhotosRenumbered) {
  album::Album a = rebuilt(true, R"({"sizeName": "12x12", "spreads": {"min": 10, "max": 10}})");
  // The cover comes on top of the ten spreads asked for, and spec.spreads counts it too.
  ASSERT_EQ(a.spreads.size(), 11u);
  EXPECT_EQ(a.spec.spreads, 11);
  EXPECT_EQ(a.spreads[0].kind, "cover");
  ASSERT_EQ(a.spreads[0].boxes.size(), 1u);
  EXPECT_EQ(a.spreads[0].boxes[0].photoId, 7) << "the cover names the shoot's photo";
  EXPECT_EQ(a.spreads[0].boxes[0].area, (album::Area{13, 2, 8, 6})) << "same size: not scaled";
  for (size_t i = 0; i < a.spreads.size(); ++i) EXPECT_EQ(a.spreads[i].index, static_cast<int64_t>(i));
  for (size_t i = 1; i < a.spreads.size(); ++i) EXPECT_NE(a.spreads[i].kind, "cover");
  // What the photographer set up stays; the border is cleared by starting the album.
  EXPECT_EQ(a.style.corner, 0.3);
  EXPECT_EQ(a.style.shadow, 0.4);
  EXPECT_EQ(a.rules, (album::PageRules{10, 40, 2}));
  EXPECT_EQ(a.coverDate, "1 MAY 2026");
  EXPECT_EQ(a.cover.spine, 0.5);
  EXPECT_TRUE(a.allowRepeats);
  // White borders on both: the open album's spacing and bleed.
  EXPECT_EQ(a.spec.margin, 0.7);
  EXPECT_EQ(a.spec.gap, 0.3);
  EXPECT_EQ(a.spec.bleed, 0.2);
}

TEST_F(Rebuild, WithoutACoverGivesNone) {
  album::Album a = rebuilt(false, R"({"sizeName": "12x12", "spreads": {"min": 10, "max": 10}})");
  ASSERT_EQ(a.spreads.size(), 10u);
  for (const auto& s : a.spreads) EXPECT_NE(s.kind, "cover");
}

// A cover arranged by hand has no design to draw it again: it is only scaled.
TEST_F(Rebuild, ScalesTheCoverAtAnotherSize) {
  album::Album a = rebuilt(true, R"({"sizeName": "10x8", "spreads": {"min": 10, "max": 10}})", "", "Custom");
  ASSERT_EQ(a.spreads[0].kind, "cover");
  // Width and height scale apart: x and widths by 10/12, y and heights by 8/12. The photo's x goes
  // from 13 to about 10.83. Type follows the height, so size 20 becomes about 13.33.
  const double sx = 10.0 / 12, sy = 8.0 / 12;
  const album::Area& box = a.spreads[0].boxes[0].area;
  EXPECT_DOUBLE_EQ(box.x, 13 * sx);
  EXPECT_DOUBLE_EQ(box.y, 2 * sy);
  EXPECT_DOUBLE_EQ(box.width, 8 * sx);
  EXPECT_DOUBLE_EQ(box.height, 6 * sy);
  EXPECT_DOUBLE_EQ(a.spreads[0].texts[0].size, 20 * sy);
}

// A designed cover is scaled, then drawn again by its own design on the new page.
TEST_F(Rebuild, RedrawsADesignedCoverAtAnotherSize) {
  album::Album a = rebuilt(true, R"({"sizeName": "10x8", "spreads": {"min": 10, "max": 10}})");
  ASSERT_EQ(a.spreads[0].kind, "cover");
  EXPECT_EQ(a.spreads[0].layoutName, "cover: band");
  ASSERT_FALSE(a.spreads[0].boxes.empty());
  EXPECT_EQ(a.spreads[0].boxes[0].photoId, 7) << "the cover keeps its photo";
  // The furthest right and lower edges a box may reach, one bleed past the pages: 2 * 10 + 0.2 =
  // 20.2 across and 8 + 0.2 = 8.2 down. The 1e-9 below allows for rounding in the sums.
  const double W = 2 * a.spec.pageWidth + a.spec.bleed, H = a.spec.pageHeight + a.spec.bleed;
  EXPECT_EQ(a.spec.pageWidth, 10);
  for (const album::PhotoBox& b : a.spreads[0].boxes) {
    EXPECT_GE(b.area.x, -a.spec.bleed);
    EXPECT_LE(b.area.x + b.area.width, W + 1e-9);
    EXPECT_LE(b.area.y + b.area.height, H + 1e-9);
  }
}

TEST_F(Rebuild, KeepsEvenFramesUnlessAskedOtherwise) {
  EXPECT_EQ(rebuilt(false, R"({"sizeName": "12x12", "spreads": {"min": 10, "max": 10}})", "even").spec.frames, "even");
  // Nothing was said about frames in that build, so this shows that the open album's choice was
  // also written into the stored guidelines.
  EXPECT_EQ(shoot.guidelines().Frames, "even");
  EXPECT_EQ(rebuilt(false, R"({"sizeName": "12x12", "spreads": {"min": 10, "max": 10}, "frames": "even"})").spec.frames,
            "even");
  // The album opened for this call has no even frames and the guidelines do not ask for them, so
  // the two builds before must leave no trace.
  EXPECT_EQ(rebuilt(false, R"({"sizeName": "12x12", "spreads": {"min": 10, "max": 10}})").spec.frames, "");
}

TEST_F(Rebuild, EdgeToEdgeDoesNotTakeMarginAndGap) {
  album::Album a = rebuilt(false, R"({"sizeName": "12x12", "spreads": {"min": 10, "max": 10}, "borders": "edge"})");
  // The open album's margin of 0.7 and gap of 0.3 belong to white borders. Carried over, they
  // would leave white around photos meant to run to the edge.
  EXPECT_EQ(a.spec.margin, 0);
  EXPECT_EQ(a.spec.gap, 0.04);
  EXPECT_TRUE(a.spec.fill);
  EXPECT_EQ(a.spec.bleed, 0.2) << "the bleed is always the open album's";
}

// Names typed for an album kept in a bare folder, with no library record to hold them, stay
// through a cover design, a finish and a rebuild.
TEST_F(Rebuild, KeepsTheNamesTypedOnAFolderAlbum) {
  shoot.open(openOver(shoot.s->sess.shoot, true));
  // The names are read from the album view at each call. A view without names gives the fallback,
  // so lost names fail the comparison instead of throwing.
  auto names = [&] { return bodyOf(shoot.get("/api/album")).value("names", std::string()); };
  Response typed = shoot.post("/api/album/cover-words", R"({"names": "Clara & Daniel"})");
  ASSERT_EQ(typed.status, 200) << typed.body;
  ASSERT_EQ(names(), "Clara & Daniel");

  Response designed = shoot.post("/api/spreads/0/design", R"({"design": "band"})");
  ASSERT_EQ(designed.status, 200) << designed.body;
  EXPECT_EQ(names(), "Clara & Daniel");
  std::string written;
  // A named copy, because looping straight over a part of what albumNow() returns could leave the
  // loop reading an album already destroyed.
  const album::Album designedAlbum = shoot.albumNow();
  // The bar after each text keeps the end of one box and the start of the next from forming a word
  // together.
  for (const album::TextBox& t : designedAlbum.spreads[0].texts) written += t.text + "|";
  // The design sets the names in capitals, so Clara is looked for as CLARA, while the stored names
  // above keep the form they were typed in.
  EXPECT_NE(written.find("CLARA"), std::string::npos) << written;
  EXPECT_EQ(written.find("OUR"), std::string::npos) << written;

  (void)shoot.post("/api/spreads/1/design", R"({"design": "taped"})");
  EXPECT_EQ(names(), "Clara & Daniel") << "a finish";
  Response rebuilt = shoot.post("/api/build", kTenSpreads);
  ASSERT_EQ(rebuilt.status, 200) << rebuilt.body;
  EXPECT_EQ(names(), "Clara & Daniel") << "a rebuild";
}

}  // namespace
}  // namespace studio
