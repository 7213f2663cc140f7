/*
 * Exercises the album shelf through the same routes the page calls, and checks the library records
 * and saved files behind them. Most tests use one fixture with a service in a temporary folder; a
 * few call functions such as daysLeft and rememberMadeLooks directly. Albums are created in the
 * library or through a request, sometimes given a hand-written saved file, then opened, copied,
 * resized or deleted. Scans run in the background, so tests either wait for them or occupy the
 * scan slot to keep them from starting. The session is read under the service's lock.
 */
#include "studio/library.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

#include "album/json.h"
#include "atomicfile/atomicfile.h"
#include "covers/held.h"
#include "photo/scan_testing.h"
#include "studio/edit/album_facts.h"
#include "studio/open_album_testing.h"
#include "studio/plan_build.h"
#include "studio/plan_build_testing.h"
#include "studio/saving.h"
#include "studio/shoot.h"

namespace studio {
namespace {

namespace fs = std::filesystem;
namespace pt = photo::testing;
using namespace albumtest;
using core::json::Value;

// Each test gets its own service and folders, so records and files do not carry over from one test
// to the next.
struct Library : ::testing::Test {
  Service svc;
  std::string data = svc.dir.path() + "/data";

  // The files hold a single letter and are not real pictures. That is enough where photos are
  // counted by name, but a test whose scan has to read them must write true JPEG data.
  std::string folder(const std::string& name, int photos = 0) {
    std::string f = svc.dir.path() + "/" + name;
    fs::create_directories(f);
    for (int i = 0; i < photos; ++i) std::ofstream(f + "/IMG_" + std::to_string(i) + ".jpg") << "x";
    return f;
  }
  // Goes straight to the library, past the route, so no folder check, build plan or scan takes
  // place.
  projects::Project create(const std::string& name, const std::string& f) {
    auto [p, made] = svc.s->library->Create(name, "", f, "12x12");
    EXPECT_TRUE(made);
    return p;
  }
  void change(const std::string& id, const std::function<void(projects::Project&)>& edit) {
    ASSERT_TRUE(svc.s->library->Update(id, edit));
  }
  projects::Project record(const std::string& id) { return svc.s->library->Get(id).value(); }
  // Keeps the scan slot busy until the returned flag is set.
  std::shared_ptr<std::atomic<bool>> holdScan() {
    // Shared ownership lets the background job go on reading the flag however long the test's own
    // pointer lives. A test has to set it and then wait for the scan, or the job keeps looping.
    auto release = std::make_shared<std::atomic<bool>>(false);
    EXPECT_TRUE(svc.s->scan.start([release](const Report&) -> core::Result<std::string> {
      while (!release->load()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
      return std::string("held");
    }));
    return release;
  }
  // Polls for at most 3000 times 10 ms, about thirty seconds, and then fails the test instead of
  // hanging.
  void waitForScan() {
    for (int i = 0; i < 3000 && svc.s->scan.running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_FALSE(svc.s->scan.running());
  }
  std::vector<std::string> names(const Response& r) {
    std::vector<std::string> out;
    for (const auto& v : bodyOf(r)) out.push_back(v["name"].get<std::string>());
    return out;
  }
};

// The extra text goes in just before the closing brace and must begin with its own comma. Nothing
// is escaped, so names and folders must not contain quotes or backslashes.
std::string newBody(const std::string& name, const std::string& folder, const std::string& more = "") {
  return R"({"name":")" + name + R"(","folder":")" + folder + "\"" + more + "}";
}

// The first request is wrong in both ways and the folder error wins. The second has a real folder,
// so the name error from the library shows. Neither leaves a record behind.
TEST_F(Library, NewAlbumChecksTheFolderBeforeTheName) {
  Response missing = svc.post("/api/projects", newBody("  ", svc.dir.path() + "/nowhere"));
  EXPECT_EQ(missing.status, 400);
  EXPECT_EQ(errorOf(missing), "This photo folder can't be found.");
  Response unnamed = svc.post("/api/projects", newBody("  ", folder("shoot")));
  EXPECT_EQ(unnamed.status, 400);
  EXPECT_EQ(errorOf(unnamed), "Give the album a name.");
  EXPECT_TRUE(svc.s->library->All().empty());
}

TEST_F(Library, NewAlbumKeepsOnlyTheWishesItMayStore) {
  struct Case {
    std::string more;
    std::function<void(const projects::Project&)> check;
  };
  // Each case adds text to the request and checks the stored record. Keys are matched without
  // regard to case, so "KIND" is read, but values are not, so "Wedding" is dropped. Refused values
  // leave the defaults and do not fail the request.
  const std::vector<Case> cases = {
      {R"(,"sizeName":"13x99x")", [](const projects::Project& p) { EXPECT_EQ(p.sizeName, "12x12"); }},
      {R"(,"sizeName":"8x10")", [](const projects::Project& p) { EXPECT_EQ(p.sizeName, "8x10"); }},
      {R"(,"kind":"Wedding")", [](const projects::Project& p) { EXPECT_EQ(p.kind, ""); }},
      {R"(,"KIND":"wedding")", [](const projects::Project& p) { EXPECT_EQ(p.kind, "wedding"); }},
      {R"(,"use":200,"choosing":"balanced")",
       [](const projects::Project& p) {
         EXPECT_EQ(p.use, 0);
         EXPECT_EQ(p.choosing, "");
       }},
      {R"(,"use":199,"choosing":"balanced")",
       [](const projects::Project& p) {
         EXPECT_EQ(p.use, 199);
         EXPECT_EQ(p.choosing, "balanced");
       }},
      {R"(,"use":0,"choosing":"balanced")", [](const projects::Project& p) { EXPECT_EQ(p.choosing, ""); }},
      {R"(,"perSpread":{"min":3,"max":2})",
       [](const projects::Project& p) { EXPECT_EQ(p.perSpread, (std::array<int, 2>{0, 0})); }},
      {R"(,"perSpread":{"min":2,"max":2})",
       [](const projects::Project& p) { EXPECT_EQ(p.perSpread, (std::array<int, 2>{2, 2})); }},
      {R"(,"borders":"edge","frames":"even","story":"time")",
       [](const projects::Project& p) {
         EXPECT_EQ(p.borders, "edge");
         EXPECT_EQ(p.frames, "even");
         EXPECT_EQ(p.story, "time");
       }},
      {R"(,"borders":"all","frames":"odd","story":"people")",
       [](const projects::Project& p) {
         EXPECT_EQ(p.borders, "");
         EXPECT_EQ(p.frames, "");
         EXPECT_EQ(p.story, "");
       }},
  };
  // Exactly 200 files put the limit on its edge: 200 asks for the whole folder and is not stored,
  // while 199 leaves one out and is.
  const std::string f = folder("two-hundred", 200);
  // The slot is busy, so each new album stays in the library without a scan of the fake photos.
  auto release = holdScan();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.more);
    Response r = svc.post("/api/projects", newBody("Album", f, c.more));
    // The record is created before the opening is refused, so a 409 still leaves an album to
    // inspect.
    EXPECT_EQ(r.status, 409);
    EXPECT_EQ(errorOf(r), "Photos are still loading.");
    auto all = svc.s->library->All();
    ASSERT_FALSE(all.empty());
    c.check(all.front());
    // Removing the album after each case keeps the front of the list the album that the next case
    // makes.
    ASSERT_TRUE(svc.s->library->Remove(all.front().id));
  }
  release->store(true);
  waitForScan();
}

TEST_F(Library, NewAlbumOpensAfterItsScanAndNotesItsProgress) {
  const std::string f = folder("shoot");
  // Real pictures this time, because the scan has to read them before the first build can lay them
  // out.
  for (int i = 0; i < 24; ++i) pt::write_file(f + "/p" + std::to_string(i) + ".jpg", pt::jpeg_bytes(pt::busy(480, 320)));
  Response r = svc.post("/api/projects", newBody("Ana & Leo", f, R"(,"spreads":4,"corner":0.2)"));
  ASSERT_EQ(r.status, 200) << r.body;
  Value opened = bodyOf(r);
  // Not ready means the scan has been started and the album will appear once it finishes.
  EXPECT_EQ(opened["ready"], false);
  EXPECT_EQ(opened["name"], "Ana & Leo");
  EXPECT_EQ(opened["photosThere"], true);
  waitForScan();
  {
    std::lock_guard lock(svc.s->mu);
    ASSERT_TRUE(svc.s->sess.design) << "the first build did not run";
    EXPECT_EQ(svc.s->sess.projectID, opened["id"].get<std::string>());
  }
  // Saving is what carries the spread count, photo count and cover into the library record that
  // the list below is read from.
  ASSERT_TRUE(svc.s->autosaveNow());
  Value list = bodyOf(svc.get("/api/projects"));
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]["spreads"], 4);
  EXPECT_GT(list[0]["photos"].get<int64_t>(), 0);
  EXPECT_EQ(list[0]["hasCover"], true);
  EXPECT_EQ(list[0]["status"], "designing");
  // Opened again, it opens at once from its remembered shoot and carries on with the saved album.
  EXPECT_EQ(svc.post("/api/close").status, 204);
  Response again = svc.post("/api/projects/" + opened["id"].get<std::string>() + "/open");
  ASSERT_EQ(again.status, 200) << again.body;
  waitForScan();
  std::lock_guard lock(svc.s->mu);
  ASSERT_TRUE(svc.s->sess.design);
  // Nothing unsaved shows that the saved album was taken up as it was, not built afresh.
  EXPECT_FALSE(svc.s->sess.unsaved());
}

