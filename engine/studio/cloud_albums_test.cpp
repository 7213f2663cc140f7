/*
 * Drives the routes and functions for albums kept online against a fake online service held in the
 * test process. The fixture points one service at that fake and can place whole albums on it as if
 * another computer had put them there. A test then sends requests, waits for the syncer, the scan
 * slot or the print job, and compares the library record, the shoot memory, the files on disk and
 * the requests the fake received. The waiting is essential, because several routes answer before
 * their background work has finished. A last test runs without any online address.
 */
#include "studio/cloud_albums.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <thread>

#include "atomicfile/atomicfile.h"
#include "cloudsync/space_testing.h"
#include "secrets/keychain.h"
#include "studio/photo_files.h"
#include "studio/shoot.h"
#include "studio/spread_pictures_testing.h"

namespace studio {
namespace {

namespace fs = std::filesystem;
using namespace albumtest;
using namespace std::chrono_literals;

// A signed-in service whose online space is the test service's; albums brought down land in
// <dir>/Albums (TESSAVINE_ALBUMS_FOLDER). Albums "of another computer" are made from real photos
// in <dir>/elsewhere/<name>, whose shoot memory, copies and files are put online.
struct CloudAlbums : ::testing::Test {
  accounts::testing::FakeService service;
  // Built from the service above, so it must stay declared after it.
  cloudsync::testing::cloudDesk desk{service};
  Service svc;
  // Reads svc.dir, so svc has to be declared, and therefore built, before it.
  std::string home = svc.dir.path() + "/Albums";
  // The variable's value from before the test. Empty means it was not set, which lets TearDown
  // tell restoring a value from removing the variable.
  std::optional<std::string> keptHome;

  void SetUp() override {
    // Put in place before the token is stored below, so the test run does not touch the user's own
    // keychain.
    secrets::useKeychain(std::make_shared<secrets::FakeKeychain>());
    if (const char* v = std::getenv("TESSAVINE_ALBUMS_FOLDER")) keptHome = v;
    ::setenv("TESSAVINE_ALBUMS_FOLDER", home.c_str(), 1);
    Studio& s = *svc.s;
    s.online = service.base();
    certpin::HTTPTransport trust = service.trust();
    auto pinned = [&] { return certpin::TransportWithPins("127.0.0.1", &trust, {service.pin()}); };
    s.ordinaryClient = online::Client{pinned()};
    s.uploadClient = online::Client{pinned(), online::kUploadLimit};
    s.storageClient = online::Client{pinned(), 0ms};
    // The routes treat an empty token as logged out, so the tests need one to reach the online
    // paths.
    ASSERT_TRUE(s.changeAppState([](appState& st) { st.token = "t-1"; }));
  }
  void TearDown() override {
    // Work still under way uses the folder variable and the keychain, so it has to end before
    // either is put back.
    svc.s->syncing.waitForBringing();
    if (keptHome) {
      ::setenv("TESSAVINE_ALBUMS_FOLDER", keptHome->c_str(), 1);
    } else {
      ::unsetenv("TESSAVINE_ALBUMS_FOLDER");
    }
    secrets::useKeychain(nullptr);
  }

  std::string elsewhere(const std::string& name) { return svc.dir.path() + "/elsewhere/" + name; }

