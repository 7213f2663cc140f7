#include <gtest/gtest.h>

#include "studio/open_album_testing.h"

namespace studio {
namespace {

using namespace albumtest;

TEST(ChangeLabels, Describe) {
  struct Case {
    std::vector<std::string> kinds;  // the open album; none: no album open
    const char* path;
    const char* body;
    const char* label;
  } cases[] = {
      {{"cover", "opening", "", ""}, "/api/spreads/3/swap", "{}", "Swapped two photos on spread 2"},
      {{"cover", ""}, "/api/spreads/0/remove", R"({"photoIds": [1, 2]})", "Took 2 photos off the cover"},
      {{"cover", ""}, "/api/spreads/0/remove", R"({"photoIds": [1]})", "Took a photo off the cover"},
      {{"cover", ""}, "/api/spreads/1/photo-look", R"({"photoIds": [1, 2, 3]})", "Look on 3 photos on spread 1"},
      {{"cover", ""}, "/api/spreads/1/photo-look", R"({"photoIds": [1]})", "Photo look on spread 1"},
      {{"", "closing"}, "/api/spreads/1/delete", "", "Deleted the closing page"},
      {{"opening", ""}, "/api/spreads/0/move", R"({"to": 1})", "Moved the opening page"},
      {{}, "/api/spreads/several/move", R"({"spreads": [2]})", "Moved a spread"},
      {{}, "/api/spreads/several/move", R"({"spreads": [2, 3], "keys": ["abc"]})", "Moved 3 spreads"},
      {{}, "/api/spreads/several/delete", "{}", "Deleted 0 spreads"},
      {{}, "/api/spreads/several/duplicate", R"({"keys": ["a"]})", "Copied a spread"},
      {{}, "/api/spreads/several/shuffle", R"({"spreads": [0, 1]})", "Shuffled 2 spreads"},
      {{}, "/api/spreads/several/background", R"({"spreads": [0, 1]})", "Same background on 2 spreads"},
      {{}, "/api/spreads/several/sort", R"({"spreads": [0, 1]})", ""},
      {{"", ""}, "/api/spreads/1/background", R"({"all": true})", "Background colour on every spread"},
      {{"", ""}, "/api/spreads/1/texture", R"({"all": true})", "Texture on every spread"},
      {{"", ""}, "/api/spreads/1/pattern", R"({"all": true})", "Pattern on every spread"},
      {{"", ""}, "/api/spreads/1/background", R"({"all": false})", "Background colour on spread 2"},
      {{"", ""}, "/api/spreads/1/background/shared", R"({"on": true})", "Background of spread 2 on every spread"},
      {{"", ""}, "/api/spreads/1/background/shared", R"({"on": false})", "Each spread's own background back"},
      {{"", ""}, "/api/spreads/1/texts/t7/delete", "{}", "Deleted words on spread 2"},
      {{"", ""}, "/api/spreads/1/texts/t7", "{}", "Changed words on spread 2"},
      {{"", ""}, "/api/spreads/1/texts", "{}", "Added words to spread 2"},
      {{"", ""}, "/api/spreads/1/design", R"({"design": "polaroids"})", "Polaroids on spread 2"},
      {{"cover"}, "/api/spreads/0/design", R"({"design": "onthisday"})", "On this day on the cover"},
      {{"", ""}, "/api/spreads/1/design", R"({"design": "unheard-of"})", ""},
      {{"", ""}, "/api/spreads/1/dock", "{}", ""},
      {{"", ""}, "/api/spreads/1/restore", R"({"step": 2})", "Put spread 2 back as it was"},
      {{"", ""}, "/api/spreads/1/ornaments/restore", "", "Put the flowers and drawings back on spread 2"},
      {{"", ""}, "/api/album/style", "not json at all", "Photo borders and corners for the whole album"},
      {{}, "/api/spreads/new", "", "Added a spread"},
      {{}, "/api/build", "", "Designed the album again"},
      {{"", ""}, "/api/spreads/x/swap", "{}", ""},
      {{"", ""}, "/api/spreads/5/swap", "{}", "Swapped two photos on spread 6"},
      {{}, "/api/spreads/0/swap", "{}", "Swapped two photos on spread 1"},
      {{"", ""}, "/api/spreads/1/remove", "[1, 2]", "Took a photo off spread 2"},
      {{"", ""}, "/api/projects/new", "{}", ""},
      {{"", ""}, "/api/spreads/1", "{}", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " " + c.body);
    Service svc;
    if (!c.kinds.empty()) svc.open(albumOf(c.kinds));
    std::lock_guard lock(svc.s->mu);
    EXPECT_EQ(svc.s->describe(c.path, c.body), c.label);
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
