/*
 * Checks everything that makes up a spread's paper: page colours, patterns, textures, the photo
 * behind, colour bands, suggested colours and the paper shared by the whole album. Most tests send
 * requests through the service and compare the album afterwards, along with the undo labels where
 * the number of steps matters. Painting a page and finding hues are also tested directly, with
 * tables of cases. The shared paper tests depend on order: sharing is switched on, spreads are
 * changed meanwhile, and switching off must give back what each spread had before.
 */
#include "studio/edit/spread_paper.h"

#include <gtest/gtest.h>

#include <tuple>

#include "album/focus.h"
#include "covers/paper.h"
#include "studio/open_album_testing.h"
#include "studio/edit/spread_list.h"

namespace studio {
namespace {

using namespace albumtest;

// Cover, three plain spreads.
album::Album fourSpreads() { return albumOf({"cover", "", "", ""}); }

// Painting one page must not change how the other looks, although the left page's colour is also
// the right page's default. rightPaper is stored only while the pages differ; when both end up
// alike it becomes empty again.
TEST(PaintPage, KeepsTheOtherPageAsItLooked) {
  // The state before, the colour and page asked for, then the state expected.
  struct row {
    std::string background, rightPaper, colour, page;
    std::string wantBackground, wantRight;
  };
  // In the first row the left page turns #112233, so the right page's old colour has to be written
  // out as #F0E0D0. An empty colour counts as white: the second row therefore keeps #FFFFFF on the
  // right, and the sixth, white on a right page beside an unpainted left, needs no entry at all.
  // Colours are compared without regard to case. An empty page paints both pages and clears the
  // right one.
  const std::vector<row> rows = {
      {"#f0e0d0", "", "#112233", "left", "#112233", "#F0E0D0"},
      {"", "", "#112233", "left", "#112233", "#FFFFFF"},
      {"#f0e0d0", "", "#F0E0D0", "right", "#f0e0d0", ""},
      {"#F0E0D0", "#000000", "#f0e0d0", "right", "#F0E0D0", ""},
      {"#222222", "", "", "right", "#222222", "#FFFFFF"},
      {"", "#222222", "#ffffff", "right", "", ""},
      {"#222222", "#333333", "#abcdef", "", "#abcdef", ""},
      {"#222222", "#333333", "#333333", "left", "#333333", ""},
  };
  for (const auto& r : rows) {
    album::Spread s;
    s.background = r.background;
    s.rightPaper = r.rightPaper;
    paintPage(s, r.colour, r.page);
    EXPECT_EQ(s.background, r.wantBackground) << r.background << " " << r.colour << " " << r.page;
    EXPECT_EQ(s.rightPaper, r.wantRight) << r.background << " " << r.colour << " " << r.page;
  }
}

// With all set, the change goes to every spread but the cover, unless the cover itself is where it
// was sent from.
TEST(SpreadPaper, BackgroundForEverySpreadLeavesTheCoverAloneUnlessSentFromIt) {
  Service svc;
  svc.open(fourSpreads());
  ASSERT_EQ(svc.post("/api/spreads/2/background", R"({"colour":"#102030","all":true})").status, 200);
  auto a = svc.albumNow();
  EXPECT_EQ(a.spreads[0].background, "");
  for (int i = 1; i < 4; ++i) EXPECT_EQ(a.spreads[i].background, "#102030");
  // A change to three spreads is one undo step with one label.
  EXPECT_EQ(svc.labels(), std::vector<std::string>{"Background colour on every spread"});

  // Sent from spread 0, so now the cover is included.
  ASSERT_EQ(svc.post("/api/spreads/0/background", R"({"colour":"#405060","all":true})").status, 200);
  for (const auto& sp : svc.albumNow().spreads) EXPECT_EQ(sp.background, "#405060");

  // Without all only the named spread changes; its neighbour keeps the colour from the step
  // before.
  ASSERT_EQ(svc.post("/api/spreads/3/background", R"({"colour":"#aa0000"})").status, 200);
  a = svc.albumNow();
  EXPECT_EQ(a.spreads[3].background, "#aa0000");
  EXPECT_EQ(a.spreads[2].background, "#405060");
}

// A refused colour leaves the paper alone, but a request with two colours is applied in order,
// left before right.
TEST(SpreadPaper, BackgroundRefusals) {
  Service svc;
  svc.open(fourSpreads());
  auto r = svc.post("/api/spreads/1/background", R"({"colour":"red"})");
  EXPECT_EQ(r.status, 400);
  EXPECT_EQ(r.body, "{\"error\":\"colours look like #1A1A1A\"}\n");
  EXPECT_EQ(svc.albumNow().spreads[1].background, "");

  // The left page changes, the right page's colour is refused: the first change stays, one step.
  r = svc.post("/api/spreads/1/background", R"({"colour":"#123456","page":"left","right":"#12345"})");
  EXPECT_EQ(r.status, 400);
  EXPECT_EQ(errorOf(r), "colours look like #1A1A1A");
  auto s = svc.albumNow().spreads[1];
  EXPECT_EQ(s.background, "#123456");
  // The right page was unpainted, so colouring the left page wrote its white down.
  EXPECT_EQ(s.rightPaper, "#FFFFFF");
  // One step from the refused "red" and one from the request with two colours: a refusal later on
  // doesn't take back the stored step.
  EXPECT_EQ(svc.labels().size(), 2u);

  r = svc.post("/api/spreads/2/background", R"({"colour":"#123456","page":"left","right":"#abcdef"})");
  ASSERT_EQ(r.status, 200);
  s = svc.albumNow().spreads[2];
  EXPECT_EQ(s.background, "#123456");
  // The right page's colour is stored in capitals, while the background keeps the form it was sent
  // in.
  EXPECT_EQ(s.rightPaper, "#ABCDEF");
}

// An unknown name is refused, whereas values out of range are brought back into it.
TEST(SpreadPaper, PatternIsCheckedAndLimited) {
  Service svc;
  auto a = fourSpreads();
  a.spreads[1].texture = album::Texture{"linen", 0.5, ""};
  a.spreads[1].backdrop = album::Backdrop{0, "spread", 0.5, 0.5, 0.5, 0.5};
  svc.open(a);
  auto r = svc.post("/api/spreads/1/pattern", R"({"pattern":{"name":"zigzag"}})");
  EXPECT_EQ(r.status, 400);
  EXPECT_EQ(r.body, "{\"error\":\"unknown pattern \\\"zigzag\\\"\"}\n");
  // The name is checked before the other papers are cleared, so a refusal costs the spread
  // nothing.
  EXPECT_TRUE(svc.albumNow().spreads[1].texture.has_value());

  r = svc.post("/api/spreads/1/pattern",
               R"({"pattern":{"name":"dots","opacity":0,"size":10,"colour":"black","page":"top"}})");
  ASSERT_EQ(r.status, 200);
  auto s = svc.albumNow().spreads[1];
  ASSERT_TRUE(s.pattern.has_value());
  // Opacity 0 is raised to 0.05 and size 10 lowered to 4. "black" isn't in the #RRGGBB form and
  // becomes #000000, and the unknown page "top" becomes empty, meaning both pages.
  EXPECT_EQ(*s.pattern, (album::Pattern{"dots", "#000000", 0.05, 4, ""}));
  // Pattern, texture and backdrop exclude one another: laying one removes the other two.
  EXPECT_FALSE(s.texture.has_value());
  EXPECT_FALSE(s.backdrop.has_value());

  // The plain colour lies beneath the pattern and is kept separately, so taking the pattern away
  // must leave it.
  svc.post("/api/spreads/1/background", R"({"colour":"#aabbcc"})");
  ASSERT_EQ(svc.post("/api/spreads/1/pattern", R"({"pattern":null})").status, 200);
  s = svc.albumNow().spreads[1];
  EXPECT_FALSE(s.pattern.has_value());
  EXPECT_EQ(s.background, "#aabbcc");
}

// The same exclusion seen from the texture, this time over several spreads, with the cover left
// out.
TEST(SpreadPaper, TextureReplacesPatternAndBackdrop) {
  Service svc;
  auto a = fourSpreads();
  a.spreads[2].pattern = album::Pattern{"dots", "#000000", 0.5, 1, ""};
  svc.open(a);
  EXPECT_EQ(errorOf(svc.post("/api/spreads/2/texture", R"({"texture":{"name":"silk"}})")),
            "unknown texture \"silk\"");
  ASSERT_EQ(svc.post("/api/spreads/2/texture", R"({"texture":{"name":"kraft","strength":7,"page":"right"},"all":true})")
                .status,
            200);
  a = svc.albumNow();
  EXPECT_FALSE(a.spreads[0].texture.has_value());
  // A strength of 7 is limited to 1, and the page "right" is kept as a valid choice.
  for (int i = 1; i < 4; ++i) EXPECT_EQ(a.spreads[i].texture, (album::Texture{"kraft", 1, "right"}));
  EXPECT_FALSE(a.spreads[2].pattern.has_value());
  // Removing works on spread 2 alone and doesn't bring back the pattern that the texture had
  // replaced.
  ASSERT_EQ(svc.post("/api/spreads/2/texture", R"({"texture":null})").status, 200);
  a = svc.albumNow();
  EXPECT_FALSE(a.spreads[2].texture.has_value());
  EXPECT_FALSE(a.spreads[2].pattern.has_value());
  EXPECT_TRUE(a.spreads[3].texture.has_value());
}

// Sends values outside their ranges, then a drag of five requests, then a photo that doesn't
// exist, and finally null.
TEST(SpreadPaper, BackdropIsLimitedFocusedAndDragsMakeOneStep) {
  Service svc;
  auto a = fourSpreads();
  a.photos[2].Faces.push_back({});  // a face moves the focus off the centre
  a.photos[2].Faces.back().X = 0.1;
  a.photos[2].Faces.back().Y = 0.2;
  a.photos[2].Faces.back().W = 0.1;
  a.photos[2].Faces.back().H = 0.1;
  a.spreads[1].pattern = album::Pattern{"dots", "#000000", 0.5, 1, ""};
  svc.open(a);
  auto r = svc.post("/api/spreads/1/backdrop",
                    R"({"backdrop":{"photoId":2,"page":"top","blur":3,"fade":1,"focusX":0.9,"focusY":0.9}})");
  ASSERT_EQ(r.status, 200) << r.body;
  auto s = svc.albumNow().spreads[1];
  ASSERT_TRUE(s.backdrop.has_value());
  // The unknown page falls back on the whole spread; blur 3 is cut to 1 and fade 1 to 0.95, so the
  // fade never reaches its full value.
  EXPECT_EQ(s.backdrop->page, "spread");
  EXPECT_EQ(s.backdrop->blur, 1);
  EXPECT_EQ(s.backdrop->fade, 0.95);
  // The focus of 0.9, 0.9 in the request is ignored. It is worked out from the photo for the shape
  // to be filled, and two pages of 12 by 12 give 24 / 12 = 2.
  auto [fx, fy] = album::FocusFor(2.0, a.photos[2]);
  EXPECT_EQ(s.backdrop->focusX, fx);
  EXPECT_EQ(s.backdrop->focusY, fy);
  EXPECT_FALSE(s.pattern.has_value());

  // These requests continue the edit, so none of them adds an undo step; the label of the first
  // request remains the only one.
  for (int i = 0; i < 5; ++i) {
    ASSERT_EQ(svc.post("/api/spreads/1/backdrop",
                       R"({"backdrop":{"photoId":2,"page":"left","blur":0.5},"continuing":true})")
                  .status,
              200);
  }
  EXPECT_EQ(svc.labels(), std::vector<std::string>{"Photo behind spread 1"});
  {
    std::lock_guard lock(svc.s->mu);
    // Continued requests have to count as changes all the same, or the end of a drag could go
    // unsaved.
    EXPECT_TRUE(svc.s->sess.unsaved());
  }
  r = svc.post("/api/spreads/1/backdrop", R"({"backdrop":{"photoId":99999}})");
  EXPECT_EQ(r.status, 400);
  EXPECT_EQ(errorOf(r), "that photo isn't in this shoot");
  ASSERT_EQ(svc.post("/api/spreads/1/backdrop", R"({"backdrop":null})").status, 200);
  EXPECT_FALSE(svc.albumNow().spreads[1].backdrop.has_value());
}

// A band replaces a free block, but blocks of the arrangement and held pieces stay. The order in
// the list matters: the band comes first, the others follow it.
TEST(SpreadPaper, BandGoesUnderOnePageAndKeepsTheArrangement) {
  Service svc;
  auto a = fourSpreads();
  a.spec.bleed = 0.125;
  // Without photos there is no hue to suggest, so the band's own colour is the neutral dark one,
  // and no holders exist from which held pieces could be rebuilt.
  a.spreads[1].boxes.clear();
  album::Block free, arranged, held;
  free.colour = "#111111";
  arranged.colour = "#222222";
  arranged.layout = true;
  held.colour = "#333333";
  held.held = true;
  held.layout = true;
  // Deliberately not in the expected order, with the held piece first, so that the test shows the
  // sorting.
  a.spreads[1].blocks = {held, free, arranged};
  svc.open(a);
  EXPECT_EQ(errorOf(svc.post("/api/spreads/1/band", R"({"page":"top"})")),
            "a band goes under the left or the right page");

  album::Spread s;
  {
    // Straight on the session: every answer's view rebuilds the held pieces from the boxes.
    std::lock_guard lock(svc.s->mu);
    ASSERT_TRUE(setBand(svc.s->sess, 1, "left", ""));
    s = svc.s->sess.design->spreads[1];
  }
  ASSERT_EQ(s.blocks.size(), 3u);
  EXPECT_EQ(s.blocks[0].colour, "#2E2C2A");
  EXPECT_DOUBLE_EQ(s.blocks[0].area.x, -0.125);
  EXPECT_DOUBLE_EQ(s.blocks[0].area.y, -0.125);
  // 0.62 of a page 12 wide is 7.44, and the bleed of 0.125 on the outer side makes 7.565. The
  // height is 12 plus the bleed at both ends, 12.25.
  EXPECT_DOUBLE_EQ(s.blocks[0].area.width, 7.565);
  EXPECT_DOUBLE_EQ(s.blocks[0].area.height, 12.25);
  EXPECT_FALSE(s.blocks[0].layout);
  // The free block #111111 has given way to the band, and the arranged one follows it.
  EXPECT_EQ(s.blocks[1], arranged);
  EXPECT_EQ(s.blocks[2], held);

  ASSERT_EQ(svc.post("/api/spreads/1/band", R"({"page":"right","colour":"not checked"})").status, 200);
  s = svc.albumNow().spreads[1];
  // The view has rebuilt the held pieces from the boxes by now: there are none left to hold.
  ASSERT_EQ(s.blocks.size(), 2u);
  EXPECT_EQ(s.blocks[1], arranged);
  EXPECT_EQ(s.blocks[0].colour, "not checked");
  // The right band is measured from the outer edge: 24 - 7.44 = 16.56. The subtraction isn't exact
  // in floating point, hence the tolerance.
  EXPECT_NEAR(s.blocks[0].area.x, 16.56, 1e-9);

  // An empty page removes the band and puts nothing in its place.
  ASSERT_EQ(svc.post("/api/spreads/1/band", R"({"page":""})").status, 200);
  s = svc.albumNow().spreads[1];
  EXPECT_EQ(s.blocks, std::vector<album::Block>{arranged});
}

// A palette with the given counts in cells (r, g, b), each 0 to 3.
photo::Bytes paletteOf(std::vector<std::tuple<int, int, int, int>> cells) {
  // Four steps for each of red, green and blue make 64 cells. The index is 16r + 4g + b, so (3, 0,
  // 0) is cell 48 and (0, 0, 3) is cell 3. A count has to fit in one byte, 255 at most.
  photo::Bytes pal(64, 0);
  for (auto [r, g, b, n] : cells) pal[16 * r + 4 * g + b] = static_cast<uint8_t>(n);
  return pal;
}

// Each hue found gives a soft, a deep and a middle tone at the same place in three lists. The hues
// come in order of their counts.
TEST(SpreadColours, HuesFromThePalettes) {
  std::vector<photo::Photo> photos(5);
  photos[0].Palette = paletteOf({{3, 0, 0, 200}});
  // Red leads with 100 and blue follows with 40. The 60 in cell (3, 1, 0) are close to red and
  // yield no colour of their own.
  photos[1].Palette = paletteOf({{3, 0, 0, 100}, {3, 1, 0, 60}, {0, 0, 3, 40}});
  photos[2].Palette = paletteOf({{1, 1, 1, 90}, {0, 0, 0, 50}, {3, 3, 3, 50}, {0, 0, 1, 9}, {3, 3, 2, 9}});
  struct row {
    std::vector<int64_t> ids;
    covers::paperColours want;
  };
  // The neutral tones given when no usable hue is found, so the lists are never empty.
  const covers::paperColours none{{"#E4E1DB"}, {"#2E2C2A"}, {"#A39C92"}};
  const std::vector<row> rows = {
      {{0}, {{"#E8D3D3"}, {"#572323"}, {"#C76B6B"}}},
      {{1}, {{"#E8D3D3", "#D3D3E8"}, {"#572323", "#232357"}, {"#C76B6B", "#6B6BC7"}}},
      {{}, none},
      {{2}, none},          // greys, too dark and too light
      {{3, 99, -1}, none},  // an empty palette, ids outside the shoot
  };
  for (const auto& r : rows) {
    auto got = covers::spreadColours(photos, r.ids);
    EXPECT_EQ(got.Soft, r.want.Soft);
    EXPECT_EQ(got.Deep, r.want.Deep);
    EXPECT_EQ(got.Mid, r.want.Mid);
  }
}

// Photo 1 is blue and on spread 1, photo 3 is red and on spread 3. Photo 2 has no palette here,
// which leaves spread 2 with the neutral tones.
TEST(SpreadColours, RouteTakesOnePhotoWhenAsked) {
  Service svc;
  auto a = fourSpreads();
  a.photos[1].Palette = paletteOf({{0, 0, 3, 100}});
  a.photos[3].Palette = paletteOf({{3, 0, 0, 100}});
  svc.open(a);
  EXPECT_EQ(svc.get("/api/spreads/1/colours").body, std::string(R"({"soft":["#D3D3E8"],"deep":["#232357"],"mid":["#6B6BC7"]})") + "\n");
  // The photo asked for doesn't need to be on the spread.
  EXPECT_EQ(svc.get("/api/spreads/1/colours?photo=3").body,
            std::string(R"({"soft":["#E8D3D3"],"deep":["#572323"],"mid":["#C76B6B"]})") + "\n");
  // A number that can't be read, or one outside the shoot, is ignored without an error and the
  // spread's own photos count.
  EXPECT_EQ(bodyOf(svc.get("/api/spreads/1/colours?photo=abc"))["soft"][0], "#D3D3E8");
  EXPECT_EQ(bodyOf(svc.get("/api/spreads/1/colours?photo=40"))["soft"][0], "#D3D3E8");
  EXPECT_EQ(bodyOf(svc.get("/api/spreads/2/colours"))["deep"][0], "#2E2C2A");
  // The band falls back on the first deep colour of the spread's photos.
  ASSERT_EQ(svc.post("/api/spreads/3/band", R"({"page":"left"})").status, 200);
  // No colour was sent, and spread 3 holds the red photo.
  EXPECT_EQ(svc.albumNow().spreads[3].blocks[0].colour, "#572323");
}

// Sharing copies one spread's paper to the others and keeps each one's former paper in
// paperBefore, the source spread's included. The cover takes no part when the sharing starts
// elsewhere.
TEST(SharedPaper, OnFromAPatternedSpreadThenOffGivesEachItsOwnBack) {
  Service svc;
  auto a = fourSpreads();
  a.spreads[1].background = "#111111";
  a.spreads[1].pattern = album::Pattern{"dots", "#000000", 0.5, 1, ""};
  a.spreads[1].backdrop = album::Backdrop{0, "spread", 0.5, 0.5, 0.5, 0.5};
  a.spreads[2].background = "#222222";
  a.spreads[2].rightPaper = "#333333";
  a.spreads[3].backdrop = album::Backdrop{1, "left", 0.2, 0.3, 0.5, 0.5};
  svc.open(a);
  ASSERT_EQ(svc.post("/api/spreads/1/background/shared", R"({"on":true})").status, 200);
  auto got = svc.albumNow();
  ASSERT_TRUE(got.sharedPaper.has_value());
  // The backdrop stays out of the shared paper, as it shows one particular photo.
  EXPECT_FALSE(got.sharedPaper->backdrop.has_value());
  EXPECT_EQ(got.spreads[0].background, "");
  EXPECT_FALSE(got.spreads[0].paperBefore.has_value());
  for (int i = 1; i < 4; ++i) {
    EXPECT_EQ(got.spreads[i].background, "#111111");
    EXPECT_EQ(got.spreads[i].pattern, a.spreads[1].pattern);
    // The shared paper has a pattern, which can't stand together with a backdrop, so the backdrops
    // go for now; they are part of what is remembered.
    EXPECT_FALSE(got.spreads[i].backdrop.has_value());
    ASSERT_TRUE(got.spreads[i].paperBefore.has_value());
    EXPECT_EQ(*got.spreads[i].paperBefore, a.spreads[i].PaperNow());
  }
  EXPECT_EQ(svc.labels(), std::vector<std::string>{"Background of spread 1 on every spread"});

  // A hand-changed pattern stays when sharing ends.
  svc.post("/api/spreads/3/pattern", R"({"pattern":{"name":"grid","opacity":0.5,"size":1}})");
  ASSERT_EQ(svc.post("/api/spreads/1/background/shared", R"({"on":true})").status, 200);  // no change
  // Had the second request to share remembered the papers anew, the shared paper would now come
  // back in place of the originals.
  ASSERT_EQ(svc.post("/api/spreads/1/background/shared", R"({"on":false})").status, 200);
  got = svc.albumNow();
  EXPECT_FALSE(got.sharedPaper.has_value());
  EXPECT_EQ(got.spreads[1].PaperNow(), a.spreads[1].PaperNow());
  EXPECT_EQ(got.spreads[2].PaperNow(), a.spreads[2].PaperNow());
  // Spread 3 no longer had the shared pattern, so its grid counts as its own choice and isn't
  // overwritten.
  EXPECT_EQ(got.spreads[3].pattern->name, "grid");
  // Once sharing ends nothing may remain remembered, or a later sharing would begin with old
  // papers.
  for (const auto& sp : got.spreads) EXPECT_FALSE(sp.paperBefore.has_value());
  EXPECT_EQ(svc.labels().back(), "Each spread's own background back");
}

// A shared paper without pattern or texture can lie beneath a backdrop, so the backdrops remain.
// It also has to follow when all spreads are recoloured.
TEST(SharedPaper, PlainSharedPaperKeepsBackdropsAndFollowsEverySpreadChanges) {
  Service svc;
  auto a = fourSpreads();
  a.spreads[0].background = "#0A0B0C";
  a.spreads[2].pattern = album::Pattern{"dots", "#000000", 0.5, 1, ""};
  a.spreads[3].backdrop = album::Backdrop{1, "left", 0.2, 0.3, 0.5, 0.5};
  svc.open(a);
  // From the cover: the others take its paper, the cover keeps its own and remembers nothing.
  ASSERT_EQ(svc.post("/api/spreads/0/background/shared", R"({"on":true})").status, 200);
  auto got = svc.albumNow();
  EXPECT_FALSE(got.spreads[0].paperBefore.has_value());
  for (int i = 1; i < 4; ++i) EXPECT_EQ(got.spreads[i].background, "#0A0B0C");
  // The source has no pattern, so spread 2 loses its own while sharing lasts.
  EXPECT_FALSE(got.spreads[2].pattern.has_value());
  EXPECT_EQ(got.spreads[3].backdrop, a.spreads[3].backdrop);

  // A backdrop laid while shared survives the return, without the old pattern.
  ASSERT_EQ(svc.post("/api/spreads/2/backdrop", R"({"backdrop":{"photoId":0}})").status, 200);
  // Every spread a new colour: the shared paper follows.
  ASSERT_EQ(svc.post("/api/spreads/1/background", R"({"colour":"#445566","all":true})").status, 200);
  // If the shared paper kept its old colour, the spreads would seem changed by hand when sharing
  // ends, and wouldn't get their own papers back.
  EXPECT_EQ(svc.albumNow().sharedPaper->background, "#445566");
  ASSERT_EQ(svc.post("/api/spreads/1/background/shared", R"({"on":false})").status, 200);
  got = svc.albumNow();
  EXPECT_EQ(got.spreads[1].PaperNow(), a.spreads[1].PaperNow());
  // The colour goes back to the spread's own, while the backdrop laid in the meantime wins over
  // the remembered pattern.
  EXPECT_EQ(got.spreads[2].background, "");
  EXPECT_FALSE(got.spreads[2].pattern.has_value());
  ASSERT_TRUE(got.spreads[2].backdrop.has_value());
  EXPECT_EQ(got.spreads[2].backdrop->photoId, 0);
  EXPECT_EQ(got.spreads[3].PaperNow(), a.spreads[3].PaperNow());
}

// A spread added during sharing needs a remembered paper as well, otherwise it would be stuck with
// the shared one afterwards.
TEST(SharedPaper, NewSpreadsTakeItAndGiveItBack) {
  Service svc;
  auto a = fourSpreads();
  a.spreads[1].background = "#123123";
  svc.open(a);
  ASSERT_EQ(svc.post("/api/spreads/1/background/shared", R"({"on":true})").status, 200);
  {
    std::lock_guard lock(svc.s->mu);
    // Added after spread 3, so the new spread has index 4.
    ASSERT_TRUE(addSpread(svc.s->sess, 3));
  }
  auto got = svc.albumNow();
  ASSERT_EQ(got.spreads.size(), 5u);
  EXPECT_EQ(got.spreads[4].background, "#123123");
  ASSERT_TRUE(got.spreads[4].paperBefore.has_value());
  core::json::Value view;
  {
    std::lock_guard lock(svc.s->mu);
    view = *core::json::parse(svc.s->sess.albumView().text);
  }
  // The view tells only that a paper is shared, not which one.
  EXPECT_EQ(view["sharedPaper"], true);
  EXPECT_TRUE(view["spreads"][4].contains("paperBefore"));
  ASSERT_EQ(svc.post("/api/spreads/1/background/shared", R"({"on":false})").status, 200);
  // The new spread had no paper of its own, so it returns to being unpainted.
  EXPECT_EQ(svc.albumNow().spreads[4].background, "");
}

// No album is opened here. The order of the list is tested too, with dots first and linen last at
// index 16 of 17.
TEST(SpreadPaper, PatternsAnswerWithoutAnAlbum) {
  Service svc;
  auto r = svc.get("/api/patterns");
  ASSERT_EQ(r.status, 200);
  auto v = bodyOf(r);
  ASSERT_EQ(v.size(), 17u);
  EXPECT_EQ(v[0]["name"], "dots");
  EXPECT_EQ(v[0]["label"], "Dots");
  // The shapes come with the answer, so that a pattern can be drawn from it.
  EXPECT_FALSE(v[0]["shapes"].empty());
  EXPECT_EQ(v[16]["name"], "linen");
}

}  // namespace
}  // namespace studio
