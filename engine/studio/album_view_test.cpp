/*
 * Checks the JSON that session::albumView makes of an open album: member order, exact text, used
 * photos, copies, face warnings and text sizes. Tests open an album in a Service, take the view
 * and look at both the JSON and the stored album, because building a view also changes the album:
 * it fills in spread keys, empty box lists and text fits. The last test works on bare sessions and
 * compares a view taken after a change with one from a new session given the same album.
 */
#include <fstream>
#include <functional>
#include <sstream>

#include <gtest/gtest.h>

#include "album/testdata/full_album.h"
#include "studio/open_album_testing.h"

namespace studio {
namespace {

using namespace albumtest;

core::json::Value viewOf(Service& svc) {
  // Takes the lock for the length of one view, so callers must not hold it already. The parsed
  // value is independent of the session, which lets tests keep it while they read the album again.
  std::lock_guard lock(svc.s->mu);
  return *core::json::parse(svc.s->sess.albumView().text);
}

TEST(AlbumView, MembersInTheirOrder) {
  Service svc;
  album::Album a = albumOf({"cover", ""});
  // One reason is enough to make the "why" member appear; with an empty list the view omits the
  // key.
  a.why.push_back(album::Why{});
  svc.open(a);
  auto v = viewOf(svc);
  std::vector<std::string> keys;
  for (auto it = v.begin(); it != v.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"spec", "spreads", "usedIds", "why", "style", "rules", "warning", "cover",
                                            "canUndo", "canRedo", "names", "date", "dateByHand", "faceWarnings",
                                            "missing", "sharedPaper", "story", "gapsMove", "copies"}));
  // With nothing to list, copies and missing are null rather than empty arrays, since their values
  // only become arrays on the first push_back.
  EXPECT_EQ(v["copies"], nullptr);
  EXPECT_EQ(v["missing"], nullptr);
  EXPECT_EQ(v["warning"], "");
  EXPECT_EQ(v["dateByHand"], false);
  EXPECT_EQ(v["sharedPaper"], false);
  // One entry for each of the two spreads, the cover included, and in each entry a flag for the
  // left and the right page.
  EXPECT_EQ(v["gapsMove"].size(), 2u);
  EXPECT_EQ(v["gapsMove"][0].size(), 2u);

  // No reasons: "why" is left out.
  svc.open(albumOf({""}));
  EXPECT_FALSE(viewOf(svc).contains("why"));
}

// The view's text, member for member and byte for byte: every record kind, a copy, a missing
// photo, the cover words and the story mode.
TEST(AlbumView, TextOfAFullAlbum) {
  album::Album a = album::testdata::fullAlbum();
  photo::Photo copy = a.photos[1];
  copy.ID = 2;
  // CopyOf counts from 1, so that 0 can mean "not a copy": the value 2 points to photo 1.
  copy.CopyOf = 2;
  // The bytes give the view something to strip; they must not show up in the copy's record.
  copy.Picture.assign(16, 7);
  a.photos.push_back(copy);
  photo::Photo gone = a.photos[0];
  gone.ID = 3;
  gone.Path = "/shoot/gone.jpg";
  gone.Missing = true;
  a.photos.push_back(gone);
  a.spreads[1].boxes[0].photoId = 2;
  // A key set beforehand is known to the stored text, instead of being made up by ensureKeys
  // during the view.
  a.spreads[2].key = "d0f0fb1f5be5";
  Service svc;
  svc.open(a);
  // Held to the end of the test, because the session is edited and viewed directly; viewOf would
  // lock again.
  std::lock_guard lock(svc.s->mu);
  svc.s->sess.designNames = "Anna & Ben";
  svc.s->sess.designDate = "June 2024";
  svc.s->sess.story = "time";
  // Binary mode keeps line ends as they are in the file, which a byte comparison needs.
  std::ifstream in(std::string(TV_TEST_DIR) + "/testdata/album_view.json", std::ios::binary);
  std::stringstream want;
  want << in.rdbuf();
  // A file that cannot be opened reads as empty text; stopping here tells that apart from a wrong
  // view.
  ASSERT_FALSE(want.str().empty());
  // The stored file ends with a line break that the view does not have.
  EXPECT_EQ(svc.s->sess.albumView().text + "\n", want.str());
}

