/*
 * Checks the people, moments, photos, chapters and shoot-kind routes against a small made-up
 * wedding, mostly by sending requests to a test service and comparing the JSON and the session
 * afterwards. What the routes say about people rests on three things in the session: the shoot's
 * faces, the cover engine that names the couple, and a cache worked out from both. Several tests
 * hold the making of that cache at a gate and send an edit meanwhile, to prove that the album lock
 * is free during the slow work. Tests that touch the session while other threads run do so under
 * the studio's mutex.
 */
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <thread>

#include "studio/held_cover_testing.h"
#include "studio/edit/analysis.h"
#include "studio/analysis_testing.h"
#include "studio/open_album_testing.h"
#include "thumbs/thumbs.h"

namespace studio {
namespace {

using namespace analysistest;
using albumtest::bodyOf;
using albumtest::errorOf;

// The cover engine as the tests need it: persons 1 and 2 are the bride and the groom.
struct knownCouple : coverAnswers {
  // Ignores its arguments, so the pair is known even in a shoot like weddingService, where bride
  // and groom are never in one photo.
  couple findCouple(const peopleFound&, std::string_view, int64_t) const override { return {1, 2}; }
  std::vector<int64_t> theCouple(const peopleFound&) const override { return {1, 2}; }
};

// A cover engine that knows nobody of note.
struct knowsNobody : coverAnswers {
  // An empty couple is a definite answer. Leaving the service without a test engine is different,
  // because its own answers may then find a couple from the faces.
  couple findCouple(const peopleFound&, std::string_view, int64_t) const override { return {}; }
  std::vector<int64_t> theCouple(const peopleFound&) const override { return {}; }
};

// A wedding morning of 12 photos on one 1000 × 600 picture file: the bride (person 1) in
// photos 0–2 and 6–8, the groom (person 2) in 3–5 and 9–11, each side with its own look.
struct weddingService : albumtest::Service {
  // Every photo of the fixture points at this one file, so removing it takes the pixels of the
  // whole shoot away.
  std::string picturePath = dir.path() + "/photo.jpg";

  weddingService() {
    writePictureFile(picturePath, 1000, 600);
    std::lock_guard lock(s->mu);
    s->sess.folder = dir.path();
    s->sess.shootKey = "wedding";
    for (int64_t i = 0; i < 12; ++i) {
      // Runs of three alternate: photo 4 gives 4 / 3 = 1, odd, so the groom; photo 7 gives 2,
      // even, so the bride.
      const bool bride = (i / 3) % 2 == 0;
      photo::Photo p = photoOf(i, i * 10, bride ? 0 : 1);
      p.Path = picturePath;
      // The last value comes back as the person's "man" figure in /api/people, so 0.1 and 0.9 make
      // the two sides clearly different.
      p.Faces = {faceOf(bride ? 0 : 1, 0, bride ? 0.1f : 0.9f)};
      s->sess.shoot.push_back(p);
    }
    // Counts the whole shoot as looked at. At zero the chapters and the answers of whoIsIn and
    // momentOfEach come back empty, so most tests here would have nothing to check.
    s->sess.photoAI.looked = 12;
    s->sess.kind = "wedding";
  }

  // An album of the shoot: a cover, the bride's spread, the groom's spread.
  void openAlbum() {
    album::Album a = albumtest::albumOf({"cover", "", ""});
    // The album takes the shoot's photos in the same order, so a photo number means the same photo
    // in both lists.
    a.photos = std::vector<photo::Photo>(s->sess.shoot.begin(), s->sess.shoot.end());
    a.spreads[0].boxes.clear();
    // Photo 6 is the second box on this spread; the focus edits in the gate tests aim at it and
    // read the result from boxes[1].
    a.spreads[1].boxes = {albumtest::boxOf(0, 1), albumtest::boxOf(6, 5)};
    a.spreads[2].boxes = {albumtest::boxOf(3, 1), albumtest::boxOf(9, 5)};
    open(a);
  }