TEST_F(Library, OpeningRefusesMovedDeletedUnknownAndMalformedAlbums) {
  const std::string f = folder("moved");
  projects::Project p = create("Moved", f);
  fs::remove_all(f);
  Response moved = svc.post("/api/projects/" + p.id + "/open");
  EXPECT_EQ(moved.status, 404);
  EXPECT_EQ(errorOf(moved), "The photo folder for this album has moved or been deleted: " + f);
  // The folder check comes before the opening time is written, so a failed opening does not make
  // the album look recently used.
  EXPECT_TRUE(record(p.id).openedAt == p.openedAt);

  // The folder is still missing here, so the 409 also shows that the deleted state is checked
  // first.
  change(p.id, [](projects::Project& r) { r.deletedAt = core::Time::now(); });
  Response deleted = svc.post("/api/projects/" + p.id + "/open");
  EXPECT_EQ(deleted.status, 409);
  EXPECT_EQ(errorOf(deleted), "This album is in Recently deleted. Restore it first.");

  Response unknown = svc.post("/api/projects/0123456789abcdef/open");
  EXPECT_EQ(unknown.status, 404);
  EXPECT_EQ(errorOf(unknown), "That album isn't in your library any more.");

  // A path that climbs out of the folder, capitals instead of lowercase, and one digit too few.
  // Each has to be turned away before the id is used, whichever route it comes through.
  for (std::string bad : {"..%2F..%2Fx", "0123456789ABCDEF", "0123456789abcde"}) {
    for (std::string route : {"/open", "/cover", "/first-page", "/client-link", "/duplicate", "/delete"}) {
      // Routes are registered by method as well as path, so the wrong method would test the router
      // and not the id check.
      const bool get = route == "/cover" || route == "/first-page" || route == "/client-link";
      Response r = svc.call(get ? "GET" : "POST", "/api/projects/" + bad + route);
      EXPECT_EQ(r.status, 404) << bad << route;
      EXPECT_EQ(r.body, "404 page not found\n") << bad << route;
    }
  }
}