TEST(AlbumView, AnAlbumWithoutSpreads) {
  Service svc;
  album::Album a = albumOf({});
  // Marks the list as an empty array rather than one never set, for which the view would write
  // null. The three per-spread members start out as arrays, so they give [] and not null.
  a.spreads.MarkArray();
  svc.open(a);
  auto v = viewOf(svc);
  EXPECT_EQ(core::json::dump(v["faceWarnings"]), "[]");
  EXPECT_EQ(core::json::dump(v["gapsMove"]), "[]");
  EXPECT_EQ(core::json::dump(v["usedIds"]), "[]");
}

TEST(AlbumView, ASpreadWithoutBoxesGetsAnEmptyListThatStays) {
  Service svc;
  album::Album a = albumOf({"", ""});
  // A default-made List is null, which is different from a list that was emptied. albumView marks
  // it as an array in the session's own album, so the change outlasts the view, as does the
  // 12-character key.
  a.spreads[1].boxes = album::List<album::PhotoBox>();
  ASSERT_TRUE(a.spreads[1].boxes.IsNull());
  svc.open(a);
  auto v = viewOf(svc);
  EXPECT_EQ(core::json::dump(v["spreads"][1]["boxes"]), "[]");
  EXPECT_FALSE(svc.albumNow().spreads[1].boxes.IsNull());
  EXPECT_EQ(svc.albumNow().spreads[1].key.size(), 12u);
}

TEST(AlbumView, CopiesCountAsThePhotoTheyCopy) {
  Service svc;
  album::Album a = albumOf({"", "", "", "", "", ""});
  photo::Photo copy = a.photos[4];
  copy.ID = 6;
  copy.CopyOf = 5;
  copy.Picture.assign(768, 1);
  a.photos.push_back(copy);
  // The first spread swaps photo 0 for the copy, and CopyOf 5 leads back to photo 4. The ids met
  // are 4, 1, 2, 3, 4, 5; the set sorts them and merges the two 4s, and neither 0 nor 6 remains.
  a.spreads[0].boxes[0].photoId = 6;
  svc.open(a);
  auto v = viewOf(svc);
  EXPECT_EQ(core::json::dump(v["usedIds"]), "[1,2,3,4,5]");
  ASSERT_EQ(v["copies"].size(), 1u);
  EXPECT_EQ(v["copies"][0]["id"], 6);
  EXPECT_EQ(v["copies"][0]["copyOf"], 5);
  // The picture is cleared on a temporary record while the view is built.
  EXPECT_FALSE(v["copies"][0].contains("picture"));
  // The album's own record keeps its picture.
  EXPECT_EQ(svc.albumNow().photos[6].Picture.size(), 768u);
}

// One photo with one face, in a square box; the face's place on the spread follows the box.
album::Album faceAlbum(const std::string& kind, album::Area box, double faceH, double rotate = 0) {
  album::Album a = albumOf({kind});
  // A square photo in a square box is not cropped, so the face's place follows by simple scaling.
  // In a box 4 wide at x 10, the face starts 1.6 in and is 0.8 wide, reaching from 11.6 to 12.4.
  a.photos[0].Width = a.photos[0].Height = 1000;
  a.photos[0].Aspect = 1;
  photo::Face f;
  f.X = 0.4;
  f.Y = 0.3;
  f.W = 0.2;
  f.H = faceH;
  a.photos[0].Faces.push_back(f);
  a.spreads[0].boxes[0].area = box;
  a.spreads[0].boxes[0].rotate = rotate;
  return a;
}