  // The other computer's album online, with `photos` photos named IMG_<n>.JPG.
  projects::Project keptOnline(const std::string& name, int photos, core::Time at = core::Time::now()) {
    // The photos are written to disk and remembered the ordinary way first, and the resulting
    // files are then placed online. The local photos stay in the "elsewhere" folder, where tests
    // compare restored files with them.
    projects::Project p;
    p.id = projects::newID();
    p.name = name;
    p.folder = elsewhere(name);
    fs::create_directories(p.folder);
    std::vector<photo::Photo> shoot;
    const std::string prefix = "albums/" + p.id + "/";
    for (int i = 1; i <= photos; ++i) {
      const std::string n = "IMG_" + std::to_string(i) + ".JPG", path = p.folder + "/" + n;
      picturetest::writePhoto(path, i, 480, 320);
      // Photo ids count from 0 and file names from 1: IMG_1.JPG has id 0.
      photo::Photo ph = photoAt(i - 1, path);
      // These match the picture written above: 480 / 320 = 1.5.
      ph.Width = 480, ph.Height = 320, ph.Aspect = 1.5;
      shoot.push_back(ph);
      const std::string bytes = *atomicfile::ReadWhole(path);
      desk.hold(prefix + "photos/" + n, bytes, at);
      // The small copies are simply the original's bytes. Their names add .jpg to the full file
      // name, giving IMG_1.JPG.jpg.
      desk.hold(prefix + "copies/360/" + n + ".jpg", bytes, at);
      desk.hold(prefix + "copies/1600/" + n + ".jpg", bytes, at);
    }
    // Letting rememberShoot write the memory gives the online shoot.json the format that
    // readShootMemoryFile expects, with no second description of it here.
    rememberShoot(*svc.s, p.folder, *folderStamps(p.folder), shoot);
    desk.hold(prefix + "shoot.json", *atomicfile::ReadWhole(shootMemoryPath(*svc.s, p.folder)), at);
    // Removed so that this computer does not already know the shoot; a test that finds a memory
    // later knows it came from online or was written by the test itself.
    fs::remove(shootMemoryPath(*svc.s, p.folder));
    desk.hold(prefix + "album.json", core::json::dump(projects::toJSON(p)), at);
    desk.hold(prefix + "design.json", "{\"spreads\": []}", at);
    std::lock_guard lock(desk.mu);
    // Albums are added in the order of the calls, which the listing test relies on.
    desk.albums.push_back({{"id", p.id}, {"name", name}, {"photos", photos}, {"size", 1000}});
    return p;
  }
  core::json::Value cloudAlbums() { return bodyOf(svc.get("/api/cloud-albums")); }
  void waitForScan() {
    // Waits at most about ten seconds (2000 times 5 ms) and returns either way, so the checks that
    // follow are what reveal a job that did not end.
    for (int i = 0; i < 2000 && svc.s->scan.running(); ++i) std::this_thread::sleep_for(5ms);
  }
  // Joins the paths of all fetch requests into one list, so a test need not care how they were
  // split into requests.
  std::vector<std::string> fetched() {
    std::vector<std::string> out;
    for (const auto& b : desk.bodies("POST", "/v1/cloud/fetch")) {
      for (const auto& p : b["paths"]) out.push_back(p);
    }
    return out;
  }
};

TEST_F(CloudAlbums, WholeAlbumsMissingHereWaitAndOthersDoNot) {
  auto a = keptOnline("Ana & Leo", 1), b = keptOnline("Mia", 1), c = keptOnline("Noor", 1);
  auto half = keptOnline("Half", 1);
  // Without its shoot memory the album is not whole online, so it must not be offered.
  desk.files.erase("albums/" + half.id + "/shoot.json");
  auto deleted = keptOnline("Deleted", 1);
  deleted.deletedAt = core::Time::now();
  // The library still holds this record, marked as deleted, so the album does not count as missing
  // here.
  ASSERT_TRUE(svc.s->library->Add(deleted));

  core::json::Value v = cloudAlbums();
  EXPECT_EQ(v["reached"], true);
  // Five albums are online; the half one and the deleted one drop out, which leaves three.
  EXPECT_EQ(v["waiting"], 3);
  EXPECT_EQ(v["coming"], 0);
  std::vector<std::string> listed;
  for (const auto& al : v["albums"]) listed.push_back(al["id"]);
  EXPECT_EQ(listed, (std::vector<std::string>{a.id, b.id, c.id}));  // in the service's order
}

TEST_F(CloudAlbums, ARestoredAlbumOpensFromItsCopiesUntilItsPhotosAreBack) {
  auto a = keptOnline("Ana & Leo", 2);
  auto b = keptOnline("Mia", 1);
  auto c = keptOnline("Noor", 1);

  auto restored = svc.post("/api/cloud-albums/restore", "{\"ids\": [\"" + a.id + "\"]}");
  ASSERT_EQ(restored.status, 200) << restored.body;
  EXPECT_EQ(bodyOf(restored)["total"], 1);
  // The restore request answers with a count before the albums are down, so the record and files
  // are checked only after this.
  svc.s->syncing.waitForBringing();

  core::json::Value after = cloudAlbums();
  EXPECT_EQ(after["waiting"], 0);  // the other two are set aside until the next start
  EXPECT_EQ(after["coming"], 0);
  EXPECT_FALSE(svc.s->library->Get(b.id));
  EXPECT_FALSE(svc.s->library->Get(c.id));

  auto rec = svc.s->library->Get(a.id);
  ASSERT_TRUE(rec);
  EXPECT_TRUE(rec->photosOnline);
  EXPECT_EQ(rec->sync, "on");  // the sync mode is Off
  // The folder is the album's name followed by the first six characters of its id.
  EXPECT_EQ(rec->folder, home + "/Ana & Leo " + a.id.substr(0, 6));
  shootMemory m = readShootMemory(*svc.s, rec->folder);
  ASSERT_TRUE(m.ok);
  ASSERT_EQ(m.photos.size(), 2u);
  // The online memory named a path in the "elsewhere" folder; here it must point into the new one.
  EXPECT_EQ(m.photos[1].Path, rec->folder + "/IMG_2.JPG");
  const thumbCache cache{svc.s->cacheRoot};
  // Both small sizes must be in the cache, as the album is opened from them while the originals
  // are away.
  for (int size : {kTraySize, kSpreadSize}) {
    EXPECT_TRUE(isFile(cache.path(rec->folder, rec->folder + "/IMG_1.JPG", size))) << size;
  }

  // The originals are not in the folder yet, so being ready at once shows that the memory and
  // copies were enough.
  auto opened = svc.post("/api/projects/" + a.id + "/open");
  ASSERT_EQ(opened.status, 200) << opened.body;
  EXPECT_EQ(bodyOf(opened)["ready"], true);
  EXPECT_EQ(bodyOf(opened)["photosOnline"], true);

  // Putting the photos back by hand makes the next open find the shoot in the folder, which is
  // what clears the mark.
  for (const char* n : {"IMG_1.JPG", "IMG_2.JPG"}) {
    ASSERT_TRUE(atomicfile::Copy(a.folder + "/" + n, rec->folder + "/" + n, true));
  }
  ASSERT_EQ(svc.post("/api/projects/" + a.id + "/open").status, 200);
  waitForScan();
  EXPECT_FALSE(svc.s->library->Get(a.id)->photosOnline);
}

TEST_F(CloudAlbums, OpeningAnUnfinishedAlbumBringsItDownInTheScanSlot) {
  auto a = keptOnline("Ana & Leo", 2);
  projects::Project here = a;
  here.folder = home + "/Ana & Leo " + a.id.substr(0, 6);
  // Marked as online only, with an empty folder and no shoot memory: openFromCopies cannot open
  // this, so the album has to be brought down first.
  here.photosOnline = true;
  fs::create_directories(here.folder);
  ASSERT_TRUE(svc.s->library->Add(here));

  auto opened = svc.post("/api/projects/" + a.id + "/open");
  ASSERT_EQ(opened.status, 200) << opened.body;
  EXPECT_EQ(bodyOf(opened)["ready"], false);
  waitForScan();
  EXPECT_EQ(svc.s->scan.progress().json().value("error", ""), "");
  // The job fills the session from another thread, so it is read under the lock, after the wait.
  std::lock_guard lock(svc.s->mu);
  EXPECT_EQ(svc.s->sess.projectID, a.id);
  EXPECT_EQ(svc.s->sess.shoot.size(), 2u);
}

TEST_F(CloudAlbums, AnAlbumWhoseFolderIsGoneMovesOntoItsOnlineCopies) {
  auto a = keptOnline("Ana & Leo", 2);
  projects::Project here = a;
  // This folder is never created, so it stands for a disk that is no longer connected.
  here.folder = svc.dir.path() + "/unplugged";
  // Starts switched off so that the later check for "on" shows the move itself changed the switch.
  here.sync = "off";
  ASSERT_TRUE(svc.s->library->Add(here));
  // Gives this computer its own design, which the move must neither fetch again nor replace.
  ASSERT_TRUE(atomicfile::Write(svc.s->data + "/albums/" + a.id + ".json", "{\"spreads\": []}"));
  // Each photo is online as an original and two small copies; the answer 2 shows that only the
  // originals are counted.
  EXPECT_EQ(bodyOf(svc.get("/api/projects/" + a.id + "/photos-where"))["online"], 2);

  auto moved = svc.post("/api/projects/" + a.id + "/from-cloud");
  ASSERT_EQ(moved.status, 200) << moved.body;
  EXPECT_EQ(bodyOf(moved)["ready"], false);
  auto rec = svc.s->library->Get(a.id);
  EXPECT_EQ(rec->folder, home + "/Ana & Leo " + a.id.substr(0, 6));
  EXPECT_TRUE(rec->photosOnline);
  EXPECT_EQ(rec->sync, "on");
  waitForScan();
  EXPECT_EQ(svc.s->scan.progress().json().value("error", ""), "");
  for (const auto& path : fetched()) EXPECT_FALSE(path.ends_with("/design.json")) << path;  // this computer's stays
  std::lock_guard lock(svc.s->mu);
  EXPECT_EQ(svc.s->sess.projectID, a.id);
  EXPECT_EQ(svc.s->sess.shoot.size(), 2u);
  EXPECT_EQ(svc.s->sess.shoot[0].Path, rec->folder + "/IMG_1.JPG");
}

TEST_F(CloudAlbums, ADownloadedShootMustHoldPlainlyNamedPhotos) {
  struct Case {
    const char* name;
    std::string from, to;  // what the shoot memory's text has in place of what it should
  } cases[] = {
      {"no photos", "", ""},
      {"a path leading out", "/IMG_1.JPG\"", "/../IMG_1.JPG\""},
      {"a file name leading out", "\"IMG_1.JPG\":", "\"../x.jpg\":"},
      {"unreadable", "{", "["},
  };
  for (const auto& c : cases) {
    auto a = keptOnline(std::string("Album ") + c.name, 1);
    const std::string shoot = "albums/" + a.id + "/shoot.json";
    std::string text = desk.files.at(shoot).bytes;
    if (c.from.empty()) {
      text = "{\"version\": 11, \"files\": {}, \"shoot\": []}";
    } else {
      // Fails with the text shown when the piece to replace is not there; without this, replace
      // would throw on the position npos.
      ASSERT_NE(text.find(c.from), std::string::npos) << c.name << ": " << text;
      text.replace(text.find(c.from), c.from.size(), c.to);
    }
    desk.hold(shoot, text);
    // All cases use the same folder, so a memory wrongly kept by one would also show up in the
    // next.
    const std::string folder = home + "/x";
    fs::create_directories(folder);
    const std::string downloaded = svc.dir.path() + "/downloaded.json";
    ASSERT_TRUE(atomicfile::Write(downloaded, desk.files.at(shoot).bytes));
    auto st = shootFromCloud(*svc.s, folder, downloaded);
    ASSERT_FALSE(st) << c.name;
    EXPECT_EQ(st.error().message(), "This album's photo details couldn't be downloaded. Try again.") << c.name;
    EXPECT_FALSE(readShootMemory(*svc.s, folder).ok) << c.name;
  }
}

TEST_F(CloudAlbums, AnAlbumKeptOnlyOnlineMustStaySynced) {
  auto a = keptOnline("Ana & Leo", 1);
  projects::Project here = a;
  here.photosOnline = true;
  ASSERT_TRUE(svc.s->library->Add(here));
  auto off = svc.post("/api/projects/" + a.id + "/sync", "{\"on\": false}");
  EXPECT_EQ(off.status, 409);
  EXPECT_EQ(errorOf(off), "Albums stored only online must stay synced.");
  // Still empty as created: the refusal came before the record was updated.
  EXPECT_EQ(svc.s->library->Get(a.id)->sync, "");

  // The same request must succeed once the photos are no longer only online, which ties the
  // refusal to that mark.
  ASSERT_TRUE(svc.s->library->Update(a.id, [](projects::Project& p) { p.photosOnline = false; }));
  auto offNow = svc.post("/api/projects/" + a.id + "/sync", "{\"on\": false}");
  ASSERT_EQ(offNow.status, 200) << offNow.body;
  EXPECT_EQ(svc.s->library->Get(a.id)->sync, "off");
  // The online files are forgotten in the background, so the request is counted only after the
  // syncer is done.
  svc.s->syncing.waitForBringing();
  EXPECT_EQ(desk.bodies("POST", "/v1/cloud/forget").size(), 1u);
  EXPECT_EQ(svc.post("/api/projects/0123456789abcdef/sync", "{\"on\": true}").status, 404);
}

TEST_F(CloudAlbums, MissingPhotosAreCountedOnceByNameAndOnlyWhenOnline) {
  auto a = keptOnline("Ana & Leo", 2);
  const std::string folder = svc.dir.path() + "/here";
  fs::create_directories(folder);
  album::Album al = albumOf({""});
  al.photos.clear();
  // IMG_1.JPG is missing twice but is one file, IMG_9.JPG is missing but was never online, and
  // IMG_2.JPG is online but not missing. One name is left to restore.
  for (auto [id, name] : std::vector<std::pair<int, std::string>>{{0, "IMG_1.JPG"}, {1, "IMG_1.JPG"}, {2, "IMG_9.JPG"}, {3, "IMG_2.JPG"}}) {
    photo::Photo p = photoAt(id, folder + "/" + name);
    p.Missing = name != "IMG_2.JPG";
    al.photos.push_back(p);
  }
  svc.open(al, a.id);
  {
    std::lock_guard lock(svc.s->mu);
    // Restored files are written to the session's folder, so it must be this one, not the other
    // computer's.
    svc.s->sess.folder = folder;
  }
  EXPECT_EQ(bodyOf(svc.get("/api/album/missing-online"))["online"], 1);
  auto restored = svc.post("/api/album/restore-missing");
  ASSERT_EQ(restored.status, 200) << restored.body;
  EXPECT_EQ(bodyOf(restored)["restored"], 1);
  EXPECT_EQ(atomicfile::ReadWhole(folder + "/IMG_1.JPG"), atomicfile::ReadWhole(a.folder + "/IMG_1.JPG"));
  EXPECT_FALSE(fs::exists(folder + "/IMG_9.JPG"));
}

TEST_F(CloudAlbums, AnExportFetchesOnlyThePhotosNotOnDiskWithTheirRememberedTimes) {
  auto a = keptOnline("Ana & Leo", 2);
  projects::Project here = a;
  here.photosOnline = true;
  ASSERT_TRUE(svc.s->library->Add(here));
  // The fixture removed this memory, so the file times are remembered again; fetchOriginals takes
  // the time for a fetched photo from here.
  rememberShoot(*svc.s, a.folder, *folderStamps(a.folder), {});
  const auto stamps = *folderStamps(a.folder);
  const std::vector<std::string> paths = {a.folder + "/IMG_1.JPG", a.folder + "/IMG_2.JPG"};

  // Both photos are still on disk, so the call succeeds without a single fetch.
  ASSERT_TRUE(fetchOriginals(*svc.s, paths, nullptr, here));
  EXPECT_TRUE(fetched().empty());

  fs::remove(paths[1]);
  ASSERT_TRUE(fetchOriginals(*svc.s, paths, nullptr, here));
  EXPECT_EQ(fetched(), std::vector<std::string>{"albums/" + a.id + "/photos/IMG_2.JPG"});
  auto now = folderStamps(a.folder);
  ASSERT_TRUE(now);
  // The fetched photo must carry its remembered time, or the folder would no longer match the
  // stamps taken before the removal.
  EXPECT_TRUE(sameStamps(*now, stamps));
}

TEST_F(CloudAlbums, PrintFilesOfAnAlbumKeptOnlineFetchTheirPhotosFirst) {
  auto a = keptOnline("Ana & Leo", 3);
  const std::string here = home + "/Ana & Leo";
  fs::create_directories(here);
  projects::Project rec = a;
  rec.folder = here;
  rec.photosOnline = true;
  ASSERT_TRUE(svc.s->library->Add(rec));
  album::Album al = albumOf({"cover", "", ""});
  // Points the album at photos that do not exist yet in its folder, with names counted from 1 to
  // match those online.
  for (size_t i = 0; i < al.photos.size(); ++i) al.photos[i].Path = here + "/IMG_" + std::to_string(i + 1) + ".JPG";
  svc.open(al, a.id);
  {
    std::lock_guard lock(svc.s->mu);
    svc.s->sess.folder = here;
  }
  auto started = svc.post("/api/print-files", "{}");
  ASSERT_EQ(started.status, 200) << started.body;
  // Printing includes fetching and drawing, so this waits longer than for a scan: up to about a
  // minute (6000 times 10 ms).
  for (int i = 0; i < 6000 && svc.s->printing.running(); ++i) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(svc.s->printing.progress().error, "");
  for (int i = 1; i <= 3; ++i) {
    const std::string name = "IMG_" + std::to_string(i) + ".JPG";
    // The folder started empty, so files equal to the originals byte for byte can only have been
    // fetched.
    EXPECT_EQ(atomicfile::ReadWhole(here + "/" + name), atomicfile::ReadWhole(a.folder + "/" + name)) << name;
  }
}

// Without an online address nothing is listed or fetched, and every route says so its own way.
TEST(CloudAlbumsOffline, EveryRouteAnswersForNoOnlineService) {
  secrets::useKeychain(std::make_shared<secrets::FakeKeychain>());
  Service svc;
  // With a token set, the refusals below come from the lack of an online address and not from
  // being logged out.
  ASSERT_TRUE(svc.s->changeAppState([](appState& st) { st.token = "t-1"; }));
  auto [rec, made] = svc.s->library->Create("Ana & Leo", "", svc.dir.path(), "12x12");
  ASSERT_TRUE(made);

  core::json::Value list = bodyOf(svc.get("/api/cloud-albums"));
  EXPECT_EQ(list["reached"], false);
  EXPECT_EQ(list["waiting"], 0);
  EXPECT_EQ(list["coming"], 0);
  EXPECT_EQ(list["total"], 0);
  struct Case {
    const char* method;
    std::string path;
    int status;
    std::string error;
  } cases[] = {
      {"POST", "/api/cloud-albums/restore", 502, "Your online albums could not be reached."},
      {"POST", "/api/album/restore-missing", 404, "These photos aren't stored online."},
      {"POST", "/api/projects/" + rec.id + "/from-cloud", 404, "This album isn't in your library, or you've been logged out."},
  };
  // The requests carry no body, and the restore route still answers 502, because it tries to reach
  // the online space before it reads one.
  for (const auto& c : cases) {
    auto r = svc.call(c.method, c.path);
    EXPECT_EQ(r.status, c.status) << c.path;
    EXPECT_EQ(errorOf(r), c.error) << c.path;
  }
  // Counting missing photos is not an error when offline: the route answers with zero.
  EXPECT_EQ(bodyOf(svc.get("/api/album/missing-online"))["online"], 0);
  // The switch is a setting in the library, so it can be saved with nothing online to reach.
  ASSERT_EQ(svc.post("/api/projects/" + rec.id + "/sync", "{\"on\": true}").status, 200);
  EXPECT_EQ(svc.s->library->Get(rec.id)->sync, "on");
  secrets::useKeychain(nullptr);
}

}  // namespace
}  // namespace studio