// The opening time is written before the scan is asked for, so an album counts as opened even when
// the busy slot makes the request fail.
TEST_F(Library, OpeningMarksTheAlbumEvenWhenPhotosAreStillLoading) {
  projects::Project p = create("Second", folder("second"));
  auto release = holdScan();
  Response r = svc.post("/api/projects/" + p.id + "/open");
  EXPECT_EQ(r.status, 409);
  EXPECT_EQ(errorOf(r), "Photos are still loading.");
  EXPECT_TRUE(record(p.id).openedAt.after(p.openedAt));
  release->store(true);
  waitForScan();
}

TEST_F(Library, RenameAndDuplicate) {
  const std::string f = folder("shoot");
  projects::Project p = create("Ana", f);
  // Sets both fields that a duplicate takes over and one, borders, that it does not.
  change(p.id, [](projects::Project& r) {
    r.kind = "wedding";
    r.spreads = 20;
    r.photos = 90;
    r.coverPath = "/x/a.jpg";
    r.coverId = 3;
    r.borders = "edge";
  });
  EXPECT_EQ(svc.post("/api/projects/" + p.id + "/rename", R"({"name":"   "})").status, 400);
  Response unknown = svc.post("/api/projects/0123456789abcdef/rename", R"({"name":"B"})");
  // Renaming an unknown album changes nothing and still answers with the current list.
  EXPECT_EQ(unknown.status, 200);
  EXPECT_EQ(names(unknown), std::vector<std::string>{"Ana"});
  Response renamed = svc.post("/api/projects/" + p.id + "/rename", R"({"Name":" Ana & Leo ","client":" Ana "})");
  EXPECT_EQ(names(renamed), std::vector<std::string>{"Ana & Leo"});
  EXPECT_EQ(record(p.id).client, "Ana");

  // Far from a complete album on purpose: the duplicate has to match byte for byte, which holds
  // only if the file is copied without being read and written anew.
  const std::string saved = R"({"spec":{"pageWidth":12}})";
  ASSERT_TRUE(atomicfile::Write(autosavePath(data, p.id), saved, 0600, 0700));
  Response once = svc.post("/api/projects/" + p.id + "/duplicate");
  ASSERT_EQ(once.status, 200) << once.body;
  Value list = bodyOf(once);
  ASSERT_EQ(list.size(), 2u);
  // The newest album comes first in the list, so the copy stands at index 0.
  EXPECT_EQ(list[0]["name"], "Ana & Leo (copy)");
  const std::string copyID = list[0]["id"];
  projects::Project copy = record(copyID);
  EXPECT_EQ(copy.kind, "wedding");
  EXPECT_EQ(copy.spreads, 20);
  EXPECT_EQ(copy.photos, 90);
  EXPECT_EQ(copy.coverPath, "/x/a.jpg");
  EXPECT_EQ(copy.coverId, 3);
  EXPECT_EQ(copy.borders, "");
  EXPECT_EQ(readWhole(autosavePath(data, copyID)), saved);
  struct stat st {};
  ASSERT_EQ(::stat(autosavePath(data, copyID).c_str(), &st), 0);
  // The source was written with 0600, so this shows that the copy's mode is set by copyAlbumFile
  // and not inherited.
  EXPECT_EQ(st.st_mode & 0777, 0644u);

  Response twice = svc.post("/api/projects/" + copyID + "/duplicate");
  EXPECT_EQ(bodyOf(twice)[0]["name"], "Ana & Leo (copy) (copy)");
  EXPECT_EQ(errorOf(svc.post("/api/projects/0123456789abcdef/duplicate")), "That album isn't in your library any more.");
}

TEST_F(Library, CoverAndCloseAndClientLink) {
  const std::string f = folder("shoot");
  projects::Project p = create("Ana", f);
  EXPECT_EQ(svc.get("/api/projects/" + p.id + "/cover").status, 404);
  change(p.id, [&](projects::Project& r) { r.coverPath = f + "/a.jpg"; });
  // Put exactly where the handler looks for the tray copy. This album has no saved file to draw a
  // shelf picture from, so the request falls back to this thumbnail.
  const std::string thumb = thumbCache{svc.s->cacheRoot}.path(f, f + "/a.jpg", kTraySize);
  pt::write_file(thumb, pt::jpeg_bytes(pt::busy(36, 24)));
  Response cover = svc.get("/api/projects/" + p.id + "/cover?look=x");
  EXPECT_EQ(cover.status, 200);
  EXPECT_EQ(cover.headers.get("Cache-Control"), "no-cache");

  Response link = svc.get("/api/projects/" + p.id + "/client-link");
  ASSERT_EQ(link.status, 200);
  // An album that was never sent to a client still answers, with an empty link and version 0.
  EXPECT_EQ(bodyOf(link), (Value{{"clientLink", ""}, {"albumName", "Ana"}, {"version", 0}}));
  EXPECT_EQ(svc.get("/api/projects/0123456789abcdef/client-link").status, 404);

  Response closed = svc.post("/api/close");
  EXPECT_EQ(closed.status, 204);
  EXPECT_EQ(closed.body, "");
}