TEST(AlbumView, FaceWarnings) {
  // Most cases shift only the box. An opening page has no fold and no left edge to check, a
  // closing page no fold and no right edge, and a box with any turn is skipped altogether. A face
  // height of 0.09 gives 0.36 in a box 4 high, below the 0.035 share of the page height that earns
  // a warning; 0.3 gives 1.2 and counts.
  struct Case {
    const char* name;
    std::string kind;
    album::Area box;
    double faceH;
    double rotate;
    const char* why;  // empty: no warning
  } cases[] = {
      {"across the fold", "", {10, 3, 4, 4}, 0.3, 0, "fold"},
      {"across the fold on an opening page", "opening", {10, 3, 4, 4}, 0.3, 0, ""},
      {"across the fold, turned a little", "", {10, 3, 4, 4}, 0.3, 0.1, ""},
      {"a small face across the fold", "", {10, 3, 4, 4}, 0.09, 0, ""},
      {"at the top", "", {3, 0, 4, 4}, 0.3, 0, ""},
      {"cut at the top edge", "", {3, -1.1, 4, 4}, 0.3, 0, "edge"},
      {"at the bottom", "", {3, 9.5, 4, 4}, 0.3, 0, "edge"},
      {"at the left page's outer edge", "", {-1.55, 3, 4, 4}, 0.3, 0, "edge"},
      {"at the left edge of an opening page", "opening", {10.5, 3, 4, 4}, 0.3, 0, ""},
      {"at the right page's outer edge", "", {21.55, 3, 4, 4}, 0.3, 0, "edge"},
      {"at the right edge of a closing page", "closing", {21.55, 3, 4, 4}, 0.3, 0, ""},
      {"in the middle of a page", "", {16, 3, 4, 4}, 0.3, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Service svc;
    svc.open(faceAlbum(c.kind, c.box, c.faceH, c.rotate));
    auto v = viewOf(svc);
    // The outer list has one entry per spread, even when that spread has no warnings.
    ASSERT_EQ(v["faceWarnings"].size(), 1u);
    const auto& list = v["faceWarnings"][0];
    if (*c.why) {
      ASSERT_EQ(list.size(), 1u) << core::json::dump(list);
      EXPECT_EQ(list[0]["photoId"], 0);
      EXPECT_EQ(list[0]["why"], c.why);
      EXPECT_EQ(list[0]["area"].size(), 4u);
    } else {
      EXPECT_EQ(core::json::dump(list), "[]");
    }
  }
}

}  // namespace
}  // namespace studio