  std::vector<std::string> momentKeys() {
    std::vector<std::string> out;
    // Kept in a local so that the array the loop walks over lives until the loop ends.
    const core::json::Value view = bodyOf(get("/api/moments"));
    for (const auto& m : view["moments"]) out.push_back(m["key"].get<std::string>());
    return out;
  }
  // Where a chapter move stores the learned order. Tests also use its absence as proof that
  // nothing was learned.
  std::string orderFile() { return s->data + "/chapter-order.json"; }
};

TEST(PeopleRoutes, ShootKindsAreTheEightInTableOrder) {
  albumtest::Service svc;
  auto kinds = bodyOf(svc.get("/api/shoot-kinds"));
  ASSERT_EQ(kinds.size(), 8u);
  // Compares the whole entry as text, so an extra field or a changed field order fails too.
  EXPECT_EQ(core::json::dump(kinds[0]), R"({"key":"wedding","label":"Wedding"})");
  EXPECT_EQ(kinds[7]["key"], "lifestyle");
}

TEST(PeopleRoutes, ChoosingAShootKindKeepsItInTheSessionAndTheLibrary) {
  albumtest::Service svc;
  // The album is opened under a library record's id, which gives the chosen kind a second place to
  // be stored besides the session.
  auto [record, saved] = svc.s->library->Create("Ana & Ben", "", "/photos", "12x12");
  svc.open(albumtest::albumOf({"cover", ""}), record.id);

  Response bad = svc.post("/api/moments/kind", R"({"kind":"picnic"})");
  EXPECT_EQ(bad.status, 400);
  EXPECT_EQ(errorOf(bad), "This shoot type isn't supported.");
  // A refused kind must leave both the session and the library record as they were.
  EXPECT_EQ(svc.s->sess.kind, "");
  EXPECT_EQ(svc.s->library->Get(record.id)->kind, record.kind);

  // The upper-case field name is deliberate: the request is understood whatever the case of its
  // keys.
  auto view = bodyOf(svc.post("/api/moments/kind", R"({"KIND":"portrait"})"));
  EXPECT_EQ(view["kind"], "portrait");
  EXPECT_EQ(view["name"], "Portrait");
  EXPECT_EQ(view["moments"][0]["key"], "headshot");
  EXPECT_EQ(view["things"].size(), 11u);
  EXPECT_EQ(view["chapters"], core::json::Value::array());
  EXPECT_EQ(svc.s->library->Get(record.id)->kind, "portrait");

  // An empty kind is valid and clears the choice in both places, unlike an unknown one such as
  // "picnic", which is refused.
  view = bodyOf(svc.post("/api/moments/kind", R"({"kind":""})"));
  EXPECT_EQ(view["kind"], "");
  EXPECT_EQ(view["moments"], core::json::Value::array());
  EXPECT_EQ(svc.s->library->Get(record.id)->kind, "");
  EXPECT_EQ(svc.post("/api/moments/kind", "[").status, 400);
}

TEST(PeopleRoutes, MomentsShowTheCouplesSidesOnlyWithACouple) {
  weddingService svc;
  auto plain = svc.momentKeys();
  ASSERT_EQ(plain.size(), 24u);
  // Place 9 is where the couple's sides go in: without a couple it holds bridal-party, with one it
  // holds bride-side and place 10 groom-side.
  EXPECT_EQ(plain[9], "bridal-party");

  svc.s->cover = std::make_shared<knownCouple>();
  svc.s->sess.aiCache = {};  // the cover engine changed under the cache
  auto withCouple = svc.momentKeys();
  EXPECT_EQ(std::vector<std::string>(withCouple.begin() + 9, withCouple.begin() + 11),
            (std::vector<std::string>{"bride-side", "groom-side"}));

  // The morning is split by side: the bride's and the groom's chapters.
  auto chapters = bodyOf(svc.get("/api/moments"))["chapters"];
  // The sides alternate in four runs of three photos, yet each side comes out as a single chapter.
  ASSERT_EQ(chapters.size(), 2u);
  EXPECT_EQ(chapters[0]["kind"], "bride");
  EXPECT_EQ(chapters[1]["kind"], "groom");

  // Before the photo AI looked at any photo there are no chapters.
  svc.s->sess.photoAI.looked = 0;
  EXPECT_EQ(bodyOf(svc.get("/api/moments"))["chapters"], core::json::Value::array());
}

TEST(PeopleRoutes, AWeddingFindsItsOwnCoupleWhenTheyStandTogether) {
  // No cover engine is given: the service's own answers find the bride and the groom once they
  // are seen together in three photos.
  weddingService svc;
  const auto apart = svc.momentKeys();
  ASSERT_GE(apart.size(), 10u);
  EXPECT_EQ(apart[9], "bridal-party");
  {
    std::lock_guard lock(svc.s->mu);
    // Adds photos 12 to 14 with both faces in each, which makes the three joint photos needed to
    // recognise the couple.
    for (int64_t i = 12; i < 15; ++i) {
      photo::Photo p = photoOf(i, i * 10, 0);
      p.Path = svc.picturePath;
      photo::Face groom = faceOf(1, 0, 0.9f);
      groom.X = 0.1;
      p.Faces = {faceOf(0, 0, 0.1f), groom};
      svc.s->sess.shoot.push_back(p);
    }
    svc.s->sess.photoAI.looked = 15;
  }
  // The cache is not cleared by hand here, so the new keys also show that a grown shoot is noticed
  // and worked out again.
  const auto keys = svc.momentKeys();
  ASSERT_GE(keys.size(), 11u);
  EXPECT_EQ(std::vector<std::string>(keys.begin() + 9, keys.begin() + 11),
            (std::vector<std::string>{"bride-side", "groom-side"}));
  auto photos = bodyOf(svc.get("/api/photos"));
  ASSERT_EQ(photos.size(), 15u);
  EXPECT_EQ(photos[12]["shows"], "couple");
  EXPECT_EQ(photos[0]["shows"], "bride");
}

TEST(PeopleRoutes, PeopleAndTheirFaces) {
  weddingService svc;
  auto people = bodyOf(svc.get("/api/people"));
  ASSERT_EQ(people.size(), 2u);
  EXPECT_EQ(people[0]["photos"], 6);
  // The value starts as the float 0.9f, which is not exactly the double 0.9, hence the tolerance.
  EXPECT_NEAR(people[1]["man"].get<double>(), 0.9, 1e-6);

  // People are numbered from 1 and the shoot has two, so 0 and 3 are the nearest numbers outside
  // the range.
  for (std::string n : {"0", "3"}) {
    Response r = svc.get("/api/people/" + n + "/face");
    EXPECT_EQ(r.status, 404);
    EXPECT_EQ(errorOf(r), "This person isn't in this shoot.");
  }
  EXPECT_EQ(svc.get("/api/people/x/face").status, 400);

  Response face = svc.get("/api/people/1/face");
  ASSERT_EQ(face.status, 200) << face.body;
  EXPECT_EQ(face.headers.get("Content-Type"), "image/jpeg");
  EXPECT_EQ(face.headers.get("Cache-Control"), "max-age=3600");
  // The decoder takes a path, so the answer is written to disk before its size can be checked.
  std::string saved = svc.dir.path() + "/face.jpg";
  std::ofstream(saved, std::ios::binary) << face.body;
  auto decoded = thumbs::Decode(saved);
  ASSERT_TRUE(decoded);
  picture::Rect b = picture::boundsOf(*decoded);
  EXPECT_EQ(b.dx(), b.dy());
  EXPECT_LE(b.dx(), 96);

  std::filesystem::remove(svc.picturePath);
  // The cached copies go as well as the picture; otherwise a stored copy could still supply the
  // face. The person remains in the shoot, so the failure is a 500 and not a 404.
  std::filesystem::remove_all(svc.s->cacheRoot);
  Response gone = svc.get("/api/people/1/face");
  EXPECT_EQ(gone.status, 500);
  EXPECT_EQ(errorOf(gone), "This face couldn't be opened.");
}

TEST(PeopleRoutes, TrayFactsStandInEachPhotoView) {
  weddingService svc;
  svc.s->cover = std::make_shared<knownCouple>();
  auto photos = bodyOf(svc.get("/api/photos"));
  ASSERT_EQ(photos.size(), 12u);
  EXPECT_EQ(photos[0]["people"], core::json::Value::array({1}));
  EXPECT_EQ(photos[0]["shows"], "bride");
  EXPECT_EQ(photos[0]["women"], 1);
  EXPECT_EQ(photos[3]["men"], 1);
  // Chapters count from 1: the bride's photos open the morning, so photo 3, the groom's first,
  // belongs to chapter 2.
  EXPECT_EQ(photos[3]["chapter"], 2);
  EXPECT_EQ(photos[0]["brightness"], 0);
  EXPECT_TRUE(photos[0].contains("burstSize"));
}

// The couple found on the first making of the cache waits at a gate.
using gatedCouple = heldcover::heldCouple<knownCouple>;

// Each route gets a fresh service with an empty cache, so each one has to make the cache itself
// and stops at the gate while doing so.
TEST(PeopleRoutes, AnEditAnswersWhileTheShootsCacheIsMade) {
  for (std::string route : {"/api/people", "/api/moments", "/api/photos"}) {
    weddingService svc;
    svc.openAlbum();
    auto cover = std::make_shared<gatedCouple>();
    {
      std::lock_guard lock(svc.s->mu);
      svc.s->cover = cover;
      svc.s->sess.aiCache = {};
    }
    std::future<Response> asked = std::async(std::launch::async, [&] { return svc.get(route); });
    // The edit is sent after the request is known to be inside the cache work. Sent earlier, it
    // could finish first and the test would pass without proving anything.
    ASSERT_TRUE(cover->waitUntilEntered()) << route;
    std::future<Response> edit = std::async(std::launch::async, [&] {
      return svc.post("/api/spreads/1/focus", R"({"photoId":6,"focusX":0.25,"focusY":0.75})");
    });
    // The outcome is kept and checked after the gate opens. Stopping here with the gate closed
    // could leave the futures waiting in their destructors for threads that cannot go on.
    const bool answered = edit.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    cover->letThrough();
    EXPECT_TRUE(answered) << route << ": the edit waited for the cache";
    EXPECT_EQ(edit.get().status, 200) << route;
    EXPECT_EQ(asked.get().status, 200) << route;
    // What the routes see afterwards is the cache of this shoot.
    EXPECT_EQ(bodyOf(svc.get("/api/photos"))[0]["shows"], "bride") << route;
    EXPECT_EQ(svc.albumNow().spreads[1].boxes[1].focusX, 0.25) << route;
  }
}

// A chapter move teaches a new order, and the chapters are worked out again for it outside the
// album lock: an edit sent meanwhile answers at once.
TEST(PeopleRoutes, AnEditAnswersWhileAChapterMoveRemakesTheCache) {
  weddingService svc;
  svc.s->cover = std::make_shared<knownCouple>();
  svc.openAlbum();
  ASSERT_EQ(svc.get("/api/moments").status, 200);  // the cache of the order before
  auto cover = std::make_shared<gatedCouple>();
  {
    std::lock_guard lock(svc.s->mu);
    // The cache is left in place on purpose: it was valid a moment ago, so reaching the gate shows
    // that the new order made it stale.
    svc.s->cover = cover;
  }
  std::future<Response> moved = std::async(std::launch::async, [&] {
    return svc.post("/api/chapters/move", R"({"first":2,"last":2,"before":1})");
  });
  ASSERT_TRUE(cover->waitUntilEntered());
  std::future<Response> edit = std::async(std::launch::async, [&] {
    return svc.post("/api/spreads/1/background", R"({"colour":"#F0F0E8"})");
  });
  const bool answered = edit.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
  cover->letThrough();
  EXPECT_TRUE(answered) << "the edit waited for the cache";
  EXPECT_EQ(edit.get().status, 200);
  ASSERT_EQ(moved.get().status, 200);
  EXPECT_EQ(bodyOf(svc.get("/api/moments"))["chapters"][0]["kind"], "groom");
  // Taken after the last request, because the routes lock the same mutex.
  std::lock_guard lock(svc.s->mu);
  EXPECT_FALSE(aiCacheStale(svc.s->sess, editContextOf(*svc.s)));
}

// Designing a cover picks its photos by who is in them; a stale cache is made before the album
// lock is taken, so an edit sent while it is made answers at once.
TEST(PeopleRoutes, AnEditAnswersWhileACoverBeingDesignedMakesTheCache) {
  struct {
    const char* what;
    const char* path;
    const char* body;
    bool coverless;  // the album has its cover taken off first
  } cases[] = {
      {"designing the cover", "/api/spreads/0/design", R"({"design":"band"})", false},
      {"putting a cover on", "/api/album/cover", R"({"add":true})", true},
  };
  for (const auto& c : cases) {
    weddingService svc;
    svc.openAlbum();
    if (c.coverless) {
      // The cover comes off before the gated engine is installed, so this request cannot be the
      // one that stops at the gate.
      ASSERT_EQ(svc.post("/api/album/cover", R"({"add":false})").status, 200) << c.what;
    }
    auto cover = std::make_shared<gatedCouple>();
    {
      std::lock_guard lock(svc.s->mu);
      svc.s->cover = cover;
      svc.s->sess.aiCache = {};
    }
    std::future<Response> designed = std::async(std::launch::async, [&] { return svc.post(c.path, c.body); });
    ASSERT_TRUE(cover->waitUntilEntered()) << c.what;
    const int64_t spread = c.coverless ? 0 : 1;  // the bride's spread, wherever the cover is
    std::future<Response> edit = std::async(std::launch::async, [&] {
      return svc.post("/api/spreads/" + std::to_string(spread) + "/focus", R"({"photoId":6,"focusX":0.25,"focusY":0.75})");
    });
    const bool answered = edit.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    cover->letThrough();
    EXPECT_TRUE(answered) << c.what << ": the edit waited for the cache";
    EXPECT_EQ(edit.get().status, 200) << c.what;
    ASSERT_EQ(designed.get().status, 200) << c.what;
    const album::Album a = svc.albumNow();
    EXPECT_EQ(a.spreads[0].layoutName, "cover: band") << c.what;
    // With the cover on, the bride's spread is number 1 in both cases, even where the edit reached
    // it as number 0. The focus must survive the cover work that finishes after it.
    EXPECT_EQ(a.spreads[1].boxes[1].focusX, 0.25) << c.what;
    std::lock_guard lock(svc.s->mu);
    EXPECT_FALSE(aiCacheStale(svc.s->sess, editContextOf(*svc.s))) << c.what;
  }
}

TEST(PeopleRoutes, ACacheMadeForAShootThatChangedMeanwhileIsNotKept) {
  weddingService svc;
  auto cover = std::make_shared<gatedCouple>();
  svc.s->cover = cover;
  std::thread warming([&] { warmAICache(*svc.s); });
  ASSERT_TRUE(cover->waitUntilEntered());
  {
    // Changes the shoot while the cache for the old one is half made, so the result that arrives
    // later describes 12 photos where 11 remain.
    std::lock_guard lock(svc.s->mu);
    svc.s->sess.shoot.pop_back();
    svc.s->sess.shootKey = "fewer";
  }
  cover->letThrough();
  // Joined before locking, so the check sees the finished attempt and the warming thread is not
  // kept from the mutex while this one waits for it.
  warming.join();
  std::lock_guard lock(svc.s->mu);
  // The late result is dropped instead of stored, which leaves the cache stale so that it can be
  // made again for the new shoot.
  EXPECT_FALSE(svc.s->sess.aiCache.filled);
  EXPECT_TRUE(aiCacheStale(svc.s->sess, editContextOf(*svc.s)));
}

TEST(PeopleRoutes, AlikePhotos) {
  weddingService svc;
  {
    std::lock_guard lock(svc.s->mu);
    svc.s->sess.shoot[5].Picture.clear();
  }
  // Photos with the bride's look come first (1, 2, 6, 7, 8), then the groom's. Photo 0 itself and
  // photo 5, which has no picture to compare, are left out.
  EXPECT_EQ(bodyOf(svc.get("/api/photos/0/alike")), core::json::Value::array({1, 2, 6, 7, 8, 3, 4, 9, 10, 11}));
  // A photo without a picture is no error: it exists, so the answer is an empty list.
  EXPECT_EQ(svc.get("/api/photos/5/alike").body, "[]\n");
  Response missing = svc.get("/api/photos/12/alike");
  EXPECT_EQ(missing.status, 404);
  EXPECT_EQ(errorOf(missing), "This photo doesn't exist.");
  EXPECT_EQ(svc.get("/api/photos/x/alike").status, 400);
}

TEST(PeopleRoutes, MovingChaptersIsCheckedAndTeachesTheOrder) {
  weddingService svc;
  svc.s->cover = std::make_shared<knownCouple>();
  auto move = [&](int first, int last, int before) {
    return svc.post("/api/chapters/move", core::json::dump(core::json::Value{{"first", first}, {"last", last}, {"before", before}}));
  };
  // Sent before openAlbum, when there are no spreads to move.
  Response none = move(1, 1, 3);
  EXPECT_EQ(none.status, 404);
  EXPECT_EQ(errorOf(none), "No album is open.");

  svc.openAlbum();
  struct Case {
    int first, last, before;
    std::string error;
  };
  // The album has spreads 0 to 2, and "before" names the spread the run lands in front of, so 3 is
  // allowed and means the end. Moving spread 1 before 1 or before 2 would change nothing and is
  // refused too.
  const Case refused[] = {
      {3, 3, 1, "spreads go from 1 to 3"},
      {1, 0, 1, "spreads go from 1 to 3"},
      {1, 1, 4, "spreads go from 1 to 3"},
      {0, 0, 3, "the cover, the opening page and the closing page keep their places"},
      {2, 2, 0, "the cover, the opening page and the closing page keep their places"},
      {1, 1, 2, "those spreads are there already"},
      {1, 1, 1, "those spreads are there already"},
  };
  for (const Case& c : refused) {
    Response r = move(c.first, c.last, c.before);
    EXPECT_EQ(r.status, 400) << c.first << c.last << c.before;
    EXPECT_EQ(errorOf(r), c.error);
  }
  // None of the refused moves may teach an order, so the file must not exist yet.
  EXPECT_FALSE(std::filesystem::exists(svc.orderFile()));

  Response moved = move(2, 2, 1);
  ASSERT_EQ(moved.status, 200) << moved.body;
  auto a = svc.albumNow();
  EXPECT_EQ(a.spreads[1].boxes[0].photoId, 3);
  // Spreads are numbered again after the move: the bride's spread, pushed down to place 2, carries
  // index 2.
  EXPECT_EQ(a.spreads[2].index, 2);
  std::ifstream in(svc.orderFile());
  std::string order((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(order, R"(["groom","bride"])");
  EXPECT_EQ((std::filesystem::status(svc.orderFile()).permissions() & std::filesystem::perms::all),
            std::filesystem::perms(0644));
  // The open shoot's chapters follow the new order at once.
  EXPECT_EQ(bodyOf(svc.get("/api/moments"))["chapters"][0]["kind"], "groom");
}

TEST(PeopleRoutes, AMoveWithOneSideKindOrNoneWritesNoOrder) {
  weddingService svc;  // no couple: no side chapters
  svc.openAlbum();
  // The move itself still succeeds; without side chapters it just has no order to teach.
  EXPECT_EQ(svc.post("/api/chapters/move", R"({"first":2,"last":2,"before":1})").status, 200);
  EXPECT_FALSE(std::filesystem::exists(svc.orderFile()));
}

TEST(PeopleRoutes, TheBuilderLearnsWhoIsInEachPhotoAndItsMoment) {
  weddingService svc;
  // Held for the whole test, since whoIsIn and momentOfEach are handed the session directly and no
  // request is sent.
  std::lock_guard lock(svc.s->mu);
  svc.s->sess.shoot[4].Faces.clear();
  svc.s->sess.shoot[5].Faces[0].NotFace = true;
  // By default the most photographed person (the bride here, never seen beside the groom) leads.
  EXPECT_EQ(whoIsIn(svc.s->sess, editContextOf(*svc.s)), (pick::WhoList{1, 1, 1, 2, 0, 0, 1, 1, 1, 2, 2, 2}));
  // In these lists 0 means nobody, 1 one of the leading people and 2 somebody else. With no couple
  // known, the bride's photos drop from 1 to 2.
  svc.s->cover = std::make_shared<knowsNobody>();
  EXPECT_EQ(whoIsIn(svc.s->sess, editContextOf(*svc.s)), (pick::WhoList{2, 2, 2, 2, 0, 0, 2, 2, 2, 2, 2, 2}));  // no couple known
  svc.s->cover = std::make_shared<knownCouple>();
  svc.s->sess.aiCache = {};
  EXPECT_EQ(whoIsIn(svc.s->sess, editContextOf(*svc.s)), (pick::WhoList{1, 1, 1, 1, 0, 1, 1, 1, 1, 1, 1, 1}));
  // One entry for each photo even when no moment is found, so places still match photo numbers.
  EXPECT_EQ(momentOfEach(svc.s->sess, editContextOf(*svc.s)), std::vector<std::string>(12, ""));
  // Before any photo is looked at, both lists are empty, which differs from a full list of zeros
  // or blanks.
  svc.s->sess.photoAI.looked = 0;
  EXPECT_TRUE(whoIsIn(svc.s->sess, editContextOf(*svc.s)).empty());
  EXPECT_TRUE(momentOfEach(svc.s->sess, editContextOf(*svc.s)).empty());
}

}  // namespace
}  // namespace studio