TEST_F(Library, CarryingOnInstallsTheSavedAlbumWithoutHistory) {
  const std::string f = folder("shoot");
  projects::Project p = create("Ana", f);
  album::Album a = albumOf({"cover", "", "", ""});
  a.spreads[1].layoutName = "Polaroids";
  ASSERT_TRUE(writeAlbum(autosavePath(data, p.id), a));
  std::vector<photo::Photo> shoot;
  for (int i = 0; i < 4; ++i) shoot.push_back(photoAt(i, "/shoot/IMG_" + std::to_string(i) + ".jpg"));
  // Plans twelve spreads while the saved album has four, so the count after opening shows which of
  // the two was used.
  planFirstBuild(*svc.s, p.id, 12, std::nullopt, {}, std::nullopt, std::nullopt);
  studio::openShoot(*svc.s, f, p.id, shoot);
  album::Album now = svc.albumNow();
  EXPECT_EQ(now.spreads.size(), 4u) << "the first build replaced the saved album";
  // The saved file had no remembered look for this spread; carrying on filled it in.
  EXPECT_TRUE(now.spreads[1].made.has_value());
  // Filling in those looks must not show up as something the user could undo.
  EXPECT_EQ(bodyOf(svc.get("/api/album"))["canUndo"], false);
  // Nothing is left to save, so the shelf learns the album's progress as it is carried on.
  auto record = svc.s->library->Get(p.id);
  ASSERT_TRUE(record);
  // Four spreads in all, but the cover is not counted.
  EXPECT_EQ(record->spreads, 3);
  EXPECT_EQ(record->sizeName, a.spec.SizeName());
  std::lock_guard lock(svc.s->mu);
  EXPECT_FALSE(svc.s->sess.unsaved());
}

TEST_F(Library, NewAlbumAdoptsTheFoldersEarlierAutosave) {
  const std::string f = folder("worked-on");
  const std::string earlier = R"({"spreads":[]})";
  // Earlier work was stored under a hash of the folder, where an album's own file is stored under
  // its id.
  ASSERT_TRUE(atomicfile::Write(autosavePath(data, shortHash(f)), earlier, 0600, 0700));
  projects::Project p = create("Ana", f);
  svc.s->progress.adoptOldAutosave(p);
  EXPECT_EQ(readWhole(autosavePath(data, p.id)), earlier);
  projects::Project q = create("Leo", folder("fresh"));
  svc.s->progress.adoptOldAutosave(q);
  // A folder without earlier work gets no file, so its album is still free to have a first build.
  EXPECT_FALSE(fs::exists(autosavePath(data, q.id)));
}

// The four spreads stand for four situations: a named layout with nothing remembered, one that
// already has a remembered look, a spread with a design, and one laid out by hand.
TEST(MadeLooks, FillsOnlyWhatOlderVersionsLeftOut) {
  album::Album a = albumOf({"", "", "", ""});
  a.spreads[0].layoutName = "Polaroids";
  a.spreads[0].rightPaper = "#eeeeee";
  a.spreads[1].layoutName = "polaroids";
  a.spreads[1].made = album::Look{};
  a.spreads[1].made->background = "#111111";
  a.spreads[2].design = "band";
  a.spreads[3].layoutName = "Custom";
  auto frame = [](double border, std::string colour, double corner) {
    album::BoxFrame fr;
    fr.border = border;
    fr.borderColour = std::move(colour);
    fr.corner = corner;
    return fr;
  };
  a.spreads[0].boxes[0].frame = frame(0.15, "#ffffff", 0);
  a.spreads[1].boxes[0].frame = frame(0.15, "#FFFFFF", 0.02);
  a.spreads[2].boxes[0].rotate = 3;
  a.spreads[2].boxes.push_back(boxOf(9, 6));
  a.spreads[3].boxes[0].frame = frame(0.08, "#FFFFFF", 0);
  a.spreads[3].boxes.push_back(boxOf(8, 6));
  a.spreads[3].boxes[1].frame = frame(0.1, "#FFFFFF", 0);
  a.spreads[3].boxes[1].rotate = 2;
  album::Album before = a;
  rememberMadeLooks(a);

  ASSERT_TRUE(a.spreads[0].made);
  EXPECT_EQ(a.spreads[0].made->rightPaper, "#eeeeee");
  // A look that was already there is left exactly as it was, although the spread's current values
  // differ from it.
  EXPECT_EQ(a.spreads[1].made, before.spreads[1].made);
  ASSERT_TRUE(a.spreads[0].boxes[0].made);
  EXPECT_EQ(a.spreads[0].boxes[0].made->frame, before.spreads[0].boxes[0].frame);
  // A made spread keeps the look of a rounded frame, but not as the layout's own border.
  ASSERT_TRUE(a.spreads[1].boxes[0].made);
  EXPECT_EQ(a.spreads[1].boxes[0].made->frame, before.spreads[1].boxes[0].frame);
  ASSERT_TRUE(a.spreads[2].boxes[0].made);
  // The box has no frame and is only turned, so the turn by 3 is all there is to remember.
  EXPECT_EQ(*a.spreads[2].boxes[0].made, (album::BoxLook{"", std::nullopt, 0, 3}));
  // A plain box, with neither frame nor turn, gets no remembered look.
  EXPECT_FALSE(a.spreads[2].boxes[1].made);
  // Laid out by hand: only the layout's own border is remembered.
  ASSERT_TRUE(a.spreads[3].boxes[0].made);
  EXPECT_FALSE(a.spreads[3].boxes[1].made);
  EXPECT_FALSE(a.spreads[3].made);

  // Running it a second time must change nothing, since an album passes through it again whenever
  // it is opened.
  album::Album again = a;
  rememberMadeLooks(again);
  EXPECT_EQ(core::json::to_text(again.spreads[0]), core::json::to_text(a.spreads[0]));
  EXPECT_EQ(core::json::to_text(again.spreads[2]), core::json::to_text(a.spreads[2]));
}

