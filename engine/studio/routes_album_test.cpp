/*
 * Drives the album routes through a running service: each test opens an album made from a list of
 * spread kinds, posts requests, then looks at the status, the error text, the spreads and the undo
 * history. The tests hold the routes to one order of work: check the spread number, read the body,
 * store the undo step, then try the change. A refusal therefore leaves a step or none depending on
 * how far the request got. The last tests put a saved album in a shoot folder and carry on from
 * it.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "studio/open_album_testing.h"

namespace studio {
namespace {

using namespace albumtest;

// With nothing open, the order of the checks decides the answer. Spread routes look at the number
// first, so "abc" gives 400 and 0 gives 404 before the body counts. /api/history/go reads its body
// first: an empty one is a reading error, while a readable one is told to open an album. The
// routes that only report, and save-now, still answer 200.
TEST(AlbumRoutes, WithoutAnAlbum) {
  Service svc;
  struct Case {
    const char* method;
    const char* target;
    const char* body;
    int status;
    const char* error;  // nullptr: no error member
  } cases[] = {
      {"POST", "/api/undo", "", 404, "Create an album first."},
      {"POST", "/api/redo", "", 404, "Create an album first."},
      {"POST", "/api/spreads/new", R"({"after": -1})", 404, "Create an album first."},
      {"POST", "/api/spreads/0/delete", "", 404, "There is no spread with that number."},
      {"POST", "/api/spreads/0/move", R"({"to": 1})", 404, "There is no spread with that number."},
      {"GET", "/api/spreads/0/past", "", 404, "There is no spread with that number."},
      {"POST", "/api/spreads/0/restore", R"({"step": 0})", 404, "There is no spread with that number."},
      {"POST", "/api/spreads/abc/move", R"({"to": 1})", 400, "index must be a whole number"},
      {"POST", "/api/history/go", R"({"to": 1})", 400, "Open an album first."},
      {"POST", "/api/history/go", "", 400, "The request could not be read: "},
      {"POST", "/api/album/continue", "", 404, "there is no saved album in this folder"},
      {"GET", "/api/history", "", 200, nullptr},
      {"GET", "/api/album/saved", "", 200, nullptr},
      {"POST", "/api/album/save-now", "", 200, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.method) + " " + c.target);
    Response res = svc.call(c.method, c.target, c.body);
    EXPECT_EQ(res.status, c.status);
    EXPECT_EQ(res.headers.get("Content-Type"), "application/json");
    if (c.error) {
      // Only the beginning is compared, because a reading error carries further detail after the
      // colon.
      EXPECT_EQ(errorOf(res).substr(0, std::string(c.error).size()), c.error);
    } else {
      EXPECT_EQ(errorOf(res), "");
    }
  }
  EXPECT_EQ(svc.get("/api/history").body, "{\"steps\":[],\"done\":0,\"dropped\":false}\n");
  EXPECT_EQ(svc.get("/api/album/saved").body, "{\"saved\":true}\n");
  EXPECT_EQ(svc.post("/api/album/save-now").body, "{}\n");
  // Saving with nothing open returns before any folder is made, so not even the albums folder may
  // appear.
  EXPECT_FALSE(std::filesystem::exists(svc.dir.path() + "/data/albums"));
}

// Path numbers count from 0, so three spreads allow 0 to 2, and both -1 and 3 are refused by
// withSpread before its handler can store a step.
TEST(AlbumRoutes, SpreadIndexChecks) {
  Service svc;
  svc.open(albumOf({"", "", ""}));
  EXPECT_EQ(errorOf(svc.post("/api/spreads/-1/delete")), "There is no spread with that number.");
  EXPECT_EQ(errorOf(svc.post("/api/spreads/3/delete")), "There is no spread with that number.");
  EXPECT_EQ(svc.post("/api/spreads/3/delete").status, 404);
  // Nothing was stored for the refused index.
  EXPECT_EQ(svc.history()["done"], 0);
  // A sign is read: +1 is spread 1.
  Response res = svc.post("/api/spreads/+1/move", R"({"to": 2})");
  // Photos 0, 1 and 2 sit on spreads 0, 1 and 2. Moving spread 1 to 2 gives the order 0, 2, 1, and
  // the album's photo list keeps its length.
  ASSERT_EQ(res.status, 200) << res.body;
  auto a = svc.albumNow();
  EXPECT_EQ(a.photos.size(), 3u);
  EXPECT_EQ(a.spreads[2].boxes[0].photoId, 1);
  EXPECT_EQ(a.spreads[1].boxes[0].photoId, 2);
}

// The edits build on each other. Five spreads exist after the add; deleting index 3 takes away
// photo 3, moving 2 to 1 gives photos 0, 2, 1 and the new spread, and deleting the cover leaves
// photos 2, 1 and the empty one.
TEST(AlbumRoutes, AddDeleteAndMoveWithTheirLabels) {
  Service svc;
  svc.open(albumOf({"cover", "", "", ""}));

  Response res = svc.post("/api/spreads/new", R"({"after": 3})");
  ASSERT_EQ(res.status, 200) << res.body;
  EXPECT_EQ(svc.kinds().size(), 5u);
  EXPECT_EQ(svc.albumNow().spreads[4].layoutName, "Empty");

  // Spread 3 counts the plain spreads only: the cover is not one.
  ASSERT_EQ(svc.post("/api/spreads/3/delete").status, 200);
  ASSERT_EQ(svc.post("/api/spreads/2/move", R"({"to": 1})").status, 200);
  ASSERT_EQ(svc.post("/api/spreads/0/delete").status, 200);
  // Labels use the numbers that held when each request arrived, so a later delete or move does not
  // change the earlier ones.
  EXPECT_EQ(svc.labels(), (std::vector<std::string>{"Added a spread", "Deleted spread 3", "Moved spread 2",
                                                     "Deleted the cover"}));

  auto a = svc.albumNow();
  ASSERT_EQ(a.spreads.size(), 3u);
  // The spread count in the spec and the index on each spread must follow every add, delete and
  // move.
  EXPECT_EQ(a.spec.spreads, 3);
  for (size_t i = 0; i < a.spreads.size(); ++i) EXPECT_EQ(a.spreads[i].index, static_cast<int64_t>(i));
  EXPECT_EQ(a.spreads[0].boxes[0].photoId, 2);
  EXPECT_EQ(a.spreads[1].boxes[0].photoId, 1);

  // The answer is the album view with keys on every spread.
  auto view = bodyOf(svc.post("/api/undo"));
  ASSERT_TRUE(view.is_object());
  EXPECT_EQ(view["spreads"].size(), 4u);
  for (const auto& s : view["spreads"]) EXPECT_EQ(s["key"].get<std::string>().size(), 12u);
}

// The path and body count spreads from 0 while messages count from 1, so "after": 2 is refused as
// spread 3. The two extreme values check that adding that 1 does not overflow: the largest becomes
// 9223372036854775808, one more than int64_t holds. In a move, "to" is the place the spread ends
// up in: moving 0 to 2 in opening, plain, closing, plain gives plain, closing, opening, plain.
TEST(AlbumRoutes, SpreadListRefusals) {
  struct Case {
    std::vector<std::string> kinds;
    const char* target;
    const char* body;
    const char* error;  // empty: accepted
    // The kinds expected afterwards; for a refusal they equal the kinds at the start.
    std::vector<std::string> after;
  } cases[] = {
      {{"cover", ""}, "/api/spreads/new", R"({"after": -1})", "", {"", "cover", ""}},
      {{"cover", "closing"}, "/api/spreads/new", R"({"after": 1})", "", {"cover", "closing", ""}},
      {{"", ""}, "/api/spreads/new", R"({"after": 2})", "there is no spread 3 to add after", {"", ""}},
      {{"", ""}, "/api/spreads/new", R"({"after": -2})", "there is no spread -1 to add after", {"", ""}},
      {{"", ""}, "/api/spreads/new", R"({"after": 9223372036854775807})",
       "there is no spread 9223372036854775808 to add after", {"", ""}},
      {{"", ""}, "/api/spreads/new", R"({"after": -9223372036854775808})",
       "there is no spread -9223372036854775807 to add after", {"", ""}},
      {{"opening"}, "/api/spreads/0/delete", "", "an album needs at least one spread", {"opening"}},
      {{"cover", "", "opening"}, "/api/spreads/2/move", R"({"to": 0})", "the cover always comes first",
       {"cover", "", "opening"}},
      {{"cover", "", "opening"}, "/api/spreads/0/move", R"({"to": 2})", "the cover always comes first",
       {"cover", "", "opening"}},
      {{"", "closing", "opening"}, "/api/spreads/2/move", R"({"to": 0})", "", {"opening", "", "closing"}},
      {{"opening", "", "closing", ""}, "/api/spreads/0/move", R"({"to": 2})", "", {"", "closing", "opening", ""}},
      {{"", "", ""}, "/api/spreads/1/move", R"({"to": 3})", "spreads go from 1 to 3", {"", "", ""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.target) + " " + c.body);
    // A new service for each case, so that the history count below starts from 0.
    Service svc;
    svc.open(albumOf(c.kinds));
    svc.get("/api/spreads/0/past");  // gives the spreads their keys
    // Taken once the keys exist, so that keys handed out in between cannot make the two texts
    // differ.
    std::string before = spreadsJSON(svc.albumNow());
    Response res = svc.post(c.target, c.body);
    EXPECT_EQ(svc.kinds(), c.after);
    // Refused or not, the step was stored before the change was tried.
    EXPECT_EQ(svc.history()["done"], 1);
    // An empty error text marks an accepted case.
    if (*c.error) {
      EXPECT_EQ(res.status, 400);
      EXPECT_EQ(errorOf(res), c.error);
      // Undoing the refused edit's step changes nothing.
      svc.post("/api/undo");
      EXPECT_EQ(spreadsJSON(svc.albumNow()), before);
    } else {
      EXPECT_EQ(res.status, 200) << res.body;
    }
  }
}

// The counterpart of the refusals above: a body that does not read is turned away before remember,
// so there is no step and the album does not count as changed.
TEST(AlbumRoutes, UnreadableBodyStoresNoStep) {
  Service svc;
  svc.open(albumOf({"", ""}));
  for (const char* target : {"/api/spreads/new", "/api/spreads/0/move", "/api/spreads/0/restore"}) {
    SCOPED_TRACE(target);
    Response res = svc.post(target, "not json");
    EXPECT_EQ(res.status, 400);
    EXPECT_EQ(errorOf(res).rfind("The request could not be read: ", 0), 0u);
  }
  EXPECT_EQ(svc.history()["done"], 0);
  // The session is read directly here and not through a route, so the test takes the album lock
  // itself.
  std::lock_guard lock(svc.s->mu);
  EXPECT_FALSE(svc.s->sess.unsaved());
}

// handleDeleteSpread never reads the body, so text that would be a 400 on the move route does no
// harm here.
TEST(AlbumRoutes, DeleteIgnoresABody) {
  Service svc;
  svc.open(albumOf({"", ""}));
  EXPECT_EQ(svc.post("/api/spreads/1/delete", "not json").status, 200);
  EXPECT_EQ(svc.kinds().size(), 1u);
}

// The first album of a session has no earlier one to go back to, so startAlbum must not store an
// empty step that undo could reach.
TEST(AlbumRoutes, ContinueWithNothingOpenLeavesNothingToUndo) {
  Service svc;
  std::string folder = svc.dir.path() + "/shoot";
  std::filesystem::create_directories(folder);
  album::Album saved = albumOf({"", ""});
  {
    // The folder is set by hand because savedAlbumFile searches sess.folder and finds nothing when
    // that is empty. The lock is given up before the request, since handleContinueSaved takes the
    // same one.
    std::lock_guard lock(svc.s->mu);
    svc.s->sess.folder = folder;
  }
  ASSERT_TRUE(saveAlbum(folder, saved));
  Response res = svc.post("/api/album/continue");
  ASSERT_EQ(res.status, 200) << res.body;
  EXPECT_EQ(bodyOf(res)["canUndo"], false);
  EXPECT_EQ(svc.kinds().size(), 2u);
}

// The open album has three spreads and the saved one two, so the kinds show which is open after
// continuing and again after undo.
TEST(AlbumRoutes, ContinueKeepsTheAlbumBeforeAsAnUndoStep) {
  Service svc;
  std::string folder = svc.dir.path() + "/shoot";
  std::filesystem::create_directories(folder);
  svc.open(albumOf({"cover", "", ""}), "");
  {
    std::lock_guard lock(svc.s->mu);
    svc.s->sess.folder = folder;
  }
  ASSERT_TRUE(saveAlbum(folder, albumOf({"", ""})));
  Response res = svc.post("/api/album/continue");
  ASSERT_EQ(res.status, 200) << res.body;
  EXPECT_EQ(svc.kinds(), (std::vector<std::string>{"", ""}));
  svc.post("/api/undo");
  EXPECT_EQ(svc.kinds(), (std::vector<std::string>{"cover", "", ""}));
}

// The file breaks off in the middle of a value, so loading fails before startAlbum is reached. The
// handler answers 404 for any loading failure, and only the message tells a damaged file from an
// absent one.
TEST(AlbumRoutes, ContinueOnADamagedSavedAlbumKeepsTheOpenOne) {
  Service svc;
  std::string folder = svc.dir.path() + "/shoot";
  std::filesystem::create_directories(folder);
  svc.open(albumOf({"cover", ""}), "");
  {
    std::lock_guard lock(svc.s->mu);
    svc.s->sess.folder = folder;
  }
  { std::ofstream(folder + "/tessavine-album.json") << "{\"spreads\": [tru"; }
  Response res = svc.post("/api/album/continue");
  EXPECT_EQ(res.status, 404);
  EXPECT_EQ(errorOf(res).rfind("the saved album could not be read: ", 0), 0u) << errorOf(res);
  EXPECT_EQ(svc.kinds(), (std::vector<std::string>{"cover", ""}));
  EXPECT_EQ(svc.history()["done"], 0);
  // The damaged file is left as it was for the photographer to see to.
  std::ifstream in(folder + "/tessavine-album.json");
  // Reads the file back byte for byte.
  std::string text((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(text, "{\"spreads\": [tru");
}

}  // namespace
}  // namespace studio
