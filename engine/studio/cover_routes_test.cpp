/*
 * Sends the cover words, cover picks and spread design requests through the service and checks
 * what they leave in the open album, the undo labels, the library record and the autosaved file.
 * It also covers the other ways a cover is reworded: continuing a saved album, changing the
 * shoot's kind and renaming a project. The fixtures fill a cover with boxes marked as a design's
 * own words, and the tests compare the whole list of texts afterwards. Where a test changes the
 * session by hand it holds the album lock in a scope that closes before the next request, since
 * the handlers take the same lock.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "album/json.h"
#include "atomicfile/atomicfile.h"
#include "covers/cover_kit.h"
#include "studio/edit/build.h"
#include "studio/edit/spread_designs.h"
#include "studio/open_album_testing.h"
#include "studio/saving.h"
#include "studio/shoot.h"

namespace studio {
namespace {

using albumtest::albumOf;
using albumtest::bodyOf;
using albumtest::errorOf;
using albumtest::Service;

// Text and wrote are equal, as a design leaves a box nobody has edited since. The copy into text
// has to come before the move, which gives the string away.
album::TextBox designBox(std::string text) {
  album::TextBox t;
  t.text = text;
  t.wrote = std::move(text);
  t.role = "design";
  return t;
}

// Keeps the order of the boxes, so one comparison notices a changed word, a moved box and a box
// that has gone.
std::vector<std::string> textsOf(const album::Spread& s) {
  std::vector<std::string> out;
  for (const album::TextBox& t : s.texts) out.push_back(t.text);
  return out;
}

// A library album of Anna & Ben dated 14 June 2025, open, whose cover carries their words.
struct coverService : Service {
  projects::Project record;

  coverService() {
    auto [made, created] = s->library->Create("Album", "Anna & Ben", dir.path(), "12x12");
    // A constructor can't use ASSERT_TRUE, which returns from the function with a value, so a
    // failure here is noted and the set-up goes on.
    EXPECT_TRUE(created.has_value());
    record = made;
    album::Album a = albumOf({"cover", "", ""});
    a.coverDate = "14 JUNE 2025";
    // One box for each form the words can take: both names, one name, initials, names with the
    // date, and the date in figures. "Alphabet" starts with an A but is no name, so rewording has
    // to leave it alone.
    a.spreads[0].texts = {designBox("ANNA & BEN"), designBox("Anna"), designBox("A & B"), designBox("A"),
                          designBox("Alphabet"), designBox("ANNA & BEN \u00b7 14 JUNE 2025"), designBox("14.06.2025")};
    open(a, record.id);
    std::lock_guard lock(s->mu);
    // The session holds the same names and date as the boxes, so a request for new words has the
    // old ones to start from.
    s->sess.designNames = "Anna & Ben";
    s->sess.designDate = "14 JUNE 2025";
  }
};

// Without an album the two routes differ: new words are refused, while the picks are an empty list
// with status 200.
TEST(CoverRoutes, WithoutAnAlbum) {
  Service svc;
  Response words = svc.post("/api/album/cover-words", R"({"names": "Clara & Dan"})");
  EXPECT_EQ(words.status, 400);
  EXPECT_EQ(errorOf(words), "Open an album first.");
  Response picks = svc.get("/api/cover/picks");
  EXPECT_EQ(picks.status, 200);
  EXPECT_EQ(bodyOf(picks), core::json::Value::array());
  EXPECT_EQ(svc.post("/api/album/cover-words", "not json").status, 400);
}

// Each box keeps its own form: "ANNA & BEN" becomes "CLARA & DAN" in capitals, "A & B" becomes "C
// & D", and "14.06.2025" becomes "02.05.2026". The spaces round the sent names are gone both on
// the cover and in the library's client, and the cover date is kept in capitals.
TEST(CoverRoutes, NewNamesAndDateRewordTheCover) {
  coverService svc;
  Response r = svc.post("/api/album/cover-words", R"({"Names": " Clara & Dan ", "date": "2 May 2026"})");
  ASSERT_EQ(r.status, 200) << r.body;
  const album::Album a = svc.albumNow();
  EXPECT_EQ(textsOf(a.spreads[0]), (std::vector<std::string>{"CLARA & DAN", "Clara", "C & D", "C", "Alphabet",
                                                              "CLARA & DAN \u00b7 2 MAY 2026", "02.05.2026"}));
  EXPECT_EQ(a.coverDate, "2 MAY 2026");
  EXPECT_EQ(svc.s->library->Get(svc.record.id)->client, "Clara & Dan");
  EXPECT_EQ(svc.labels().back(), "Names and date on the cover");
  // The handler calls remember before it changes the words, so one undo brings the old cover back.
  svc.post("/api/undo");
  EXPECT_EQ(textsOf(svc.albumNow().spreads[0]).front(), "ANNA & BEN");
}

TEST(CoverRoutes, PicksComeFromThePlacedPhotos) {
  coverService svc;
  Response r = svc.get("/api/cover/picks");
  ASSERT_EQ(r.status, 200);
  EXPECT_EQ(bodyOf(r), core::json::parse("[0, 1, 2]").value());
}

// The words were saved for a wedding but the session's kind is birthday, and the session's kind
// wins. Capitals and the year after the dot stay as they were.
TEST(CoverRoutes, ContinuingAnAlbumOfAnotherKindSwapsItsOccasion) {
  Service svc;
  const std::string folder = svc.dir.path() + "/shoot";
  std::filesystem::create_directories(folder);
  album::Album saved = albumOf({"cover", ""});
  saved.spreads[0].texts = {designBox("OUR WEDDING"), designBox("Our wedding \u00b7 2025")};
  ASSERT_TRUE(saveAlbum(folder, saved));
  {
    // Only the folder and the kind are set and no album is open, so the cover checked below has to
    // come from the file saved in that folder.
    std::lock_guard lock(svc.s->mu);
    svc.s->sess.folder = folder;
    svc.s->sess.kind = "birthday";
  }
  Response r = svc.post("/api/album/continue");
  ASSERT_EQ(r.status, 200) << r.body;
  EXPECT_EQ(textsOf(svc.albumNow().spreads[0]),
            (std::vector<std::string>{"HAPPY BIRTHDAY", "Happy birthday \u00b7 2025"}));
}

TEST(CoverRoutes, ALibraryAlbumCarriedOnMendsItsCoverWords) {
  Service svc;
  const std::string folder = svc.dir.path() + "/shoot";
  std::filesystem::create_directories(folder);
  auto [p, made] = svc.s->library->Create("Wedding", "Ana", folder, "12x12");
  ASSERT_TRUE(made.has_value());
  // The kind goes on the library record, not on the session, so opening the project has to bring
  // it along.
  ASSERT_TRUE(svc.s->library->Update(p.id, [](projects::Project& r) { r.kind = "birthday"; }).has_value());
  album::Album saved = albumOf({"cover", ""});
  // The spaces round the A show that a padded initial is still known as one; "ANA" already fits
  // the client and stays.
  saved.spreads[0].texts = {designBox("OUR WEDDING"), designBox(" A "), designBox("ANA")};
  // Written to the autosave path of this project's id, where openShoot finds it when given the
  // same id.
  ASSERT_TRUE(writeAlbum(autosavePath(svc.s->data, p.id), saved));
  std::vector<photo::Photo> shoot;
  for (int64_t i = 0; i < 2; ++i) shoot.push_back(albumtest::photoAt(i, "/shoot/IMG_" + std::to_string(i) + ".jpg"));
  (void)openShoot(*svc.s, folder, p.id, shoot);
  // One name on the cover: its lone initial goes.
  EXPECT_EQ(textsOf(svc.albumNow().spreads[0]), (std::vector<std::string>{"HAPPY BIRTHDAY", "ANA"}));
}

TEST(CoverRoutes, AnotherShootKindSwapsTheOccasionOnTheCover) {
  coverService svc;
  {
    std::lock_guard lock(svc.s->mu);
    svc.s->sess.kind = "wedding";
    // The second kind change below starts from what the first one wrote: "OUR WEDDING" becomes
    // "HAPPY BIRTHDAY", and that in turn becomes "A CELEBRATION".
    svc.s->sess.design->spreads[0].texts = {designBox("OUR WEDDING"), designBox("Our wedding \u00b7 2025")};
  }
  ASSERT_EQ(svc.post("/api/moments/kind", R"({"kind": "birthday"})").status, 200);
  EXPECT_EQ(textsOf(svc.albumNow().spreads[0]),
            (std::vector<std::string>{"HAPPY BIRTHDAY", "Happy birthday \u00b7 2025"}));
  // A kind outside the table swaps for the default occasion.
  ASSERT_EQ(svc.post("/api/moments/kind", R"({"kind": ""})").status, 200);
  EXPECT_EQ(textsOf(svc.albumNow().spreads[0]).front(), "A CELEBRATION");
}

TEST(CoverRoutes, RenamingAnAlbumThatIsNotOpenRewordsOnlyItsSavedCover) {
  coverService svc;
  auto [other, created] = svc.s->library->Create("Other", "Anna & Ben", svc.dir.path() + "/other", "12x12");
  ASSERT_TRUE(created.has_value());
  album::Album saved = albumOf({"cover", ""});
  saved.spreads[0].texts = {designBox("ANNA & BEN")};
  // The same words on an inner spread, to show that a rename touches the cover alone.
  saved.spreads[1].texts = {designBox("ANNA & BEN")};
  const std::string path = autosavePath(svc.s->data, other.id);
  ASSERT_TRUE(writeAlbum(path, saved));

  Response r = svc.post("/api/projects/" + other.id + "/rename", R"({"name": "Other", "client": "Clara & Dan"})");
  ASSERT_EQ(r.status, 200) << r.body;
  const album::Album after = album::ReadAlbum(*atomicfile::ReadWhole(path)).value();
  EXPECT_EQ(textsOf(after.spreads[0]), (std::vector<std::string>{"CLARA & DAN"}));
  // The note of what the design wrote moves along with the text; otherwise the box would look
  // edited by hand.
  EXPECT_EQ(after.spreads[0].texts[0].wrote, "CLARA & DAN");
  EXPECT_EQ(textsOf(after.spreads[1]), (std::vector<std::string>{"ANNA & BEN"}));
  EXPECT_EQ(textsOf(svc.albumNow().spreads[0]).front(), "ANNA & BEN") << "the open album is another one";

  // The open album is reworded in place, as one undo step.
  Response open = svc.post("/api/projects/" + svc.record.id + "/rename", R"({"name": "Album", "client": "Eve"})");
  ASSERT_EQ(open.status, 200) << open.body;
  EXPECT_EQ(textsOf(svc.albumNow().spreads[0]).front(), "EVE");
  // Taken only after the last request, as a handler waiting for this lock would never answer.
  std::lock_guard lock(svc.s->mu);
  EXPECT_EQ(svc.s->sess.designNames, "Eve");
}

// Designers that note which of them was asked.
struct notingDesigners : spreadDesigners {
  // Mutable because the overrides are const and still have to add to the list.
  mutable std::vector<std::string> asked;
  // Reports success without drawing, so the route answers 200 and the list shows only which
  // designer the name led to.
  core::Status catalogue(session&, int64_t, std::string_view, const std::vector<int64_t>&, std::string_view,
                         std::string_view, const covers::measurer&) const override {
    asked.push_back("catalogue");
    return {};
  }
  core::Status quiet(session&, int64_t, std::string_view, const std::vector<int64_t>&, std::string_view,
                     std::string_view) const override {
    asked.push_back("quiet");
    return {};
  }
  core::Status finish(session&, int64_t, std::string_view) const override {
    asked.push_back("finish");
    return {};
  }
  bool paperLook(session&, int64_t, std::string_view) const override {
    asked.push_back("paper");
    return true;
  }
};

// Each request asks exactly one designer, so the list reads in the order of the names: band goes
// to catalogue, stamp to quiet, stamps to finish, and ghost, which no design has as its name, ends
// at paperLook.
TEST(CoverRoutes, DesignRouteReachesEachDesigner) {
  coverService svc;
  // Shared with the session, so the test can still read the list after the requests.
  auto noting = std::make_shared<notingDesigners>();
  {
    std::lock_guard lock(svc.s->mu);
    svc.s->sess.designers = noting;
  }
  for (std::string_view name : {"band", "stamp", "stamps", "ghost"}) {
    Response r = svc.post("/api/spreads/0/design", R"({"Design": ")" + std::string(name) + R"(", "fresh": true})");
    EXPECT_EQ(r.status, 200) << name << " " << r.body;
  }
  EXPECT_EQ(noting->asked, (std::vector<std::string>{"catalogue", "quiet", "finish", "paper"}));
}

TEST(CoverRoutes, TheProgramsOwnDesignersAnswerForThemselves) {
  // Each name reaches a designer of its own: its refusal says which. The paper look and the
  // finish are refused on a spread without photos.
  coverService svc;
  {
    std::lock_guard lock(svc.s->mu);
    svc.s->sess.design->spreads[2].boxes.clear();
  }
  struct refusal {
    int index;
    std::string_view name, error;
  };
  for (const refusal& c : std::vector<refusal>{
           {2, "ghost", "unknown design \"ghost\""},
           {2, "stamps", "put photos on this spread first"},
       }) {
    // A copy from before the request, to show that a refused design leaves the spread's texts as
    // they were.
    const album::Spread before = svc.albumNow().spreads[static_cast<size_t>(c.index)];
    Response r = svc.post("/api/spreads/" + std::to_string(c.index) + "/design",
                          R"({"design": ")" + std::string(c.name) + R"("})");
    EXPECT_EQ(r.status, 400) << c.name;
    EXPECT_EQ(errorOf(r), c.error) << c.name;
    EXPECT_EQ(svc.albumNow().spreads[static_cast<size_t>(c.index)].texts, before.texts) << c.name;
  }
}

TEST(CoverRoutes, TheClassicLooksAreDrawnByTheirOwnDesigners) {
  // A quiet look and a plain classic one, each drawn front and back.
  coverService svc;
  for (std::string_view name : {"stamp", "magazine"}) {
    Response r = svc.post("/api/spreads/0/design", R"({"design": ")" + std::string(name) + R"("})");
    ASSERT_EQ(r.status, 200) << name << " " << r.body;
    EXPECT_EQ(svc.albumNow().spreads[0].layoutName, "cover: " + std::string(name));
  }
}

// With photos on the spread an empty name is an unknown design; without them the missing photo is
// named first. That differs from "ghost" in the test above, which is called unknown even on a
// spread without photos.
TEST(CoverRoutes, AnEmptyDesignName) {
  coverService svc;
  Response r = svc.post("/api/spreads/0/design", R"({"design": ""})");
  EXPECT_EQ(r.status, 400);
  EXPECT_EQ(errorOf(r), "unknown design \"\"");
  // handleSpreadDesign remembers the album before it tries the design, so the step is there even
  // when the design is refused.
  const size_t steps = svc.labels().size();
  EXPECT_GE(steps, 1u) << "a refused design still leaves its undo step";

  Service bare;
  album::Album a = albumOf({"cover", ""});
  for (album::Spread& s : a.spreads) s.boxes.clear();
  bare.open(a);
  Response none = bare.post("/api/spreads/0/design", R"({"design": ""})");
  EXPECT_EQ(none.status, 400);
  EXPECT_EQ(errorOf(none), "put a photo on this spread first");
  // This album has two spreads, so index 9 is answered with 404 instead of a design's own 400.
  EXPECT_EQ(bare.post("/api/spreads/9/design", R"({"design": "plain"})").status, 404);
}

TEST(CoverRoutes, ADrawableDesignAnswersTheAlbumView) {
  coverService svc;
  Response r = svc.post("/api/spreads/0/design", R"({"design": "plain", "fresh": true})");
  ASSERT_EQ(r.status, 200) << r.body;
  const album::Album a = svc.albumNow();
  EXPECT_EQ(a.spreads[0].layoutName, "cover: plain");
  // Fresh design words have to match their note in every box, which is the state designBox
  // imitates.
  for (const album::TextBox& t : a.spreads[0].texts) EXPECT_EQ(t.wrote, t.text);
  EXPECT_EQ(svc.labels().back(), "Plain on the cover");
}

TEST(CoverRoutes, ANewAlbumsCoverIsTheColourBand) {
  session sess;
  auto a = std::make_shared<album::Album>(albumOf({"", ""}));
  sess.design = a;
  // Both lists are made as long as the album's two spreads, since this session is built by hand
  // and not by opening an album.
  sess.options.resize(2);
  sess.optionShown.resize(2);
  // Called directly with an empty edit context, so the colour band has to be drawn without a
  // service, a library or a shoot behind it.
  addDesignedCover(sess, editContext{});
  EXPECT_EQ(sess.design->spreads[0].kind, "cover");
  EXPECT_EQ(sess.design->spreads[0].layoutName, "cover: band");
}

}  // namespace
}  // namespace studio