TEST_F(Library, ProgressCountsPlainSpreadsAndPhotosOnce) {
  projects::Project p = create("Ana", folder("shoot"));
  // Twenty-three spreads in all: a cover, an opening, twenty plain ones and a closing. Just the
  // twenty plain ones count as spreads.
  std::vector<std::string> kinds = {"cover", "opening"};
  for (int i = 0; i < 20; ++i) kinds.push_back("");
  kinds.push_back("closing");
  album::Album a = albumOf(kinds);
  // Spreads 3 and 4 show photo 2 again, the second time through a copy record.
  a.photos.push_back(photoAt(100, "/shoot/IMG_2.jpg"));
  // The value 3 refers to photo 2: the field holds the original's id plus one.
  a.photos.back().CopyOf = 3;
  a.spreads[3].boxes[0].photoId = 2;
  a.spreads[4].boxes[0].photoId = 100;
  svc.open(a, p.id);
  {
    std::lock_guard lock(svc.s->mu);
    svc.s->progress.noteProgress();
  }
  projects::Project r = record(p.id);
  EXPECT_EQ(r.spreads, 20);
  // Twenty-three spreads show one photo each. Spreads 3 and 4 both show photo 2 again, which takes
  // two off and leaves 21.
  EXPECT_EQ(r.photos, 21);
  EXPECT_EQ(r.coverPath, "/shoot/IMG_0.jpg");
  EXPECT_EQ(r.coverId, 0);
  EXPECT_EQ(r.sizeName, a.spec.SizeName());
  EXPECT_TRUE(album::SpecFromSizeName(r.sizeName, 1));
}

TEST_F(Library, PrintFilesMadeHoldsWhileTheAlbumIsUnchanged) {
  projects::Project p = create("Ana", folder("shoot"));
  album::Album a = albumOf({"", ""});
  svc.open(a, p.id);
  auto save = [&] {
    std::lock_guard lock(svc.s->mu);
    svc.s->progress.noteProgress();
    return record(p.id).status;
  };
  // No printed mark is set yet, and without one to compare against the printed status stays.
  change(p.id, [](projects::Project& r) { r.status = projects::StatusPrinted; });
  EXPECT_EQ(save(), projects::StatusPrinted);
  // With the mark of the present album stored, saving compares the two. They agree until a layout
  // name changes below, and then the album goes back to designing.
  change(p.id, [&](projects::Project& r) { r.printedMark = albumFingerprint(a); });
  EXPECT_EQ(save(), projects::StatusPrinted);
  a.spreads[1].layoutName = "Two";
  svc.open(a, p.id);
  EXPECT_EQ(save(), projects::StatusDesigning);
  // Approval does not replace the printed status, because printing is the later step. A request
  // for changes does replace it, as the work has been taken up again.
  EXPECT_EQ(keptStatus(projects::StatusPrinted, libraryStatus("approved")), projects::StatusPrinted);
  EXPECT_EQ(keptStatus(projects::StatusPrinted, libraryStatus("changes asked")), projects::StatusChangesAsked);
  EXPECT_EQ(libraryStatus("waiting for the client"), projects::StatusWithClient);
}

TEST_F(Library, ClientAnswersMoveOnlyAlbumsThatAreNotOpen) {
  projects::Project open = create("Open", folder("a"));
  projects::Project other = create("Other", folder("b"));
  projects::Project printed = create("Printed", folder("c"));
  projects::Project unreadable = create("Unreadable", folder("d"));
  change(printed.id, [](projects::Project& r) { r.status = projects::StatusPrinted; });
  svc.open(albumOf({""}), open.id);
  proofShelf proofs;
  proofs.albumsByLink = [&] {
    return std::map<std::string, std::string>{
        {"l-open", open.id}, {"l-other", other.id}, {"l-printed", printed.id}, {"l-bad", unreadable.id}};
  };
  // The latest round is 3 for each album except the unreadable one, which has none.
  proofs.lastRound = [&](const std::string& id) -> std::optional<int64_t> {
    if (id == unreadable.id) return std::nullopt;
    return 3;
  };
  struct Case {
    clientNews answer;
    std::string id;
    std::string status;
    int64_t changed;
  };
  // The first five answers must change nothing: an old round, the open album, a proof without a
  // round, an unknown link, and approval of a printed album. The last two are for the current
  // round of closed albums and each move one. The cases share their records, so the order matters.
  const std::vector<Case> cases = {
      {{"l-other", "", 2, "changes asked"}, other.id, projects::StatusDesigning, 0},
      {{"l-open", "", 3, "approved"}, open.id, projects::StatusDesigning, 0},
      {{"l-bad", "", 3, "approved"}, unreadable.id, projects::StatusDesigning, 0},
      {{"l-gone", "", 3, "approved"}, other.id, projects::StatusDesigning, 0},
      {{"l-printed", "", 3, "approved"}, printed.id, projects::StatusPrinted, 0},
      {{"l-other", "", 3, "waiting for the client"}, other.id, projects::StatusWithClient, 1},
      {{"l-printed", "", 3, "changes asked"}, printed.id, projects::StatusChangesAsked, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer.id + " " + c.answer.status);
    EXPECT_EQ(noteClientAnswers(*svc.s, {c.answer}, proofs), c.changed);
    EXPECT_EQ(record(c.id).status, c.status);
  }
}

