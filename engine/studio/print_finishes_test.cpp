/*
 * Checks the print finishes mostly through the HTTP routes, with a fake set of looks in place of
 * the real ones so that the laid prints have known values. Each route test opens a small album,
 * posts or gets a finish, and compares the album the service then holds. Where a test reads or
 * changes the session directly, it holds the service's mutex. The remaining tests cover undressed
 * on single boxes and what opening an album does to prints that were drawn as loose blocks.
 */
#include "studio/edit/print_finishes.h"

#include <gtest/gtest.h>

#include "studio/open_album_testing.h"

namespace studio {
namespace {

using namespace albumtest;

// Lays every look but stamps: prints turned by 3°, with a tape and a white border; polaroids
// get a card.
struct fakeLooks : decoratedLooks {
  // Mutable because decoratedLayout is const and still notes each look it is asked for.
  mutable std::vector<std::string> asked;
  std::optional<spread::Option> decoratedLayout(const album::Spec& spec, const std::vector<photo::Photo>&,
                                                const std::vector<int64_t>& ids, std::string_view look, int64_t,
                                                const respaceFn& respace) const override {
    asked.emplace_back(look);
    // Declining stamps is what lets the tests see a known finish refused for a spread that has
    // photos, and left out of the previews.
    if (look == "stamps" || ids.empty()) return std::nullopt;
    album::Spec roomy = spec;
    // The margin is raised to at least 6% of the page width and never lowered: a page 12 wide gets
    // 0.72 or more.
    roomy.margin = std::max(spec.margin, 0.06 * spec.pageWidth);
    spread::Option o;
    o.Name = "Laid " + std::string(look);
    o.Style = "design:" + std::string(look);
    o.Boxes = respace(roomy);
    for (auto& b : o.Boxes) {
      b.rotate = 3;
      b.shadow = 0.32;
      b.holders.push_back({"tape", 0.5, false, 0, "#C0A080"});
      b.frame = album::BoxFrame{0.12, "#FFFFFF", 0};
      b.card = look == "polaroids";
    }
    o.Blocks.push_back({});  // what the look would add beside the prints is not kept
    return o;
  }
};

struct finishService : Service {
  std::shared_ptr<fakeLooks> looks = std::make_shared<fakeLooks>();
  // Swapped in on construction, so the fake is in place before a test opens its album.
  finishService() { s->sess.looks = looks; }
};

// Cover, opening page, two plain spreads, closing page; spread 3 has no photos.
album::Album fiveSpreads() {
  // Spread 2 is the one the tests lay finishes on: a full spread with two prints and a background
  // of its own, which a finish must leave alone.
  auto a = albumOf({"cover", "opening", "", "", "closing"});
  a.spreads[3].boxes.clear();
  a.spreads[2].background = "#334455";
  a.spreads[2].boxes.push_back(boxOf(3, 7));
  return a;
}

TEST(PrintFinishes, RefusalsInTheirOrder) {
  finishService svc;
  svc.open(fiveSpreads());
  struct row {
    std::string target, finish, error;
  };
  // The first row fits two refusals, an unknown name and a spread without photos; the name is
  // expected to win. The second row repeats the spread with a known name to reach the photo check.
  const std::vector<row> rows = {
      {"/api/spreads/3/prints", "glitter", "unknown finish \"glitter\""},
      {"/api/spreads/3/prints", "taped", "put photos on this spread first"},
      {"/api/spreads/1/prints", "taped", "finishes are for full spreads; an opening or closing page keeps plain prints"},
      {"/api/spreads/2/prints", "stamps", "that finish doesn't suit these photos"},
  };
  {
    std::lock_guard lock(svc.s->mu);
    svc.s->sess.albumView();  // gives the spreads their keys, as every answer does
  }
  auto before = svc.albumNow();
  for (const auto& r : rows) {
    auto got = svc.post(r.target, R"({"finish":")" + r.finish + R"("})");
    EXPECT_EQ(got.status, 400) << r.finish;
    EXPECT_EQ(errorOf(got), r.error);
  }
  // Comparing all the spreads shows that a refusal leaves no half-made change behind.
  EXPECT_EQ(spreadsJSON(svc.albumNow()), spreadsJSON(before));
  // Plain prints are allowed on an opening page.
  EXPECT_EQ(svc.post("/api/spreads/1/prints", R"({"finish":""})").status, 200);
}

TEST(PrintFinishes, AFinishChangesThePrintsOnlyAndPlainPrintsRefit) {
  finishService svc;
  auto a = fiveSpreads();
  // A block the finish did not make, so it has to survive both laying the finish and taking it
  // off.
  album::Block free;
  free.colour = "#101010";
  a.spreads[2].blocks.push_back(free);
  svc.open(a);
  ASSERT_EQ(svc.post("/api/spreads/2/prints", R"({"finish":"taped"})").status, 200);
  auto s = svc.albumNow().spreads[2];
  EXPECT_EQ(s.design, "taped");
  // The look's option is named "Laid taped", but the spread keeps its own layout name.
  EXPECT_EQ(s.layoutName, "One");
  EXPECT_EQ(s.background, "#334455");
  ASSERT_EQ(s.boxes.size(), 2u);
  EXPECT_EQ(s.boxes[0].rotate, 3);
  EXPECT_EQ(s.boxes[0].holders.size(), 1u);
  // Blocks with held set belong to the finish and come after the free one. Posting plain prints
  // removes them, which leaves just the free block below.
  EXPECT_EQ(s.blocks.front(), free);
  EXPECT_TRUE(std::any_of(s.blocks.begin(), s.blocks.end(), [](const album::Block& b) { return b.held; }));
  EXPECT_EQ(svc.labels(), std::vector<std::string>{"Prints finish on spread 1"});

  ASSERT_EQ(svc.post("/api/spreads/2/prints", R"({"finish":""})").status, 200);
  s = svc.albumNow().spreads[2];
  EXPECT_EQ(s.design, "");
  for (const auto& b : s.boxes) {
    EXPECT_EQ(b.rotate, 0);
    EXPECT_TRUE(b.holders.empty());
    // The refit drops even the white border, while undressed by itself keeps a plain white one.
    EXPECT_FALSE(b.frame.has_value());
  }
  EXPECT_EQ(s.blocks, std::vector<album::Block>{free});

  // Plain prints clear a paper-look design too.
  {
    std::lock_guard lock(svc.s->mu);
    svc.s->sess.design->spreads[2].design = "kraft";
  }
  ASSERT_EQ(svc.post("/api/spreads/2/prints", R"({"finish":""})").status, 200);
  EXPECT_EQ(svc.albumNow().spreads[2].design, "");
}

// Posting an empty finish fits the prints anew; takeFinishOff must not. It straightens the prints
// and removes their holders and the held blocks, but each area stays as the finish laid it.
TEST(PrintFinishes, TakingAFinishOffLeavesThePrintsWhereTheyLie) {
  finishService svc;
  svc.open(fiveSpreads());
  ASSERT_EQ(svc.post("/api/spreads/2/prints", R"({"finish":"pinned"})").status, 200);
  auto laid = svc.albumNow().spreads[2];
  {
    std::lock_guard lock(svc.s->mu);
    takeFinishOff(svc.s->sess, 2);
  }
  auto s = svc.albumNow().spreads[2];
  EXPECT_EQ(s.design, "");
  ASSERT_EQ(s.boxes.size(), laid.boxes.size());
  for (size_t i = 0; i < s.boxes.size(); ++i) {
    EXPECT_EQ(s.boxes[i].area, laid.boxes[i].area);
    EXPECT_EQ(s.boxes[i].rotate, 0);
    EXPECT_TRUE(s.boxes[i].holders.empty());
  }
  EXPECT_FALSE(std::any_of(s.blocks.begin(), s.blocks.end(), [](const album::Block& b) { return b.held; }));
}

TEST(PrintFinishes, Previews) {
  finishService svc;
  auto a = fiveSpreads();
  a.spreads[2].design = "kraft";
  svc.open(a);
  // A closing page takes no finishes, so it gets an empty set of views instead of an error.
  EXPECT_EQ(svc.get("/api/spreads/4/prints").body, std::string(R"({"finish":"","views":{}})") + "\n");
  auto v = bodyOf(svc.get("/api/spreads/2/prints"));
  // The answer gives the spread's design as it stands, even when that is a paper look and not a
  // finish.
  EXPECT_EQ(v["finish"], "kraft");
  std::vector<std::string> names;
  for (auto it = v["views"].begin(); it != v["views"].end(); ++it) names.push_back(it.key());
  // stamps is missing because fakeLooks lays nothing for it.
  EXPECT_EQ(names, (std::vector<std::string>{"taped", "washi", "clipped", "pinned", "corners", "polaroids", "none"}));
  EXPECT_EQ(v["views"]["polaroids"]["design"], "polaroids");
  EXPECT_FALSE(v["views"]["taped"].contains("made"));
  // Looking at previews records no change and leaves the spread's design as it was.
  EXPECT_TRUE(svc.labels().empty());
  EXPECT_EQ(svc.albumNow().spreads[2].design, "kraft");
}

TEST(PrintFinishes, UndressedTakesOnlyTheFinishOff) {
  struct row {
    std::optional<album::BoxFrame> frame;
    double shadow;
    std::string mask;
    bool frameKept;
    double wantShadow;
  };
  // A shadow of exactly 0.32, the print shadow, goes with the finish, while a 0.5 stays unless a
  // stamp mask is removed with it. White borders stay at any of these widths and in either letter
  // case; the cream one goes.
  const std::vector<row> rows = {
      {album::BoxFrame{0.08, "#FFFFFF", 0}, 0.32, "", true, 0},
      {album::BoxFrame{0.12, "#ffffff", 0}, 0.5, "", true, 0.5},
      {album::BoxFrame{0.12, "#F6F1E7", 0}, 0.32, "", false, 0},
      {album::BoxFrame{0.06, "#FFFFFF", 0.1}, 0, "", true, 0},
      {std::nullopt, 0.5, "stamp", false, 0},
      {std::nullopt, 0.5, "heart", false, 0.5},
  };
  for (const auto& r : rows) {
    album::PhotoBox b = boxOf(1, 1);
    b.frame = r.frame;
    b.shadow = r.shadow;
    b.mask = r.mask;
    b.rotate = -4;
    b.card = true;
    b.holders.push_back({"pin", 0.5, false, 0, ""});
    // The tone is not part of a finish, so it has to come through unchanged.
    b.tone = "warm";
    auto out = undressed({b}).front();
    EXPECT_EQ(out.rotate, 0);
    EXPECT_EQ(out.shadow, r.wantShadow);
    EXPECT_EQ(out.frame.has_value(), r.frameKept);
    EXPECT_TRUE(out.holders.empty());
    EXPECT_FALSE(out.card);
    EXPECT_NE(out.mask, "stamp");
    EXPECT_EQ(out.tone, "warm");
  }
}

// A white card lying behind a print. Whether it is turned decides between a polaroid and an
// ordinary block in the opening test.
album::Block cardBlock(bool turned) {
  album::Block b;
  b.colour = "#FFFFFF";
  b.area = {1, 1, 4, 5};
  b.rotate = turned ? 2 : 0;
  return b;
}

// A tilted, partly see-through strip lying over the print, which opening an album takes for tape.
album::Block tapeStrip() {
  album::Block b;
  b.colour = "#E0D0B0";
  b.over = true;
  b.rotate = -8;
  b.opacity = 0.7;
  b.area = {2, 1, 1.2, 0.3};
  return b;
}

TEST(PrintFinishes, OpeningTurnsDrawnPrintsIntoFinishesAndShadesLaidPrints) {
  finishService svc;
  auto a = fiveSpreads();
  // Three arrangements are opened. A turned card with tapes becomes polaroids, and only held
  // blocks remain. A tape beside a straight card becomes taped, and the card stays as a free
  // block. A straight card alone changes nothing.
  a.spreads[2].blocks = {cardBlock(true), tapeStrip(), tapeStrip()};
  a.spreads[3].blocks = {tapeStrip(), cardBlock(false)};
  a.spreads[3].boxes.push_back(boxOf(0, 2));
  a.spreads[4].blocks = {cardBlock(false)};
  // Laid prints without any shadow get the print shadow; polaroids and shaded ones are left.
  a.spreads[1].kind = "";
  a.spreads[1].design = "washi";
  // The copies land at indexes 5 and 6, after the five spreads, so the earlier indexes still hold.
  a.spreads.push_back(a.spreads[1]);
  a.spreads.back().design = "polaroids";
  a.spreads.push_back(a.spreads[1]);
  a.spreads.back().boxes[0].shadow = 0.1;
  a.spreads.back().boxes.push_back(boxOf(2, 6));
  svc.open(a);
  auto got = svc.albumNow();
  EXPECT_EQ(got.spreads[2].design, "polaroids");
  EXPECT_FALSE(std::any_of(got.spreads[2].blocks.begin(), got.spreads[2].blocks.end(),
                           [](const album::Block& b) { return !b.held; }));
  EXPECT_EQ(got.spreads[3].design, "taped");
  EXPECT_EQ(got.spreads[3].blocks.front(), cardBlock(false));
  EXPECT_EQ(got.spreads[4].design, "");
  EXPECT_EQ(got.spreads[4].blocks, std::vector<album::Block>{cardBlock(false)});
  EXPECT_EQ(got.spreads[1].boxes[0].shadow, 0.32);
  EXPECT_EQ(got.spreads[5].boxes[0].shadow, 0);
  EXPECT_EQ(got.spreads[6].boxes[0].shadow, 0.1);
  // One shaded print is enough to leave the whole spread alone: the second box keeps its 0
  // although the first has only 0.1.
  EXPECT_EQ(got.spreads[6].boxes[1].shadow, 0);
}

}  // namespace
}  // namespace studio
