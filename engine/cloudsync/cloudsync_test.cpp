#include "cloudsync/cloudsync.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "certpin/testcert.h"
#include "cloudsync/testing.h"

namespace cloudsync {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

void writeFile(const std::string& path, const std::string& bytes) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// A syncer over a library in memory, photo folders in a temporary folder and the online space
// of the test service. A folder's shoot memory is the file "shoot" beside its photos, listing
// the photos' names one a line; small copies are made into cache/<size>/.
struct World {
  accounts::testing::FakeService service;
  testing::cloudDesk desk{service};
  certpin::testing::TempDir dir;
  std::shared_ptr<projects::Store> lib = projects::Store::inMemory();
  std::mutex appMu;
  appView app{"t-1", ModeAuto};
  std::string base = service.base();
  std::chrono::milliseconds storageStall = online::kStorageStall;
  syncer sync;

  World() {
    certpin::HTTPTransport trust = service.trust();
    auto pinned = [this, trust] { return certpin::TransportWithPins("127.0.0.1", &trust, {service.pin()}); };
    sync.tie(Ties{
        .data = dir.path() + "/data",
        .siteHost = "tessavine.com",
        .library = [this] { return lib; },
        .online = [this, pinned] {
          online::Caller c;
          c.base = base;
          c.ordinary = online::Client{pinned()};
          c.upload = online::Client{pinned(), online::kUploadLimit};
          return c;
        },
        .storage = [this, pinned] {
          online::Client c{pinned(), 0ms};
          c.stall = storageStall;
          c.redirects = online::Redirects::httpsOnly;
          return c;
        },
        .app = [this] {
          std::lock_guard lock(appMu);
          return app;
        },
        .shootFile = [](const std::string& folder) { return folder + "/shoot"; },
        .readShoot = [](const std::string& folder) -> std::optional<std::vector<keptPhoto>> {
          std::ifstream in(folder + "/shoot");
          if (!in) return std::nullopt;
          std::vector<keptPhoto> out;
          for (std::string name; std::getline(in, name);) out.push_back({.path = folder + "/" + name});
          return out;
        },
        .copyPlace = [this](const std::string&, const std::string& photo, int size) {
          return dir.path() + "/cache/" + std::to_string(size) + "/" + fs::path(photo).filename().string();
        },
        .makeCopy = [this](const std::string&, const keptPhoto& p, int size) -> core::Result<std::string> {
          std::string place = dir.path() + "/cache/" + std::to_string(size) + "/" + fs::path(p.path).filename().string();
          writeFile(place, "copy " + std::to_string(size));
          return place;
        },
    });
    sync.listRetry = 20ms;
  }

