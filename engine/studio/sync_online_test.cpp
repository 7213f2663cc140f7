/*
 * Checks the online keeping of albums from the HTTP routes down to the files a fake online service
 * receives. The fixture makes a signed-in service with one album over a remembered shoot. Its
 * tests choose a mode or switch the album on, then run a pass on their own thread or start the
 * loop, and read the outcome from the status route, the shelf and the desk. The keychain is
 * replaced for the whole process, so it is set before a service is made or used and reset at the
 * end.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "atomicfile/atomicfile.h"
#include "cloudsync/space_testing.h"
#include "secrets/keychain.h"
#include "studio/shoot.h"
#include "studio/spread_pictures_testing.h"

namespace studio {
namespace {

namespace fs = std::filesystem;
using namespace albumtest;
using namespace std::chrono_literals;

// A signed-in service whose online space is played by the test service, with one library album
// over a folder of two real photos that the service remembers.
struct SyncOnline : ::testing::Test {
  // Members are destroyed in reverse order, so svc and a loop it runs end while the desk and the
  // fake service still stand.
  accounts::testing::FakeService service;
  cloudsync::testing::cloudDesk desk{service};
  Service svc;
  std::string folder = svc.dir.path() + "/Ana & Leo";
  std::string id;

  void SetUp() override {
    secrets::useKeychain(std::make_shared<secrets::FakeKeychain>());
    Studio& s = *svc.s;
    // Setting the address directly bypasses UseOnlineAccounts, which would start the sync loop;
    // each test decides when a pass runs.
    s.online = service.base();
    certpin::HTTPTransport trust = service.trust();
    auto pinned = [&] { return certpin::TransportWithPins("127.0.0.1", &trust, {service.pin()}); };
    s.ordinaryClient = online::Client{pinned()};
    s.uploadClient = online::Client{pinned(), online::kUploadLimit};
    // Zero means no overall limit, so the stall limit is what ends a transfer that stops moving.
    s.storageClient = online::Client{pinned(), 0ms};
    s.storageClient.stall = online::kStorageStall;
    // The syncer reads the token from app.json through its ties, and saving it also opens the
    // sign-in gate for the routes.
    ASSERT_TRUE(s.changeAppState([](appState& st) { st.token = "t-1"; }));

    fs::create_directories(folder);
    std::vector<photo::Photo> photos;
    for (int i : {7, 8}) {
      const std::string path = folder + "/IMG_" + std::to_string(i) + ".JPG";
      picturetest::writePhoto(path, i, 480, 320);
      photo::Photo p = photoAt(i, path);
      p.Width = 480, p.Height = 320, p.Aspect = 1.5;
      photos.push_back(p);
    }
    // Taken after both photos are written, so the remembered shoot matches the folder as it
    // stands.
    auto stamps = folderStamps(folder);
    ASSERT_TRUE(stamps);
    rememberShoot(s, folder, *stamps, photos);
    auto [rec, made] = s.library->Create("Ana & Leo", "", folder, "12x12");
    ASSERT_TRUE(made);
    id = rec.id;
    ASSERT_TRUE(atomicfile::Write(s.data + "/albums/" + id + ".json", "{\"spreads\": []}"));
  }
  void TearDown() override { secrets::useKeychain(nullptr); }

  core::json::Value status() { return bodyOf(svc.get("/api/sync")); }
  core::json::Value shelfAlbum() {
    for (const auto& a : bodyOf(svc.get("/api/projects"))) {
      if (a["id"] == id) return a;
    }
    return {};
  }
  // Polls for about 10 seconds (2000 × 5 ms). The count alone isn't enough, as a further pass may
  // still be running.
  bool passesReach(int64_t n) {
    for (int i = 0; i < 2000; ++i) {
      if (svc.s->syncing.passes() >= n && svc.s->syncing.now().state != "syncing") return true;
      std::this_thread::sleep_for(5ms);
    }
    return false;
  }
};

TEST_F(SyncOnline, AutomaticModeKeepsTheAlbumSafeOnline) {
  auto chosen = svc.post("/api/sync", R"({"mode":"auto"})");
  ASSERT_EQ(chosen.status, 200) << chosen.body;
  EXPECT_EQ(bodyOf(chosen)["state"], "waiting");
  EXPECT_EQ(bodyOf(chosen)["mode"], "auto");
  EXPECT_FALSE(shelfAlbum().contains("online"));  // no pass has planned anything yet

  ASSERT_TRUE(svc.s->syncing.syncRound());

  const std::string prefix = "albums/" + id + "/";
  std::vector<std::string> asked;
  for (const auto& body : desk.bodies("POST", "/v1/cloud/send")) {
    for (const auto& f : body["files"]) asked.push_back(f["path"]);
  }
  // The order matters: the small album files go first, then each photo's 360 and 1600 copies, then
  // the originals, 3 + 4 + 2 = 9 paths.
  EXPECT_EQ(asked, (std::vector<std::string>{
                       prefix + "album.json", prefix + "design.json", prefix + "shoot.json",
                       prefix + "copies/360/IMG_7.JPG.jpg", prefix + "copies/1600/IMG_7.JPG.jpg",
                       prefix + "copies/360/IMG_8.JPG.jpg", prefix + "copies/1600/IMG_8.JPG.jpg",
                       prefix + "photos/IMG_7.JPG", prefix + "photos/IMG_8.JPG"}));
  EXPECT_EQ(desk.files.at(prefix + "design.json").bytes, "{\"spreads\": []}");
  auto record = core::json::parse(desk.files.at(prefix + "album.json").bytes);
  ASSERT_TRUE(record);
  EXPECT_EQ((*record)["name"], "Ana & Leo");

  core::json::Value now = status();
  EXPECT_EQ(now["state"], "done");
  EXPECT_TRUE(now.contains("syncedAt"));
  EXPECT_EQ(now["done"], now["total"]);
  core::json::Value online = shelfAlbum()["online"];
  EXPECT_EQ(online["state"], "safe");
  // These count photos, not the nine files sent.
  EXPECT_EQ(online["photos"], 2);
  EXPECT_EQ(online["online"], 2);
}

TEST_F(SyncOnline, ModeOffWithOneAlbumSwitchedOnWaitsForItsFirstPass) {
  ASSERT_TRUE(svc.s->library->Update(id, [](projects::Project& p) { p.sync = "on"; }));
  core::json::Value now = status();
  EXPECT_EQ(now["mode"], "");
  EXPECT_EQ(now["state"], "waiting");
  EXPECT_EQ(now["own"], 1);

  ASSERT_TRUE(svc.s->library->Update(id, [](projects::Project& p) { p.sync = ""; }));
  // A state left by an earlier pass must not show once neither the mode nor an album asks for
  // syncing.
  svc.s->syncing.set([](cloudsync::syncStatus& s) { s.state = "done"; });
  EXPECT_EQ(status()["state"], "off");
  EXPECT_FALSE(status().contains("own"));
}

TEST_F(SyncOnline, SyncNowDuringAPassGivesExactlyOneMore) {
  ASSERT_EQ(svc.post("/api/sync", R"({"mode":"manual"})").status, 200);
  // The save of the mode left a wake in the slot; the loop starts with it spent.
  svc.s->syncing.waitForWake(0ms);
  // Keeps the first pass running while the three requests below arrive; after it ended, they could
  // start more than one pass.
  desk.answerDelay = 150ms;  // a pass that lasts a while
  svc.s->syncing.syncLoop();
  for (int i = 0; i < 400 && status()["state"] != "syncing"; ++i) std::this_thread::sleep_for(5ms);
  ASSERT_EQ(status()["state"], "syncing");
  // The three wakes share one slot, so the total is the running pass plus one, 2 and not 4.
  for (int i = 0; i < 3; ++i) {
    auto woken = svc.post("/api/sync/now");
    ASSERT_EQ(woken.status, 200);
    EXPECT_EQ(bodyOf(woken)["mode"], "manual");
  }
  ASSERT_TRUE(passesReach(2));
  EXPECT_EQ(status()["state"], "done");
  // Gives an unwanted third pass time to show itself.
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(svc.s->syncing.passes(), 2);  // manual: no timer, and the wakes were one

  svc.s->syncing.set([](cloudsync::syncStatus& s) { s.kept = {"Ana & Leo (other computer, 7 Mar)"}; });
  EXPECT_TRUE(status().contains("kept"));
  EXPECT_FALSE(bodyOf(svc.post("/api/sync/kept-seen")).contains("kept"));
}

TEST(SyncOffline, WithoutAnOnlineServiceTheModeIsKeptAndNothingRuns) {
  secrets::useKeychain(std::make_shared<secrets::FakeKeychain>());
  Service svc;
  ASSERT_TRUE(svc.s->changeAppState([](appState& st) { st.token = "t-1"; }));
  const std::string notYet = "Keeping albums online needs the Tessavine app from tessavine.com.";
  // The rows run in order on one service, so a refused mode must leave the one stored by the row
  // before: "Auto" is refused and "auto" stays.
  struct Case {
    std::string body;
    int status;
    std::string error;
    std::string stored;
  } cases[] = {
      {R"({"mode":"auto"})", 200, "", "auto"},
      {R"({"mode":"Auto"})", 400, "Choose Off, Automatic or Manual.", "auto"},
      {R"({"mode":"manual"})", 200, "", "manual"},
      {R"({"mode":"sometimes"})", 400, "Choose Off, Automatic or Manual.", "manual"},
      {R"({"mode":""})", 200, "", ""},
  };
  for (const auto& c : cases) {
    auto w = svc.post("/api/sync", c.body);
    EXPECT_EQ(w.status, c.status) << c.body;
    EXPECT_EQ(errorOf(w), c.error) << c.body;
    if (c.status == 200) {
      EXPECT_EQ(bodyOf(w)["state"], "notYet");
      EXPECT_EQ(bodyOf(w)["message"], notYet);
    }
    EXPECT_EQ(svc.s->loadAppState().sync, c.stored) << c.body;
  }
  // The last row switched the mode off, yet the missing service still decides the state.
  EXPECT_EQ(bodyOf(svc.get("/api/sync"))["state"], "notYet");
  (void)svc.s->library->Create("Ana & Leo", "", svc.dir.path(), "12x12");
  EXPECT_FALSE(bodyOf(svc.get("/api/projects"))[0].contains("online"));
  EXPECT_EQ(svc.post("/api/sync/now").status, 200);
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(svc.s->syncing.passes(), 0);
  secrets::useKeychain(nullptr);
}

}  // namespace
}  // namespace studio
