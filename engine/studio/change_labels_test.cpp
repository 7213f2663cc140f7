#include <gtest/gtest.h>

#include <mutex>
#include <thread>

#include "studio/open_album_testing.h"
#include "studio/routes.h"

namespace studio {
namespace {

using namespace albumtest;

// Each route's label, read from the step that its request stored.
TEST(ChangeLabels, RoutesNameTheirChanges) {
  struct Case {
    std::vector<std::string> kinds;  // the open album
    const char* first;               // a request made before, when not null
    const char* path;
    const char* body;
    const char* label;
  } cases[] = {
      {{"cover", "opening", "", ""}, nullptr, "/api/spreads/3/delete", "", "Deleted spread 2"},
      {{"", "closing"}, nullptr, "/api/spreads/1/delete", "", "Deleted the closing page"},
      {{"opening", ""}, nullptr, "/api/spreads/0/move", R"({"to": 1})", "Moved the opening page"},
      // A refused change still stores its step, with the words of the change asked for.
      {{"cover", ""}, nullptr, "/api/spreads/0/move", R"({"to": 1})", "Moved the cover"},
      {{"", ""}, nullptr, "/api/spreads/new", R"({"after": 0})", "Added a spread"},
      {{"", ""}, "/api/spreads/1/delete", "/api/spreads/0/restore", R"({"step": 0})", "Put spread 1 back as it was"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " " + c.body);
    Service svc;
    svc.open(albumOf(c.kinds));
    if (c.first != nullptr) svc.post(c.first);
    svc.post(c.path, c.body);
    auto labels = svc.labels();
    ASSERT_FALSE(labels.empty());
    EXPECT_EQ(labels.back(), c.label);
  }
}

// The rules that routes are given, on the request as the router leaves it.
TEST(ChangeLabels, RuleWords) {
  struct Case {
    std::vector<std::string> kinds;  // the open album; none: no album open
    LabelRule rule;
    const char* index;
    const char* body;
    const char* label;
  } cases[] = {
      {{"cover", "opening", "", ""}, spreadLabel("Swapped two photos on %s"), "3", "{}", "Swapped two photos on spread 2"},
      {{"", ""}, spreadLabel("Swapped two photos on %s"), "5", "{}", "Swapped two photos on spread 6"},
      {{}, spreadLabel("Swapped two photos on %s"), "0", "{}", "Swapped two photos on spread 1"},
      {{"", ""}, spreadLabel("Swapped two photos on %s"), "x", "{}", ""},
      {{"cover", ""}, photosLabel("Took a photo off %s", "Took {} photos off {}"), "0", R"({"photoIds": [1, 2]})",
       "Took 2 photos off the cover"},
      {{"cover", ""}, photosLabel("Took a photo off %s", "Took {} photos off {}"), "0", R"({"photoIds": [1]})",
       "Took a photo off the cover"},
      {{"", ""}, photosLabel("Took a photo off %s", "Took {} photos off {}"), "1", "[1, 2]", "Took a photo off spread 2"},
      {{"cover", ""}, photosLabel("Photo look on %s", "Look on {} photos on {}"), "1", R"({"photoIds": [1, 2, 3]})",
       "Look on 3 photos on spread 1"},
      {{"", ""}, everySpreadLabel("Background colour on %s"), "1", R"({"all": true})", "Background colour on every spread"},
      {{"", ""}, everySpreadLabel("Texture on %s"), "1", R"({"all": true})", "Texture on every spread"},
      {{"", ""}, everySpreadLabel("Background colour on %s"), "1", R"({"all": false})", "Background colour on spread 2"},
      {{"", ""}, designLabel(), "1", R"({"design": "polaroids"})", "Polaroids on spread 2"},
      {{"cover"}, designLabel(), "0", R"({"design": "onthisday"})", "On this day on the cover"},
      {{"cover"}, designLabel(), "0", R"({"design": "band"})", "Colour band on the cover"},
      {{"cover"}, designLabel(), "0", R"({"design": "bignumber"})", "The big number on the cover"},
      {{"", ""}, designLabel(), "1", R"({"design": "taped"})", "Taped prints on spread 2"},
      {{"", ""}, designLabel(), "1", R"({"design": "unheard-of"})", ""},
      {{}, severalLabel("move"), nullptr, R"({"spreads": [2]})", "Moved a spread"},
      {{}, severalLabel("move"), nullptr, R"({"spreads": [2, 3], "keys": ["abc"]})", "Moved 3 spreads"},
      {{}, severalLabel("delete"), nullptr, "{}", "Deleted 0 spreads"},
      {{}, severalLabel("duplicate"), nullptr, R"({"keys": ["a"]})", "Copied a spread"},
      {{}, severalLabel("shuffle"), nullptr, R"({"spreads": [0, 1]})", "Shuffled 2 spreads"},
      {{}, severalLabel("background"), nullptr, R"({"spreads": [0, 1]})", "Same background on 2 spreads"},
      {{}, severalLabel("sort"), nullptr, R"({"spreads": [0, 1]})", ""},
      {{"", ""}, "Photo borders and corners for the whole album", nullptr, "not json at all",
       "Photo borders and corners for the whole album"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.index ? c.index : "-") + " " + c.body);
    Service svc;
    if (!c.kinds.empty()) svc.open(albumOf(c.kinds));
    Request r = NewRequest("POST", "/api/any", c.body);
    if (c.index != nullptr) r.params["index"] = c.index;
    auto body = core::json::parse(r.body);
    std::lock_guard lock(svc.s->mu);
    EXPECT_EQ(c.rule(svc.s->sess, r, body ? *body : core::json::Value()), c.label);
  }
}

// The label is worked out under the same hold of the album lock as the change it names: while
// other requests move spreads around, every step names the spread that its own change moved.
TEST(ChangeLabels, NameTheSpreadTheEditChangedWhileOthersMoveSpreads) {
  Service svc;
  // Each round fills the kept history exactly once.
  constexpr int kRounds = 20, kThreads = 4, kMoves = 25;
  for (int round = 0; round < kRounds; ++round) {
    svc.open(albumOf({"opening", "", ""}));
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&] {
        for (int i = 0; i < kMoves; ++i) svc.post("/api/spreads/0/move", R"({"to": 1})");
      });
    }
    for (auto& t : threads) t.join();
    std::lock_guard lock(svc.s->mu);
    const auto& h = svc.s->sess.history;
    ASSERT_EQ(h.earlier.size(), static_cast<size_t>(kThreads * kMoves));
    for (size_t i = 0; i < h.earlier.size(); ++i) {
      // Each copy is the album just before the change that its step names.
      bool opening = h.earlier[i].spreads[0]->kind == "opening";
      ASSERT_EQ(h.earlierSteps[i].label, opening ? "Moved the opening page" : "Moved spread 1")
          << "round " << round << ", step " << i;
    }
  }
}

// The label reaches the step that the request's own handler stores, through the whole pipeline.
TEST(ChangeLabels, ThroughThePipeline) {
  Service svc;
  svc.open(albumOf({"cover", "", "", ""}));
  svc.post("/api/spreads/2/move", R"({"to": 3})");
  // A GET between two edits changes nothing.
  svc.get("/api/spreads/1/past");
  svc.post("/api/spreads/0/delete");
  // A POST that gives no words stores "A change".
  svc.post("/api/spreads/x/move", R"({"to": 3})");
  {
    std::lock_guard lock(svc.s->mu);
    svc.s->sess.remember("");
  }
  // A body of 64 KiB or more is not looked at, and the handler still reads it whole.
  std::string big = R"({"after": -1, "pad": ")" + std::string(70000, ' ') + "\"}";
  Response res = svc.post("/api/spreads/new", big);
  ASSERT_EQ(res.status, 200) << res.body.substr(0, 200);
  EXPECT_EQ(svc.labels(), (std::vector<std::string>{"Moved spread 2", "Deleted the cover", "A change", "A change"}));
}

}  // namespace
}  // namespace studio