TEST_F(Library, DeletingRestoringAndDeletingForGood) {
  // Two albums share this folder, so that its preview copies can be seen to outlast the first and
  // go with the second.
  const std::string shared = folder("shared");
  projects::Project open = create("Open", shared);
  projects::Project other = create("Other", shared);
  projects::Project busy = create("Busy", folder("busy"));
  change(busy.id, [](projects::Project& r) {
    r.designJob = "j1";
    r.designStatus = "designing";
  });
  svc.open(albumOf({""}), open.id);
  Response refused = svc.post("/api/projects/" + open.id + "/delete");
  EXPECT_EQ(refused.status, 409);
  EXPECT_EQ(errorOf(refused), "Close this album before deleting it.");
  EXPECT_EQ(errorOf(svc.post("/api/projects/" + busy.id + "/delete")),
            "Our designers are working on this album. You can delete it once their design has come back to you.");
  change(busy.id, [](projects::Project& r) { r.designStatus = "review"; });
  EXPECT_EQ(errorOf(svc.post("/api/projects/" + busy.id + "/delete")),
            "Our designers have finished this album. Open their design first; then you can delete it.");
  // The job id is still set, so this shows that it is the state, not the job alone, that blocks
  // deletion.
  change(busy.id, [](projects::Project& r) { r.designStatus = "opened"; });
  EXPECT_EQ(svc.post("/api/projects/" + busy.id + "/delete").status, 200);

  ASSERT_EQ(svc.post("/api/close").status, 204);
  // Written after closing, so there are real files for the later steps to remove or keep.
  for (const auto& p : {open, other}) ASSERT_TRUE(atomicfile::Write(autosavePath(data, p.id), "{}", 0644, 0755));
  fs::create_directories(data + "/proofs/" + open.id);
  const std::string copies = svc.s->cacheRoot + "/" + shortHash(shared);
  fs::create_directories(copies);
  Response gone = svc.post("/api/projects/" + open.id + "/delete");
  EXPECT_EQ(names(gone), std::vector<std::string>{"Other"});
  Value deleted = bodyOf(svc.get("/api/projects/deleted"));
  ASSERT_EQ(deleted.size(), 2u);
  // Deleted after "Busy", so it heads the list.
  EXPECT_EQ(deleted[0]["name"], "Open");
  EXPECT_EQ(deleted[0]["daysLeft"], 30);

  // Delete-now leaves a live album alone; restore brings a deleted one back.
  svc.post("/api/projects/" + other.id + "/delete-now");
  EXPECT_TRUE(svc.s->library->Get(other.id));
  svc.post("/api/projects/" + busy.id + "/restore");
  // "Other" was live throughout and "Busy" has been restored, which makes two.
  EXPECT_EQ(names(svc.get("/api/projects")).size(), 2u);

  // Thirty days on, the open album goes with its files; the shared folder keeps its copies.
  clearOldDeleted(*svc.s, core::Time::now().add_ns(kDaysKept * 24 * 3600LL * 1'000'000'000LL));
  EXPECT_FALSE(svc.s->library->Get(open.id));
  EXPECT_FALSE(fs::exists(autosavePath(data, open.id)));
  EXPECT_FALSE(fs::exists(data + "/proofs/" + open.id));
  // "Other" still uses the folder, so its copies must outlive the first album.
  EXPECT_TRUE(fs::exists(copies));
  EXPECT_TRUE(fs::exists(shared));
  // The last album on the folder takes its copies with it.
  svc.post("/api/projects/" + other.id + "/delete");
  svc.post("/api/projects/" + other.id + "/delete-now");
  EXPECT_FALSE(svc.s->library->Get(other.id));
  EXPECT_FALSE(fs::exists(copies));
  // The photographer's own folder stays even when the last album on it is gone.
  EXPECT_TRUE(fs::exists(shared));
}

TEST(DaysLeft, CountsWholeDaysPlusOne) {
  const core::Time at = core::Time::from_civil(2026, 1, 1, 12, 0, 0, 0, 0);
  const int64_t hour = 3600LL * 1'000'000'000LL;
  const int64_t second = 1'000'000'000LL;
  // The exact results: just under 30 days left shows 30, and one hour left shows 1.
  EXPECT_EQ(daysLeft(at, at.add_ns(second)), 30);
  EXPECT_EQ(daysLeft(at, at.add_ns((29 * 24 + 23) * hour)), 1);
  // A day and a second after deletion just under 29 days remain, which cuts to 28 and becomes 29.
  EXPECT_EQ(daysLeft(at, at.add_ns(24 * hour + second)), 29);
  // Ten days overdue would come out negative without the lower bound of 1.
  EXPECT_EQ(daysLeft(at, at.add_ns(40 * 24 * hour)), 1);
}

// The cover has a photo on its right page but is skipped by kind, and the opening has one on the
// left page alone, so the third spread is the one chosen. Its first box lies on the left page and
// is dropped, which leaves two.
TEST_F(Library, FirstPageOfAHandWrittenAlbum) {
  projects::Project p = create("Ana", folder("shoot"));
  // 12-inch pages; the opening spread has a photo on the left page only.
  const std::string saved = R"({
    "spec": {"pageWidth": 12, "pageHeight": 8, "spreads": 3},
    "photos": [{"id": 7, "path": "/shoot/a.jpg"}],
    "spreads": [
      {"index": 0, "kind": "cover", "boxes": [{"photoId": 7, "area": {"x": 14, "y": 1, "width": 4, "height": 4}}]},
      {"index": 1, "kind": "opening", "boxes": [{"photoId": 7, "area": {"x": 1, "y": 1, "width": 4, "height": 4}}]},
      {"index": 2, "background": "#000000", "rightPaper": "#f0e0d0", "boxes": [
        {"photoId": 7, "area": {"x": 1, "y": 1, "width": 4, "height": 4}},
        {"photoId": 7, "area": {"x": 11, "y": 2, "width": 2, "height": 4}},
        {"photoId": 3, "area": {"x": 18, "y": 0, "width": 6, "height": 8}}]}
    ]})";
  ASSERT_TRUE(atomicfile::Write(autosavePath(data, p.id), saved, 0644, 0755));
  Response r = svc.get("/api/projects/" + p.id + "/first-page");
  ASSERT_EQ(r.status, 200) << r.body;
  Value v = bodyOf(r);
  EXPECT_DOUBLE_EQ(v["aspect"].get<double>(), 1.5);
  EXPECT_EQ(v["paper"], "#f0e0d0");
  ASSERT_EQ(v["boxes"].size(), 2u);
  // The box runs from 11 to 13, so its centre is exactly on the fold at 12. It counts as right and
  // starts one inch before the page: (11 - 12) / 12.
  EXPECT_DOUBLE_EQ(v["boxes"][0]["x"].get<double>(), -1.0 / 12);
  EXPECT_DOUBLE_EQ(v["boxes"][0]["y"].get<double>(), 0.25);
  EXPECT_DOUBLE_EQ(v["boxes"][0]["w"].get<double>(), 2.0 / 12);
  // (18 - 12) / 12 is 0.5, half way across the right page.
  EXPECT_DOUBLE_EQ(v["boxes"][1]["x"].get<double>(), 0.5);
  EXPECT_DOUBLE_EQ(v["boxes"][1]["h"].get<double>(), 1.0);

  // Box 0's thumbnail is served once it exists; box 1's photo is not in the album's list.
  const std::string base = "/api/projects/" + p.id + "/first-page/";
  EXPECT_EQ(svc.get(base + "0").status, 404);
  pt::write_file(thumbCache{svc.s->cacheRoot}.path(p.folder, "/shoot/a.jpg", kTraySize),
                 pt::jpeg_bytes(pt::busy(36, 24)));
  EXPECT_EQ(svc.get(base + "0").status, 200);
  // Box 1 names photo 3, which the album does not list; 2 is past the last box; the others are
  // negative or not a number. All get the same 404.
  for (std::string n : {"1", "2", "-1", "abc"}) EXPECT_EQ(svc.get(base + n).status, 404) << n;

  // Both spreads have photos on the right page, so it is their kind alone that leaves the album
  // without a first page.
  const std::string coverOnly = R"({"spec": {"pageWidth": 12, "pageHeight": 8}, "spreads": [
      {"index": 0, "kind": "cover", "boxes": [{"photoId": 7, "area": {"x": 14, "y": 1, "width": 4, "height": 4}}]},
      {"index": 1, "kind": "closing", "boxes": [{"photoId": 7, "area": {"x": 14, "y": 1, "width": 4, "height": 4}}]}]})";
  ASSERT_TRUE(atomicfile::Write(autosavePath(data, p.id), coverOnly, 0644, 0755));
  EXPECT_EQ(svc.get("/api/projects/" + p.id + "/first-page").status, 404);
}