namespace studio {
namespace {

TEST(AlbumView, TextBoxesReportTheSizeTheirWordsFitAt) {
  Service svc;
  album::Album a = albumtest::albumOf({""});
  album::TextBox roomy;
  roomy.area = {1, 1, 10, 3};
  roomy.text = "Anna & Ben";
  roomy.font = "Poppins";
  roomy.size = 30;
  // The view must drop this old value, because the words fit at their full size of 30.
  roomy.fit = 12;  // left from an earlier view: no longer true
  album::TextBox overfull = roomy;
  // Far too small for its sentence at size 30, so this box must report a smaller size, though not
  // one under 10.
  overfull.area = {1, 5, 1, 0.5};
  overfull.text = "A long line of words that cannot fit in so small a box";
  a.spreads[0].texts = {roomy, overfull};
  svc.open(a);
  auto v = viewOf(svc);
  const auto& texts = v["spreads"][0]["texts"];
  EXPECT_FALSE(texts[0].contains("fit"));
  ASSERT_TRUE(texts[1].contains("fit"));
  double fit = texts[1]["fit"].get<double>();
  EXPECT_LT(fit, 30 - 0.01);
  EXPECT_GE(fit, 10);
  // The fit is kept in the album itself, not just written to the JSON.
  EXPECT_EQ(svc.albumNow().spreads[0].texts[1].fit, fit);
}

// Each spread is written once and given again while it stays as the last view left it; after any
// change, made in any way, the view is to the byte that of a session that never saw the album.
TEST(AlbumView, AfterAnyChangeTheViewIsAFreshView) {
  album::Album a = album::testdata::fullAlbum();
  // A plain spread whose gaps can be dragged: two photos side by side on the left page, one on the
  // right.
  album::Spread plain;
  // The cases below reach this spread as number 3, so they rely on fullAlbum bringing exactly
  // three spreads.
  plain.index = 3;
  plain.layoutName = "2 + 1";
  plain.boxes = {boxOf(0, 1), boxOf(1, 5.2), boxOf(1, 13)};
  a.spreads.push_back(plain);
  struct Case {
    std::string what;
    std::function<void(session&)> change;
  };
  // Returns a reference, so each change lands in the session's own album and not in a copy.
  auto spread = [](session& s, size_t k) -> album::Spread& { return s.design->spreads[k]; };
  const Case cases[] = {
      {"nothing", [](session&) {}},
      {"a layout name", [&](session& s) { spread(s, 1).layoutName = "3 + 1"; }},
      {"a box moved", [&](session& s) { spread(s, 3).boxes[1].area.x += 1; }},
      {"a box turned", [&](session& s) { spread(s, 3).boxes[0].rotate = 2; }},
      {"words changed", [&](session& s) { spread(s, 0).texts[0].text = "Anna"; }},
      {"words made larger", [&](session& s) { spread(s, 0).texts[0].size = 90; }},
      {"a paper", [&](session& s) { spread(s, 1).background = "#101010"; }},
      {"the album's page width", [](session& s) { s.design->spec.pageWidth = 7; }},
      {"a spread's own spacing",
       [&](session& s) { spread(s, 3).spacing = album::Spacing{{0.2, 0.5, false}, {0.2, 0.5, false}}; }},
      {"a page kind", [&](session& s) { spread(s, 3).kind = "closing"; }},
      {"a face on a placed photo", [](session& s) { s.design->photos[1].Faces.push_back(photo::Face{0.45, 0.4, 0.1, 0.2}); }},
      {"a box list emptied", [&](session& s) { spread(s, 3).boxes.clear(); }},
      {"a drawn spread", [&](session& s) { spread(s, 3).drawn = true, spread(s, 3).slots = {album::Area{13, 6, 4, 4}}; }},
      {"a box list never set", [&](session& s) { spread(s, 3).boxes = album::List<album::PhotoBox>(); }},
      {"two spreads swapped", [&](session& s) { std::swap(spread(s, 1), spread(s, 3)); }},
      {"a spread taken out", [](session& s) { s.design->spreads.erase(s.design->spreads.begin() + 1); }},
      {"a spread put in", [](session& s) { s.design->spreads.insert(s.design->spreads.begin(), s.design->spreads[2]); }},
      {"every spread gone", [](session& s) { s.design->spreads.clear(); }},
      {"the spread list never set", [](session& s) { s.design->spreads = album::List<album::Spread>(); }},
      {"an undo", [&](session& s) {
         // The changed album is viewed before step goes back, so the last view taken no longer
         // describes the album that undo restores.
         s.remember("x");
         spread(s, 1).layoutName = "other";
         (void)s.albumView();
         s.step(true);
       }},
  };
  for (const auto& c : cases) {
    // Every case gets its own session, so no change or history carries over. The view taken before
    // the change matters: without it nothing could be left over from an earlier state.
    session s = freshSession();
    s.startAlbum(a);
    (void)s.albumView();
    c.change(s);
    const std::string seen = s.albumView().text;
    session fresh = freshSession();
    // The design is copied after the second view, so it already carries the spread keys that view
    // filled in and both texts can agree on them.
    fresh.startAlbum(*s.design);
    // canUndo and canRedo are part of the view and come from the history, so the new session needs
    // the same one; the undo case would differ otherwise.
    fresh.history = s.history;
    EXPECT_EQ(seen, fresh.albumView().text) << c.what;
    // And the next view, with nothing changed, is the same again.
    EXPECT_EQ(s.albumView().text, seen) << c.what;
  }
}

}  // namespace
}  // namespace studio
