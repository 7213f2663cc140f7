#include <gtest/gtest.h>

#include <thread>

#include "studio/open_album_testing.h"

namespace studio {
namespace {

using namespace albumtest;

// Changes spread i's layout name as one remembered edit.
void edit(Service& svc, int64_t spread, std::string label, std::string layout) {
  std::lock_guard lock(svc.s->mu);
  svc.s->sess.remember(label);
  svc.s->sess.design->spreads[spread].layoutName = std::move(layout);
}

TEST(Undo, AHundredStepsAreKept) {
  Service svc;
  svc.open(albumOf({"", ""}));
  svc.get("/api/spreads/0/past");  // keys, so that states compare whole
  std::vector<std::string> states = {spreadsJSON(svc.albumNow())};
  // Even edits add a spread at the front, odd ones delete the first spread.
  auto editNo = [&](int i) {
    Response res = i % 2 == 0 ? svc.post("/api/spreads/new", R"({"after": -1})") : svc.post("/api/spreads/0/delete");
    ASSERT_EQ(res.status, 200) << res.body;
    states.push_back(spreadsJSON(svc.albumNow()));
  };
  for (int i = 0; i < 100; ++i) editNo(i);
  auto h = svc.history();
  EXPECT_EQ(h["steps"].size(), 100u);
  EXPECT_EQ(h["done"], 100);
  EXPECT_EQ(h["dropped"], false);
  EXPECT_EQ(h["steps"][0]["label"], "Added a spread");
  EXPECT_EQ(h["steps"][1]["label"], "Deleted spread 1");

  editNo(100);
  h = svc.history();
  EXPECT_EQ(h["steps"].size(), 100u);
  EXPECT_EQ(h["done"], 100);
  EXPECT_EQ(h["dropped"], true);
  EXPECT_EQ(h["steps"][0]["label"], "Deleted spread 1");
  EXPECT_EQ(h["steps"][99]["label"], "Added a spread");

  // Undoing everything gives the album as it was before the second edit: the first is gone.
  ASSERT_EQ(svc.post("/api/history/go", R"({"to": 0})").status, 200);
  EXPECT_EQ(spreadsJSON(svc.albumNow()), states[1]);
  EXPECT_EQ(bodyOf(svc.post("/api/undo"))["canUndo"], false);
  // Still marked until the history is cleared.
  EXPECT_EQ(svc.history()["dropped"], true);
  {
    std::lock_guard lock(svc.s->mu);
    svc.s->sess.history.clear();
  }
  EXPECT_EQ(svc.history()["dropped"], false);
}

TEST(Undo, UndoAndRedoRestoreSpreadsExactly) {
  Service svc;
  svc.open(albumOf({"cover", "", "", ""}));
  svc.get("/api/spreads/0/past");  // keys, so that states compare whole
  std::vector<std::string> states = {spreadsJSON(svc.albumNow())};
  auto keep = [&](const Response& res) {
    ASSERT_EQ(res.status, 200) << res.body;
    states.push_back(spreadsJSON(svc.albumNow()));
  };
  keep(svc.post("/api/spreads/new", R"({"after": 1})"));
  keep(svc.post("/api/spreads/2/move", R"({"to": 4})"));
  keep(svc.post("/api/spreads/3/delete"));
  {
    std::lock_guard lock(svc.s->mu);
    svc.s->sess.remember("Zoomed");
    auto& box = svc.s->sess.design->spreads[1].boxes[0];
    box.zoom = 1.7;
    box.frame = album::BoxFrame{0.1, "#FFFFFF", 0.2};
    svc.s->sess.design->spreads[1].texts.push_back(album::TextBox{.id = 3, .text = "Hello"});
  }
  states.push_back(spreadsJSON(svc.albumNow()));
  keep(svc.post("/api/spreads/0/delete"));

  for (size_t i = states.size() - 1; i > 0; --i) {
    auto view = bodyOf(svc.post("/api/undo"));
    EXPECT_EQ(spreadsJSON(svc.albumNow()), states[i - 1]) << "undo to " << i - 1;
    EXPECT_EQ(view["canRedo"], true);
    EXPECT_EQ(view["canUndo"], i > 1);
  }
  // Nothing more to undo: the answer is still the album view, unchanged.
  auto view = bodyOf(svc.post("/api/undo"));
  EXPECT_EQ(view["canUndo"], false);
  EXPECT_EQ(spreadsJSON(svc.albumNow()), states[0]);
  for (size_t i = 1; i < states.size(); ++i) {
    svc.post("/api/redo");
    EXPECT_EQ(spreadsJSON(svc.albumNow()), states[i]) << "redo to " << i;
  }
  EXPECT_EQ(bodyOf(svc.post("/api/redo"))["canRedo"], false);
}

TEST(Undo, StepRecordsTravelWithTheirChanges) {
  Service svc;
  svc.open(albumOf({"", "", ""}));
  svc.post("/api/spreads/new", R"({"after": 0})");
  svc.post("/api/spreads/1/delete");
  svc.post("/api/spreads/0/move", R"({"to": 1})");
  auto before = svc.history()["steps"];
  svc.post("/api/undo");
  svc.post("/api/undo");
  auto h = svc.history();
  // In force first, then the undone ones in the order redo brings them back.
  EXPECT_EQ(h["done"], 1);
  EXPECT_EQ(h["steps"], before);
  svc.post("/api/redo");
  EXPECT_EQ(svc.history()["steps"], before);

  // A new change ends every redo.
  svc.post("/api/spreads/new", R"({"after": -1})");
  h = svc.history();
  EXPECT_EQ(h["done"], 3);
  EXPECT_EQ(svc.labels(), (std::vector<std::string>{"Added a spread", "Deleted spread 2", "Added a spread"}));
  EXPECT_EQ(bodyOf(svc.post("/api/spreads/new", R"({"after": 0})"))["canRedo"], false);
}

TEST(Undo, GoingToAStep) {
  Service svc;
  svc.open(albumOf({"", ""}));
  for (int i = 0; i < 5; ++i) edit(svc, 1, "", "L" + std::to_string(i));
  struct Case {
    int64_t to;
    int64_t done;
    const char* layout;
  } cases[] = {{5, 5, "L4"}, {2, 2, "L1"}, {2, 2, "L1"}, {0, 0, "One"}, {-3, 0, "One"}, {4, 4, "L3"}, {99, 5, "L4"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.to);
    Response res = svc.post("/api/history/go", fmt::format(R"({{"to": {}}})", c.to));
    ASSERT_EQ(res.status, 200);
    EXPECT_EQ(bodyOf(res)["spreads"][1]["layoutName"], c.layout);
    EXPECT_EQ(svc.history()["done"], c.done);
  }
  EXPECT_EQ(svc.labels(), std::vector<std::string>(5, "A change"));
}

TEST(Undo, EveryStepCountsAsAnEdit) {
  Service svc;
  svc.open(albumOf({"", ""}));
  auto edits = [&] {
    std::lock_guard lock(svc.s->mu);
    return svc.s->sess.edits;
  };
  int64_t start = edits();
  svc.post("/api/spreads/new", R"({"after": 0})");
  svc.post("/api/undo");
  svc.post("/api/undo");  // nothing to undo: not counted
  svc.post("/api/redo");
  EXPECT_EQ(edits() - start, 3);
  svc.post("/api/history/go", R"({"to": 0})");
  EXPECT_EQ(edits() - start, 4);
}

TEST(Undo, RepeatedKeysAreMadeUnique) {
  Service svc;
  album::Album a = albumOf({"", "", ""});
  a.spreads[0].key = "aaaaaaaaaaaa";
  a.spreads[1].key = "aaaaaaaaaaaa";
  svc.open(a);
  edit(svc, 2, "x", "y");
  auto now = svc.albumNow();
  EXPECT_EQ(now.spreads[0].key, "aaaaaaaaaaaa");
  EXPECT_NE(now.spreads[1].key, "aaaaaaaaaaaa");
  EXPECT_EQ(now.spreads[1].key.size(), 12u);
  EXPECT_EQ(now.spreads[2].key.size(), 12u);
  for (char c : now.spreads[1].key) EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'));
}

TEST(Undo, TheStoredPhotoListIsShared) {
  Service svc;
  svc.open(albumOf({"", "", ""}));
  for (int i = 0; i < 3; ++i) edit(svc, 0, "", "L" + std::to_string(i));
  std::lock_guard lock(svc.s->mu);
  auto& h = svc.s->sess.history;
  ASSERT_EQ(h.earlier.size(), 3u);
  EXPECT_EQ(h.earlier[0].photos.get(), h.earlier[2].photos.get());
  EXPECT_TRUE(h.earlier[0].doc.photos.empty());
  // A change of the photo list starts a new shared list.
  svc.s->sess.design->photos.push_back(photoAt(3, "/shoot/IMG_3.jpg"));
  svc.s->sess.remember("");
  EXPECT_NE(h.earlier[3].photos.get(), h.earlier[2].photos.get());
  EXPECT_EQ(h.earlier[3].photos->size(), 4u);
  EXPECT_EQ(h.earlier[3].whole().photos.size(), 4u);

  // Undo and redo bring back each step's own photo list.
  svc.s->sess.remember("");
  svc.s->sess.design->photos.resize(2);
  ASSERT_TRUE(svc.s->sess.step(true));
  EXPECT_EQ(svc.s->sess.design->photos.size(), 4u);
  ASSERT_TRUE(svc.s->sess.step(true));
  EXPECT_EQ(svc.s->sess.design->photos.size(), 4u);
  ASSERT_TRUE(svc.s->sess.step(true));
  EXPECT_EQ(svc.s->sess.design->photos.size(), 3u);
  ASSERT_TRUE(svc.s->sess.step(false));
  ASSERT_TRUE(svc.s->sess.step(false));
  ASSERT_TRUE(svc.s->sess.step(false));
  EXPECT_EQ(svc.s->sess.design->photos.size(), 2u);
  EXPECT_EQ(svc.s->sess.design->photos[1].Path, "/shoot/IMG_1.jpg");
}

// Each step stores only the spreads its change touched: the others are the very spreads the step
// before holds. Sharing goes by the whole spread, down to a box list written null rather than
// [], so a shared spread never brings back another step's form of it.
TEST(Undo, StepsShareTheSpreadsTheyDidNotChange) {
  Service svc;
  svc.open(albumOf({"", "", "", ""}));
  {
    std::lock_guard lock(svc.s->mu);
    svc.s->sess.design->spreads[3].boxes = album::List<album::PhotoBox>{};  // written null
  }
  svc.get("/api/spreads/0/past");  // keys, so that states compare whole
  std::vector<std::string> states = {spreadsJSON(svc.albumNow())};
  edit(svc, 0, "", "first");
  states.push_back(spreadsJSON(svc.albumNow()));
  edit(svc, 1, "", "second");
  states.push_back(spreadsJSON(svc.albumNow()));
  {
    std::lock_guard lock(svc.s->mu);
    svc.s->sess.remember("");
    svc.s->sess.design->spreads[3].boxes.MarkArray();  // now written []: another spread
  }
  states.push_back(spreadsJSON(svc.albumNow()));
  ASSERT_NE(states[3], states[2]);
  edit(svc, 0, "", "third");
  states.push_back(spreadsJSON(svc.albumNow()));
  {
    std::lock_guard lock(svc.s->mu);
    const auto& h = svc.s->sess.history.earlier;
    ASSERT_EQ(h.size(), 4u);
    EXPECT_EQ(h[0].spreads[2].get(), h[3].spreads[2].get());
    EXPECT_EQ(h[0].spreads[1].get(), h[1].spreads[1].get());
    EXPECT_NE(h[1].spreads[1].get(), h[2].spreads[1].get());
    EXPECT_NE(h[0].spreads[0].get(), h[1].spreads[0].get());
    EXPECT_EQ(h[2].spreads[3].get(), h[0].spreads[3].get());
    EXPECT_NE(h[3].spreads[3].get(), h[2].spreads[3].get());
    EXPECT_TRUE(h[2].spreads[3]->boxes.IsNull());
    EXPECT_FALSE(h[3].spreads[3]->boxes.IsNull());
  }
  // Stepped without the album view, which writes every null box list as [].
  auto step = [&](bool undo) {
    std::lock_guard lock(svc.s->mu);
    return svc.s->sess.step(undo);
  };
  for (size_t k = states.size() - 1; k > 0; --k) {
    ASSERT_TRUE(step(true));
    EXPECT_EQ(spreadsJSON(svc.albumNow()), states[k - 1]) << "after undoing edit " << k;
  }
  for (size_t k = 1; k < states.size(); ++k) {
    ASSERT_TRUE(step(false));
    EXPECT_EQ(spreadsJSON(svc.albumNow()), states[k]) << "after redoing edit " << k;
  }
}

// Edits that add photo records (a picture dropped again onto a spread that shows it) between
// edits that leave the list alone: every undo and redo brings back the list of its own step.
TEST(Undo, EachStepBringsBackItsOwnPhotoList) {
  Service svc;
  svc.open(albumOf({"", "", "", ""}));
  auto photosNow = [&] { return core::json::to_text(svc.albumNow().photos); };
  std::vector<std::string> states = {photosNow()};
  const std::vector<std::pair<std::string, std::string>> edits = {
      {"/api/spreads/1/move", R"({"to":2})"},
      {"/api/spreads/2/add", R"({"photoId":2})"},
      {"/api/spreads/0/background", R"({"colour":"#F0F0E8"})"},
      {"/api/spreads/3/add", R"({"photoId":3})"},
      {"/api/spreads/3/add", R"({"photoId":3})"},
      {"/api/spreads/2/move", R"({"to":1})"},
  };
  for (const auto& [target, body] : edits) {
    Response res = svc.post(target, body);
    ASSERT_EQ(res.status, 200) << target << " " << res.body;
    states.push_back(photosNow());
  }
  ASSERT_GT(svc.albumNow().photos.size(), 4u);  // copies were added
  for (size_t k = states.size() - 1; k > 0; --k) {
    ASSERT_EQ(svc.post("/api/undo").status, 200);
    EXPECT_EQ(photosNow(), states[k - 1]) << "after undoing edit " << k;
  }
  for (size_t k = 1; k < states.size(); ++k) {
    ASSERT_EQ(svc.post("/api/redo").status, 200);
    EXPECT_EQ(photosNow(), states[k]) << "after redoing edit " << k;
  }
  // An edit after the redos keeps the list as it stands.
  ASSERT_EQ(svc.post("/api/spreads/0/background", R"({"colour":"#E0F0E8"})").status, 200);
  ASSERT_EQ(svc.post("/api/undo").status, 200);
  EXPECT_EQ(photosNow(), states.back());
}

// Two edits arriving together each keep their own words: the label is worked out for the request
// and stored by that same request's handler.
TEST(Undo, ConcurrentEditsKeepTheirOwnLabels) {
  Service svc;
  svc.open(albumOf({"", ""}));
  constexpr int kEach = 40;
  std::thread adder([&] {
    for (int i = 0; i < kEach; ++i) svc.post("/api/spreads/new", R"({"after": -1})");
  });
  std::thread mover([&] {
    // Refused (no spread 999), so the album's length only grows by the adds.
    for (int i = 0; i < kEach; ++i) svc.post("/api/spreads/0/move", R"({"to": 999})");
  });
  adder.join();
  mover.join();
  int added = 0, moved = 0;
  for (const auto& l : svc.labels()) {
    if (l == "Added a spread") ++added;
    if (l == "Moved spread 1") ++moved;
  }
  EXPECT_EQ(added, kEach);
  EXPECT_EQ(moved, kEach);
}

}  // namespace
}  // namespace studio