// From 12 to 15 inches every length grows by 1.25: a box at 1, 1 with sides of 4 becomes 1.25,
// 1.25 with sides of 5, text of 20 becomes 25, and a margin of 0.5 becomes 0.625. Crops stay, as
// the shape of each box does not change.
TEST_F(Library, ResizedCopyOfTheSameShapeScalesEverything) {
  EXPECT_EQ(errorOf(svc.post("/api/album/resize-copy", R"({"sizeName":"15x15"})")), "Open an album first.");
  projects::Project p = create("Ana", folder("shoot"));
  album::Album a = albumOf({"cover", "", ""});
  album::TextBox text;
  text.area = {2, 2, 4, 1};
  text.size = 20;
  a.spreads[1].texts.push_back(text);
  album::Ornament orn;
  orn.area = {4, 4, 1, 1};
  a.spreads[2].ornaments.push_back(orn);
  a.spreads[2].spacing = album::Spacing{{0.5, 0.25}, {0.5, 0.25}};
  svc.open(a, p.id);
  EXPECT_EQ(svc.post("/api/album/resize-copy", R"({"sizeName":"nonsense"})").status, 400);
  Response r = svc.post("/api/album/resize-copy", R"({"sizeName":"15x15"})");
  ASSERT_EQ(r.status, 200) << r.body;
  Value v = bodyOf(r);
  // With an unchanged shape no spread has to be laid out again.
  EXPECT_EQ(v["relaid"], 0);
  EXPECT_EQ(v["projects"].size(), 2u);
  const std::string id = v["id"];
  auto saved = readWhole(autosavePath(data, id));
  ASSERT_TRUE(saved);
  album::Album copy = album::ReadAlbum(*saved).value();
  EXPECT_EQ(copy.spec.pageWidth, 15);
  EXPECT_EQ(copy.spreads[1].boxes[0].area, (album::Area{1.25, 1.25, 5, 5}));
  EXPECT_EQ(copy.spreads[1].boxes[0].crop, a.spreads[1].boxes[0].crop);
  EXPECT_EQ(copy.spreads[1].texts[0].size, 25);
  EXPECT_EQ(copy.spreads[2].ornaments[0].area.width, 1.25);
  EXPECT_EQ(copy.spreads[2].spacing->left.margin, 0.625);
  projects::Project made = record(id);
  EXPECT_EQ(made.name, "Ana (copy)");
  EXPECT_EQ(made.sizeName, "15x15");
  EXPECT_EQ(made.copyOf, p.id);
  // The cover is not counted as a spread, but its photo is counted, hence two spreads and three
  // photos.
  EXPECT_EQ(made.spreads, 2);
  EXPECT_EQ(made.photos, 3);
  // The open album is untouched.
  EXPECT_EQ(core::json::to_text(svc.albumNow()), core::json::to_text(a));
}