  void setMode(const std::string& mode) {
    std::lock_guard lock(appMu);
    app.mode = mode;
  }
  // A library album over a folder of photos with these names, with a saved design.
  projects::Project album(const std::string& name, const std::vector<std::string>& photos,
                          const std::string& switched = "") {
    const std::string folder = dir.path() + "/" + name;
    std::string shoot;
    for (const auto& p : photos) {
      writeFile(folder + "/" + p, "photo " + p);
      shoot += p + "\n";
    }
    writeFile(folder + "/shoot", shoot);
    auto [rec, made] = lib->Create(name, "", folder, "12x12");
    EXPECT_TRUE(made);
    (void)lib->Update(rec.id, [&](projects::Project& p) { p.sync = switched; });
    writeFile(dir.path() + "/data/albums/" + rec.id + ".json", "{\"design\": \"" + name + "\"}");
    return *lib->Get(rec.id);
  }
  // The album's shoot now holds these photos.
  void setShoot(const projects::Project& p, const std::vector<std::string>& photos) {
    std::string shoot;
    for (const auto& n : photos) shoot += n + "\n";
    writeFile(p.folder + "/shoot", shoot);
    // A later modification time, as a rewritten shoot memory has.
    struct timespec t[2] = {{0, UTIME_NOW}, {time(nullptr) + 5, 0}};
    ::utimensat(AT_FDCWD, (p.folder + "/shoot").c_str(), t, 0);
  }
};

std::vector<std::string> photoNames(int n) {
  std::vector<std::string> out;
  for (int i = 1; i <= n; ++i) out.push_back("IMG_" + std::to_string(i) + ".JPG");
  return out;
}

// The step of an online path: 0 records, 1 small copies, 2 photos.
int stepOf(const std::string& path) {
  if (path.find("/copies/") != std::string::npos) return 1;
  if (path.find("/photos/") != std::string::npos) return 2;
  return 0;
}

struct Space : ::testing::Test, World {};

TEST_F(Space, APassSendsRecordsThenCopiesThenPhotosInBatchesAndTheAlbumsAreSafe) {
  auto a = album("Wedding", {"IMG_7.JPG", "IMG_8.JPG", "DSC_1.jpg", "DSC_2.jpg", "DSC_3.jpg", "DSC_4.jpg", "DSC_5.jpg", "DSC_6.jpg"});
  auto b = album("Portraits", photoNames(8));
  desk.answerDelay = 60ms;  // uploads overlap, so the cap on uploads at once shows

  ASSERT_TRUE(sync.syncRound());

  std::vector<std::string> asked;
  std::vector<size_t> sizes;
  for (const auto& body : desk.bodies("POST", "/v1/cloud/send")) {
    sizes.push_back(body["files"].size());
    for (const auto& f : body["files"]) asked.push_back(f["path"]);
  }
  EXPECT_EQ(sizes, (std::vector<size_t>{20, 20, 14}));  // 2 × (3 records + 8 × 3 files)
  for (size_t i = 1; i < asked.size(); ++i) EXPECT_LE(stepOf(asked[i - 1]), stepOf(asked[i])) << asked[i];
  EXPECT_EQ(asked.size(), 54u);
  EXPECT_LE(desk.mostAtOnce(), 4);
  EXPECT_GE(desk.mostAtOnce(), 2);
  EXPECT_EQ(desk.puts().size(), 54u);

  EXPECT_TRUE(desk.files.contains("albums/" + a.id + "/copies/360/IMG_7.JPG.jpg"));
  EXPECT_TRUE(desk.files.contains("albums/" + a.id + "/copies/1600/DSC_1.jpg.jpg"));
  EXPECT_EQ(desk.files.at("albums/" + a.id + "/photos/IMG_7.JPG").bytes, "photo IMG_7.JPG");
  EXPECT_EQ(desk.files.at("albums/" + a.id + "/design.json").bytes, "{\"design\": \"Wedding\"}");

  syncStatus s = sync.now();
  EXPECT_EQ(s.state, "done");
  EXPECT_FALSE(s.syncedAt.is_zero());
  EXPECT_EQ(s.done, s.total);
  EXPECT_TRUE(s.message.empty());
  for (const auto& p : {a, b}) {
    auto view = sync.onlineOf(*lib->Get(p.id), ModeAuto);
    ASSERT_TRUE(view) << p.name;
    EXPECT_EQ((*view)["state"], "safe");
    EXPECT_EQ((*view)["photos"], 8);
    EXPECT_EQ((*view)["online"], 8);
  }

  // Nothing changed: the next pass asks for no address.
  ASSERT_TRUE(sync.syncRound());
  EXPECT_EQ(desk.bodies("POST", "/v1/cloud/send").size(), 3u);
}

TEST_F(Space, AChangedFileIsSentAgainAndAnOpeningAloneChangesNothing) {
  auto a = album("Wedding", photoNames(1));
  ASSERT_TRUE(sync.syncRound());
  (void)lib->Update(a.id, [](projects::Project& p) { p.openedAt = core::Time::now().add_ns(1000); });
  ASSERT_TRUE(sync.syncRound());
  EXPECT_EQ(desk.bodies("POST", "/v1/cloud/send").size(), 1u);

  writeFile(dir.path() + "/data/albums/" + a.id + ".json", "{\"design\": \"changed\"}");
  (void)lib->Update(a.id, [](projects::Project& p) { p.client = "Ann"; });
  ASSERT_TRUE(sync.syncRound());
  auto last = desk.bodies("POST", "/v1/cloud/send").back();
  std::vector<std::string> paths;
  for (const auto& f : last["files"]) paths.push_back(f["path"]);
  EXPECT_EQ(paths, (std::vector<std::string>{"albums/" + a.id + "/album.json", "albums/" + a.id + "/design.json"}));
}

TEST(Sending, FilesTheSpaceWontTakeWaitAndThePassSaysWhy) {
  struct Case {
    const char* name;
    std::function<void(testing::cloudDesk&, const std::string& photo)> setUp;
    std::string state, message;
    size_t puts;             // files that reached the storage
    bool confirmed;          // a /v1/cloud/sent call was made
    std::string why;         // the photo's failure, when it waits
    std::chrono::minutes wait;
  } cases[] = {
      {"storage refuses", [](auto& d, auto& p) { d.storageStatus[p] = 403; }, "done",
       "Couldn't send IMG_1.JPG. It will try again.", 8, true, "the online storage answered 403 Forbidden", 1min},
      {"space full", [](auto& d, auto&) { d.full = true; }, "full", kFullMessage, 0, false, "", 0min},
      {"other files", [](auto& d, auto&) { d.otherFiles = true; }, "failed", kOtherFiles, 0, false, "", 0min},
      {"not kept", [](auto& d, auto& p) { d.refuse.insert(p); }, "done",
       "Couldn't send IMG_1.JPG. It will try again.", 8, true, kRefusedFile, 360min},
      {"plain address", [](auto& d, auto& p) { d.insecure.insert(p); }, "done",
       "Couldn't send IMG_1.JPG. It will try again.", 8, true, kInsecureStorage, 1min},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    World w;
    auto a = w.album("Wedding", photoNames(2));
    const std::string photo = "albums/" + a.id + "/photos/IMG_1.JPG";
    c.setUp(w.desk, photo);
    const auto before = Clock::now();
    (void)w.sync.syncRound();
    syncStatus s = w.sync.now();
    EXPECT_EQ(s.state, c.state);
    EXPECT_EQ(s.message, c.message);
    EXPECT_EQ(w.desk.puts().size(), c.puts);
    EXPECT_EQ(!w.desk.bodies("POST", "/v1/cloud/sent").empty(), c.confirmed);
    if (c.why.empty()) continue;
    EXPECT_EQ(s.stuck, 1);
    EXPECT_TRUE(w.sync.isBad(photo, before + c.wait - 1s));
    EXPECT_FALSE(w.sync.isBad(photo, Clock::now() + c.wait + 1s));
    auto view = w.sync.onlineOf(*w.lib->Get(a.id), ModeAuto);
    ASSERT_TRUE(view);
    EXPECT_EQ((*view)["state"], "stuck");
    EXPECT_GT((*view)["percent"].get<int>(), 0);
  }
}

}  // namespace
}  // namespace cloudsync
