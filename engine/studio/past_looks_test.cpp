/*
 * Checks the list of a spread's past looks and the restoring of one, through the routes of a
 * service with a small album open. Edits go straight into the session as remembered steps, each of
 * which keeps a copy of the album from before the change. The step numbers in the answers are
 * therefore places in the undo history, and a look carries the label of the change that replaced
 * it.
 */
#include <gtest/gtest.h>

#include "studio/open_album_testing.h"

namespace studio {
namespace {

using namespace albumtest;

// Changes spread i's layout name as one remembered edit with the label given.
void edit(Service& svc, int64_t spread, const std::string& label, const std::string& layout) {
  // The step is remembered before the name changes, so its copy holds the old name.
  std::lock_guard lock(svc.s->mu);
  svc.s->sess.remember(label);
  svc.s->sess.design->spreads[spread].layoutName = layout;
}

core::json::Value past(Service& svc, int64_t spread) {
  Response res = svc.get("/api/spreads/" + std::to_string(spread) + "/past");
  EXPECT_EQ(res.status, 200) << res.body;
  return bodyOf(res);
}

// All ten copies hold spread 0 just as it is now, so none counts as a past look.
TEST(PastLooks, EditsElsewhereListNothing) {
  Service svc;
  svc.open(albumOf({"", "", ""}));
  for (int i = 0; i < 10; ++i) edit(svc, 1, "elsewhere", "L" + std::to_string(i));
  EXPECT_EQ(svc.get("/api/spreads/0/past").body, "[]\n");
}

// The four copies hold spread 0 as One, A, A and B, and it is B now. From the newest back, B
// equals the live spread, A is listed at step 2, the second A is skipped, and One is listed at
// step 0.
TEST(PastLooks, NewestFirstEachLabelledWithTheChangeThatFollowed) {
  Service svc;
  svc.open(albumOf({"", "", ""}));
  edit(svc, 0, "first", "A");
  edit(svc, 1, "elsewhere", "x");
  edit(svc, 0, "second", "B");
  edit(svc, 2, "elsewhere again", "y");
  auto list = past(svc, 0);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0]["step"], 2);
  EXPECT_EQ(list[0]["label"], "second");
  EXPECT_EQ(list[0]["photos"], 1);
  EXPECT_EQ(list[1]["step"], 0);
  EXPECT_EQ(list[1]["label"], "first");
  EXPECT_TRUE(list[0].contains("at"));

  // Putting the oldest look back is itself a step, and leaves the other spreads alone.
  Response res = svc.post("/api/spreads/0/restore", R"({"step": 0})");
  ASSERT_EQ(res.status, 200) << res.body;
  auto a = svc.albumNow();
  EXPECT_EQ(a.spreads[0].layoutName, "One");
  EXPECT_EQ(a.spreads[1].layoutName, "x");
  EXPECT_EQ(svc.labels().back(), "Put spread 1 back as it was");
  // Undoes the restore alone, which brings back the look from just before it.
  svc.post("/api/undo");
  EXPECT_EQ(svc.albumNow().spreads[0].layoutName, "B");
}

// The copies 0 to 11 all differ, so the list runs from step 11 down to step 4 and stops.
TEST(PastLooks, AtMostEight) {
  Service svc;
  svc.open(albumOf({""}));
  for (int i = 0; i < 12; ++i) edit(svc, 0, "edit " + std::to_string(i), "L" + std::to_string(i));
  auto list = past(svc, 0);
  ASSERT_EQ(list.size(), 8u);
  EXPECT_EQ(list[0]["step"], 11);
  EXPECT_EQ(list[0]["label"], "edit 11");
  EXPECT_EQ(list[7]["step"], 4);
}

TEST(PastLooks, FollowTheSpreadWhenItMoves) {
  Service svc;
  svc.open(albumOf({"", "", ""}));
  // Asking for the past gives the spreads their keys; it has to happen before the first edit, so
  // that the copy holds them too.
  svc.get("/api/spreads/0/past");  // keys
  std::string key = svc.albumNow().spreads[0].key;
  edit(svc, 0, "changed", "Changed");
  ASSERT_EQ(svc.post("/api/spreads/0/move", R"({"to": 2})").status, 200);
  // A spread added later has no look in the older copies.
  ASSERT_EQ(svc.post("/api/spreads/new", R"({"after": 0})").status, 200);
  EXPECT_EQ(svc.get("/api/spreads/1/past").body, "[]\n");

  // The move took the spread from 0 to 2, and the new one put in at 1 pushed it on to 3.
  auto list = past(svc, 3);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]["label"], "changed");
  ASSERT_EQ(svc.post("/api/spreads/3/restore", R"({"step": 0})").status, 200);
  auto a = svc.albumNow();
  EXPECT_EQ(a.spreads[3].layoutName, "One");
  EXPECT_EQ(a.spreads[3].index, 3);
  EXPECT_EQ(a.spreads[3].key, key);
  EXPECT_EQ(a.spreads[3].boxes[0].photoId, 0);
}

TEST(PastLooks, AStepThatIsGone) {
  Service svc;
  svc.open(albumOf({"", ""}));
  edit(svc, 0, "a", "A");
  edit(svc, 0, "b", "B");
  svc.post("/api/undo");
  int64_t before = svc.history()["steps"].size();
  // After the undo only step 0 is left: 1 is just past the end, -1 lies before the start and 5 is
  // far outside.
  for (const char* body : {R"({"step": 1})", R"({"step": -1})", R"({"step": 5})"}) {
    SCOPED_TRACE(body);
    Response res = svc.post("/api/spreads/0/restore", body);
    EXPECT_EQ(res.status, 404);
    EXPECT_EQ(errorOf(res), "This earlier version of the spread is no longer available.");
  }
  // A refused restore must not leave a step behind.
  EXPECT_EQ(static_cast<int64_t>(svc.history()["steps"].size()), before);
  // A spread the copy does not hold.
  ASSERT_EQ(svc.post("/api/spreads/new", R"({"after": 1})").status, 200);
  // Step 0 exists this time, but its copy has no spread with the new one's key.
  EXPECT_EQ(svc.post("/api/spreads/2/restore", R"({"step": 0})").status, 404);
}

}  // namespace
}  // namespace studio