TEST_F(Library, ResizedCopyOfANewShapeLaysOutEverySpreadWithPhotosButTheCover) {
  projects::Project p = create("Ana", folder("shoot"));
  // Makes the open album a copy already, so the new one has to take over this origin and not the
  // open album's own id.
  change(p.id, [](projects::Project& r) { r.copyOf = "00000000000000aa"; });
  album::Album a = albumOf({"cover", "", "", ""});
  // A spread without photos has nothing to lay out, so it must not add to the count.
  a.spreads[3].boxes.clear();
  svc.open(a, p.id);
  Response r = svc.post("/api/album/resize-copy", R"({"sizeName":"12x8"})");
  ASSERT_EQ(r.status, 200) << r.body;
  Value v = bodyOf(r);
  // Spreads 1 and 2 are laid out anew. The cover is fitted separately and the empty spread is left
  // out.
  EXPECT_EQ(v["relaid"], 2);
  album::Album copy = album::ReadAlbum(*readWhole(autosavePath(data, v["id"]))).value();
  EXPECT_EQ(copy.spec.pageHeight, 8);
  // The cover's box keeps its place on the page, scaled, and is cut to its new shape.
  const album::Area& cover = copy.spreads[0].boxes[0].area;
  EXPECT_DOUBLE_EQ(cover.y, 1 * 8.0 / 12);
  EXPECT_DOUBLE_EQ(cover.height, 4 * 8.0 / 12);
  EXPECT_EQ(record(v["id"]).copyOf, "00000000000000aa");
}

// Card prints and their tape are drawn from their boxes; a copy at another size carries them with
// the boxes, whatever becomes of each spread.
TEST_F(Library, ResizedCopyMovesCardsAndTapeWithTheirPrints) {
  struct Case {
    std::string sizeName;
    std::optional<album::Area> card;  // spread 1's card where it is known to the inch
  };
  const Case cases[] = {
      {"15x15", album::Area{0.9, 0.9, 5.7, 9.2}},  // the same shape, 1.25 times larger
      {"12x8", std::nullopt},                      // a new shape: the cover fitted anew, the rest laid out
  };
  // Scaled positions are products of decimal fractions, so they are compared within a tiny margin
  // and not for exact equality.
  auto expectNear = [](const album::Area& got, const album::Area& want, const std::string& what) {
    EXPECT_NEAR(got.x, want.x, 1e-9) << what;
    EXPECT_NEAR(got.y, want.y, 1e-9) << what;
    EXPECT_NEAR(got.width, want.width, 1e-9) << what;
    EXPECT_NEAR(got.height, want.height, 1e-9) << what;
  };
  for (const Case& c : cases) {
    projects::Project p = create("Ana", folder("shoot-" + c.sizeName));
    album::Album a = albumOf({"cover", "", ""});
    // The cover and a plain spread both get a card, because a change of shape treats the two
    // differently.
    for (size_t i : {size_t{0}, size_t{1}}) {
      album::PhotoBox& print = a.spreads[i].boxes[0];
      print.area = {1, 1, 4, 6};
      print.card = true;
      print.holders = {{"tape", 0.5, false, 0, ""}};
      covers::holdOn(a.spreads[i]);
    }
    ASSERT_FALSE(a.spreads[1].blocks.empty());
    // The card extends 0.28 beyond the print at the left, right and top and 1.08 at the bottom: 4
    // + 0.56 = 4.56 wide and 6 + 1.36 = 7.36 high. Times 1.25 that gives the 5.7 by 9.2 expected
    // at 15x15.
    expectNear(a.spreads[1].blocks[0].area, {0.72, 0.72, 4.56, 7.36}, "the card before");
    svc.open(a, p.id);
    Response r = svc.post("/api/album/resize-copy", R"({"sizeName":")" + c.sizeName + "\"}");
    ASSERT_EQ(r.status, 200) << r.body;
    album::Album copy = album::ReadAlbum(*readWhole(autosavePath(data, bodyOf(r)["id"]))).value();
    for (size_t i = 0; i < copy.spreads.size(); ++i) {
      // Drawing the cards and tape again from the copied boxes must give the same spread. If they
      // had been left at the old size or place, the two texts would differ.
      album::Spread drawnAgain = copy.spreads[i];
      covers::holdOn(drawnAgain);
      EXPECT_EQ(core::json::to_text(drawnAgain), core::json::to_text(copy.spreads[i])) << c.sizeName << " spread " << i;
    }
    if (c.card) {
      ASSERT_FALSE(copy.spreads[1].blocks.empty()) << c.sizeName;
      expectNear(copy.spreads[1].blocks[0].area, *c.card, c.sizeName);
    }
  }
}

}  // namespace
}  // namespace studio
