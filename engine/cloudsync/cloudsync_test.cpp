/*
 * Drives a real syncer against a test online service on this machine and checks what passes send,
 * fetch, prune, record and report. `World` builds the setting (a library in memory, folders in a
 * temporary place and the `Ties` callbacks); `OnlineWorld` adds the callbacks for albums kept
 * online, and `TwoComputersWorld` runs a first pass, so that a later online write counts as the
 * other computer's. The Loop tests start the background loop and poll it; the other tests call
 * passes and steps directly, then read the desk's requests, the online files and the library.
 * Where a table of cases drives passes, each case gets its own world, so back-offs and records
 * don't carry over.
 */
#include "cloudsync/cloudsync.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fcntl.h>
#include <fstream>
#include <thread>

#include "atomicfile/atomicfile.h"
#include "certpin/testcert.h"
#include "cloudsync/space_testing.h"

namespace cloudsync {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Missing parent folders are made first, so a test can name a path several levels down, and an
// existing file is replaced. The stream is a temporary that closes at the end of its statement, so
// the bytes are in the file before a caller asks for its size or stamp.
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
  // The library callback hands out this same store each time, so a change a test makes to a record
  // is what the next pass reads.
  std::shared_ptr<projects::Store> lib = projects::Store::inMemory();
  // Guards `app`: the loop reads it on its own thread while a test may switch the mode.
  std::mutex appMu;
  appView app{"t-1", ModeAuto};
  // Read at each online call. A test empties it to stand for no online service, or points it at a
  // dead port, without tying the syncer again.
  std::string base = service.base();
  // Read whenever a storage client is made, so a test must shorten it before the upload that is to
  // stall.
  std::chrono::milliseconds storageStall = online::kStorageStall;
  Ties ties;
  // Declared last so that it is destroyed first: its destructor waits for the turn under way, and
  // that turn's callbacks still read the library, the app view and the service above.
  syncer sync;

  World() {
    certpin::HTTPTransport trust = service.trust();
    // The transport settings are captured by value because the callbacks that copy this lambda
    // outlive the constructor. Each call builds a transport that trusts the test service's
    // certificate and pins its key.
    auto pinned = [this, trust] { return certpin::TransportWithPins("127.0.0.1", &trust, {service.pin()}); };
    ties = Ties{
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
          // A folder without the file gives none, which means a shoot memory that cannot be read.
          // That is a different answer from an empty list, which would say that the shoot has no
          // photos.
          if (!in) return std::nullopt;
          std::vector<keptPhoto> out;
          // Only the path is filled in; id, turn and pixel size stay 0. The line A.JPG in the
          // folder /x gives /x/A.JPG, and no photo needs to lie there, which the albums brought
          // down from online rely on.
          for (std::string name; std::getline(in, name);) out.push_back({.path = folder + "/" + name});
          return out;
        },
        .copyPlace = [this](const std::string&, const std::string& photo, int size) {
          // The folder plays no part in the place: size 360 and IMG_7.JPG give cache/360/IMG_7.JPG
          // for any album. Two albums with a photo of the same name share that copy on disk, while
          // their online paths still differ by album id.
          return dir.path() + "/cache/" + std::to_string(size) + "/" + fs::path(photo).filename().string();
        },
        .makeCopy = [this](const std::string&, const keptPhoto& p, int size) -> core::Result<std::string> {
          // Must be the same place as `copyPlace` gives, or a copy made here would not be found
          // there on the next pass.
          std::string place = dir.path() + "/cache/" + std::to_string(size) + "/" + fs::path(p.path).filename().string();
          writeFile(place, "copy " + std::to_string(size));
          return place;
        },
    };
    // `tie` takes the callbacks by value, so changing `ties` afterwards has no effect until it is
    // called again, as `OnlineWorld` does.
    sync.tie(ties);
    // Down from 350 ms, so that tests in which the listing fails and is tried again end soon.
    sync.listRetry = 20ms;
  }

  void setMode(const std::string& mode) {
    std::lock_guard lock(appMu);
    app.mode = mode;
  }
  // A library album over a folder of photos with these names, with a saved design.
  projects::Project album(const std::string& name, const std::vector<std::string>& photos,
                          const std::string& switched = "") {
    // The album's name is also its folder's name, so two albums of one world need different names
    // or they would share photos and shoot memory.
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
    // Written after `Create`, because the new record's id names the design file.
    writeFile(dir.path() + "/data/albums/" + rec.id + ".json", "{\"design\": \"" + name + "\"}");
    // Read again from the library, because the record `Create` returned does not carry the sync
    // switch set by `Update`.
    return *lib->Get(rec.id);
  }
  // The album's shoot now holds these photos.
  void setShoot(const projects::Project& p, const std::vector<std::string>& photos) {
    // Only the list changes. A photo left out of it still lies in the folder, so a pass that
    // prunes it has followed the shoot memory and not the files on disk.
    std::string shoot;
    for (const auto& n : photos) shoot += n + "\n";
    writeFile(p.folder + "/shoot", shoot);
    // A later modification time, as a rewritten shoot memory has.
    struct timespec t[2] = {{0, UTIME_NOW}, {time(nullptr) + 5, 0}};
    ::utimensat(AT_FDCWD, (p.folder + "/shoot").c_str(), t, 0);
  }
};

// Counts from 1 without padding: 3 gives IMG_1.JPG to IMG_3.JPG. From ten on, the list is no
// longer in alphabetical order, as IMG_10.JPG sorts before IMG_2.JPG.
std::vector<std::string> photoNames(int n) {
  std::vector<std::string> out;
  for (int i = 1; i <= n; ++i) out.push_back("IMG_" + std::to_string(i) + ".JPG");
  return out;
}

// The step of an online path: 0 records, 1 small copies, 2 photos.
int stepOf(const std::string& path) {
  // The slashes on both sides keep a file name that merely contains the word from matching.
  // albums/x/copies/360/IMG_1.JPG.jpg is step 1, while albums/x/album.json matches neither test
  // and falls through to 0.
  if (path.find("/copies/") != std::string::npos) return 1;
  if (path.find("/photos/") != std::string::npos) return 2;
  return 0;
}

// GoogleTest builds a new fixture for each test, so every `TEST_F` starts with its own service,
// folder, library and syncer.
struct Space : ::testing::Test, World {};

// The files of both albums are ordered together by step, not album after album. 6 records, 32
// small copies and 16 photos are cut into batches of 20: the first holds 6 records and 14 copies,
// the second 18 copies and 2 photos, the third the last 14 photos.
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
  // Compares neighbours across the batch borders too, since `asked` joins the paths of all three
  // requests. A photo asked for before a small copy anywhere in the pass would fail here.
  for (size_t i = 1; i < asked.size(); ++i) EXPECT_LE(stepOf(asked[i - 1]), stepOf(asked[i])) << asked[i];
  EXPECT_EQ(asked.size(), 54u);
  EXPECT_LE(desk.mostAtOnce(), 4);
  // The lower bound gives the upper one its meaning: uploads sent one by one would also stay at or
  // below four.
  EXPECT_GE(desk.mostAtOnce(), 2);
  EXPECT_EQ(desk.puts().size(), 54u);

  // A small copy's online name is the photo's whole name with .jpg added, so IMG_7.JPG becomes
  // IMG_7.JPG.jpg. IMG_7.JPG and IMG_7.PNG in one folder would therefore not collide.
  EXPECT_TRUE(desk.files.contains("albums/" + a.id + "/copies/360/IMG_7.JPG.jpg"));
  EXPECT_TRUE(desk.files.contains("albums/" + a.id + "/copies/1600/DSC_1.jpg.jpg"));
  EXPECT_EQ(desk.files.at("albums/" + a.id + "/photos/IMG_7.JPG").bytes, "photo IMG_7.JPG");
  EXPECT_EQ(desk.files.at("albums/" + a.id + "/design.json").bytes, "{\"design\": \"Wedding\"}");

  syncStatus s = sync.now();
  EXPECT_EQ(s.state, "done");
  EXPECT_FALSE(s.syncedAt.is_zero());
  EXPECT_EQ(s.done, s.total);
  EXPECT_TRUE(s.message.empty());
  // Both albums must be safe on their own counts, with all 8 photos online. The status checked
  // above speaks for the pass as a whole and could hide one album that fell short.
  for (const auto& p : {a, b}) {
    auto view = sync.onlineOf(*lib->Get(p.id), ModeAuto);
    ASSERT_TRUE(view) << p.name;
    EXPECT_EQ((*view)["state"], "safe");
    EXPECT_EQ((*view)["photos"], 8);
    EXPECT_EQ((*view)["online"], 8);
  }

  // Nothing changed: the next pass asks for no address.
  ASSERT_TRUE(sync.syncRound());
  // The desk counts from its start, so the three requests of the first pass are still in the list
  // and a fourth would mean that something was sent again.
  EXPECT_EQ(desk.bodies("POST", "/v1/cloud/send").size(), 3u);
}

TEST_F(Space, AChangedFileIsSentAgainAndAnOpeningAloneChangesNothing) {
  auto a = album("Wedding", photoNames(1));
  ASSERT_TRUE(sync.syncRound());
  // Opened a second later: a record of the same length with another opening time.
  (void)lib->Update(a.id, [](projects::Project& p) { p.openedAt = p.openedAt.add_ns(1000000000); });
  ASSERT_TRUE(sync.syncRound());
  // The first pass's six files fit in one batch, hence one request. `detailsStamp` leaves the
  // opening time out, so the record's stamp is unchanged and the second pass adds none.
  EXPECT_EQ(desk.bodies("POST", "/v1/cloud/send").size(), 1u);

  // The new design has exactly as many bytes as the old one, seven letters in place of seven. Only
  // the modification time in its stamp can show the change, so a comparison by size alone would
  // miss it.
  writeFile(dir.path() + "/data/albums/" + a.id + ".json", "{\"design\": \"changed\"}");
  (void)lib->Update(a.id, [](projects::Project& p) { p.client = "Ann"; });
  ASSERT_TRUE(sync.syncRound());
  auto last = desk.bodies("POST", "/v1/cloud/send").back();
  std::vector<std::string> paths;
  for (const auto& f : last["files"]) paths.push_back(f["path"]);
  // The photo and its two small copies kept their stamps, so they are not asked for again, and
  // neither is the shoot memory.
  EXPECT_EQ(paths, (std::vector<std::string>{"albums/" + a.id + "/album.json", "albums/" + a.id + "/design.json"}));
}

// Two photos make nine files: three records, four small copies and two photos. When one photo is
// turned away the other eight still arrive and are confirmed. A full space or an answer for other
// files stops the uploads altogether, so there is nothing to confirm either.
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
    // Taken before the pass because the moment of the failure itself isn't known: it lies between
    // this time and the end of the pass. The two `isBad` checks below use both ends.
    const auto before = Clock::now();
    (void)w.sync.syncRound();
    syncStatus s = w.sync.now();
    EXPECT_EQ(s.state, c.state);
    EXPECT_EQ(s.message, c.message);
    EXPECT_EQ(w.desk.puts().size(), c.puts);
    EXPECT_EQ(!w.desk.bodies("POST", "/v1/cloud/sent").empty(), c.confirmed);
    // A full space and an answer for other files blame no single file, so no file has a wait to
    // check.
    if (c.why.empty()) continue;
    EXPECT_EQ(s.stuck, 1);
    // The wait ends no earlier than `before` plus the wait and no later than now plus the wait.
    // One second outside that span on either side gives a sure answer however long the pass took.
    EXPECT_TRUE(w.sync.isBad(photo, before + c.wait - 1s));
    EXPECT_FALSE(w.sync.isBad(photo, Clock::now() + c.wait + 1s));
    auto view = w.sync.onlineOf(*w.lib->Get(a.id), ModeAuto);
    ASSERT_TRUE(view);
    EXPECT_EQ((*view)["state"], "stuck");
    // One photo is waiting but the other files arrived, so the album shows as stuck with its
    // progress kept and not as 0 percent.
    EXPECT_GT((*view)["percent"].get<int>(), 0);
  }
}

// Every failure is marked at the same moment, so each new wait is measured from `at` and replaces
// the one before. Doubling gives 1, 2, 4, 8, 16 and 32 minutes; the seventh would be 64 and is
// held at 60, as is the eighth.
TEST(Failing, RepeatedFailuresWaitLongerUpToAnHourAndARefusedFileSixHours) {
  World w;
  const syncFile f{.path = "albums/0123456789abcdef/photos/IMG_1.JPG", .local = "/photos/IMG_1.JPG"};
  const auto at = Clock::now();
  const int plain[] = {1, 2, 4, 8, 16, 32, 60, 60};
  for (int minutes : plain) {
    w.sync.markBad("the online storage answered 500 Internal Server Error", 0min, f, at);
    EXPECT_TRUE(w.sync.isBad(f.path, at + std::chrono::minutes(minutes) - 1s)) << minutes;
    // The end of the wait is not part of it: at exactly `at` plus the wait the file may be tried
    // again.
    EXPECT_FALSE(w.sync.isBad(f.path, at + std::chrono::minutes(minutes))) << minutes;
  }
  // The least wait of six hours is above the one-hour cap, so it wins for any number of tries.
  // Applying the cap after the least would bring a refused file back every hour.
  for (int tries = 1; tries <= 8; ++tries) EXPECT_EQ(backOff(tries, 360min), 360min) << tries;
  w.sync.clearBad(f.path);
  EXPECT_FALSE(w.sync.isBad(f.path, at));
  // This is the ninth failure of the path. Had the first eight still counted, the wait would be 60
  // minutes and the check one minute later would fail.
  w.sync.markBad("again", 0min, f, at);
  EXPECT_FALSE(w.sync.isBad(f.path, at + 1min));  // cleared: counting starts over
}

TEST(Failing, TheStuckMessageNamesThreeFilesInOrderAndCountsTheRest) {
  World w;
  const auto at = Clock::now();
  for (const char* name : {"d.jpg", "b.jpg", "a.jpg", "c.jpg"}) {
    w.sync.markBad("no", 0min, syncFile{.path = std::string("albums/x/photos/") + name}, at);
  }
  // Four files wait but only three are named; the full number comes back beside the names.
  // `stuckMessage` needs both, as 4 less the 3 names gives "and 1 more".
  auto [names, count] = w.sync.stuck(at);
  EXPECT_EQ(count, 4);
  ASSERT_EQ(names.size(), 3u);
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
  struct Case {
    std::vector<std::string> names;
    int64_t count;
    std::string message;
  } cases[] = {
      {{}, 0, ""},
      {{"IMG_1.JPG"}, 1, "Couldn't send IMG_1.JPG. It will try again."},
      {{"a.jpg", "b.jpg", "c.jpg"}, 4, "Couldn't send a.jpg, b.jpg, c.jpg and 1 more. It will try again."},
  };
  for (const auto& c : cases) EXPECT_EQ(stuckMessage(c.names, c.count), c.message);
  // Each file failed once, so each waits one minute and two minutes later none counts as stuck.
  // Nothing has to clear them: the time asked about decides.
  EXPECT_EQ(w.sync.stuck(at + 2min).second, 0);  // their wait is over
}

// The percentage is what has gone of the total: 50 left of 200 gives 75. With nothing left but one
// photo short it stops at 99, so 100 is never shown for an album that isn't safe. Safe is judged
// before full, full before stuck, and sending is what remains.
TEST(Failing, AnAlbumsOnlineViewFollowsItsCounts) {
  projects::Project on, off, plain;
  on.sync = "on";
  off.sync = "off";
  struct Case {
    const char* name;
    const projects::Project* p;
    std::string mode;
    std::optional<albumOnline> counts;
    std::optional<std::string> view;  // none: no view
  } cases[] = {
      {"all sent, photos short", &plain, ModeAuto, albumOnline{.Left = 0, .Total = 100, .Photos = 5, .PhotosOnline = 4},
       R"({"state":"sending","percent":99,"photos":5,"online":4})"},
      {"safe whatever else", &plain, ModeAuto,
       albumOnline{.Left = 0, .Total = 100, .Photos = 5, .PhotosOnline = 5, .Stuck = true, .Full = true},
       R"({"state":"safe","photos":5,"online":5})"},
      {"full before stuck", &plain, ModeAuto, albumOnline{.Left = 50, .Total = 200, .Photos = 2, .Stuck = true, .Full = true},
       R"({"state":"full","percent":75,"photos":2})"},
      {"stuck", &plain, ModeAuto, albumOnline{.Left = 50, .Total = 200, .Stuck = true}, R"({"state":"stuck","percent":75})"},
      {"nothing yet", &plain, ModeAuto, albumOnline{.Photos = 3}, R"({"state":"sending","photos":3})"},
      {"switched off", &off, ModeAuto, albumOnline{.Total = 10}, std::nullopt},
      {"mode off", &plain, ModeOff, albumOnline{.Total = 10}, std::nullopt},
      {"on by itself", &on, ModeOff, albumOnline{}, R"({"state":"safe"})"},
      {"no counts", &plain, ModeAuto, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    auto v = onlineView(*c.p, c.mode, c.counts);
    ASSERT_EQ(v.has_value(), c.view.has_value()) << c.name;
    if (v) {
      // Comparing the written JSON also fixes which members are absent: "percent" is left out when
      // safe or when there is no total, and "photos" and "online" are left out when they are 0.
      EXPECT_EQ(core::json::dump(*v), *c.view) << c.name;
    }
  }
}

// With four workers the first four files go out together. The fourth fails at once, so files five
// and six must not be handed out, while the three under way are let finish, then confirmed and
// recorded. Dropping them would send the same bytes again on the next pass.
TEST_F(Space, ALostConnectionHandsOutNoMoreFilesAndConfirmsWhatArrived) {
  std::vector<syncFile> files;
  for (int i = 1; i <= 6; ++i) {
    const std::string local = dir.path() + "/f" + std::to_string(i);
    writeFile(local, "bytes " + std::to_string(i));
    auto facts = factsOf(local);
    files.push_back({.path = "albums/0123456789abcdef/photos/f" + std::to_string(i), .local = local,
                     .size = facts->size, .stamp = facts->stamp, .album = "Wedding", .id = "0123456789abcdef"});
  }
  // The fourth upload finds no connection at once while the three before it take a while.
  desk.dead.insert(files[3].path);
  // Were these quick, a free worker could take the fifth file before the failure is known, and the
  // test would depend on timing.
  for (int i = 0; i < 3; ++i) desk.slow.insert(files[i].path);
  auto sent = sync.readSyncSent();
  // Called without a pass around it, so that the failure the batch ends with can be read here and
  // handed to `syncStopped` further down.
  auto end = sync.syncBatch("t-1", files, sent);

  ASSERT_TRUE(end.failed);
  EXPECT_TRUE(end.failed->err.is(online::ErrNoInternet));
  auto puts = desk.puts();
  // The uploads run side by side and may end in any order, so the list is sorted before it is
  // compared.
  std::sort(puts.begin(), puts.end());
  EXPECT_EQ(puts, (std::vector<std::string>{files[0].path, files[1].path, files[2].path}));
  auto confirmed = desk.bodies("POST", "/v1/cloud/sent");
  ASSERT_EQ(confirmed.size(), 1u);
  EXPECT_EQ(confirmed[0]["paths"].size(), 3u);
  auto record = sync.readSyncSent();
  EXPECT_EQ(record.size(), 3u);
  EXPECT_EQ(record[files[1].path], files[1].stamp);
  EXPECT_FALSE(record.contains(files[4].path));
  EXPECT_FALSE(sync.isBad(files[3].path, Clock::now()));  // a lost connection is no failing file

  // Does what a pass does with a batch's failure. False means the pass did not go well, which
  // gives the loop its shorter pause; the status turns to offline and no file is blamed.
  EXPECT_FALSE(sync.syncStopped(*end.failed));
  EXPECT_EQ(sync.now().state, "offline");
  EXPECT_EQ(sync.now().message, kOfflineMessage);
}

TEST_F(Space, AStalledUploadCountsAsNoInternet) {
  // Far below the three seconds the storage takes, so the stall limit ends the upload and not the
  // answer. It has to be set before `putFile` asks for its storage client.
  storageStall = 200ms;
  desk.slowFor = 3000ms;
  const std::string local = dir.path() + "/photo";
  writeFile(local, std::string(1000, 'x'));
  syncFile f{.path = "albums/0123456789abcdef/photos/photo", .local = local, .size = 1000};
  desk.slow.insert(f.path);
  auto st = sync.putFile(desk.url(f.path), f);
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().message(), "No internet connection.");
  // The kind of the error matters beside its sentence: it is the same kind that ends a batch as a
  // lost connection, so a stalled upload doesn't put the file on back-off.
  EXPECT_TRUE(st.error().is(online::ErrNoInternet));
}

// Signed out and not switched on yet count as passes that went well, so in automatic mode the loop
// takes its longer pause, 180 s by default. The 500 answer gives false and the shorter one of 60
// s, and its own text becomes the status message.
TEST(Passes, AFailedCallEndsThePassWithItsOwnState) {
  struct Case {
    int status;
    const char* error;
    std::string state, message;
    bool well;
  } cases[] = {
      {401, "Log in again.", "signedOut", kSignInAgainMessage, true},
      {404, "no", "notYet", kNotYetMessage, true},
      {503, "busy", "notYet", kNotYetMessage, true},
      {500, "The space is being moved.", "failed", "The space is being moved.", false},
  };
  for (const auto& c : cases) {
    World w;
    w.album("Wedding", photoNames(1));
    w.service.fail("GET", "/v1/cloud", c.status, c.error);
    w.sync.set([](syncStatus& s) { s.used = 7; });
    EXPECT_EQ(w.sync.syncRound(), c.well) << c.status;
    EXPECT_EQ(w.sync.now().state, c.state) << c.status;
    EXPECT_EQ(w.sync.now().message, c.message) << c.status;
    EXPECT_EQ(w.sync.now().used, 7) << c.status;  // only the state and message change
    EXPECT_TRUE(w.desk.bodies("POST", "/v1/cloud/send").empty());
  }
  World unreachable;
  // A port where no server is expected, so that the connection itself fails and no status comes
  // back.
  unreachable.base = "https://127.0.0.1:1";
  EXPECT_FALSE(unreachable.sync.syncRound());
  EXPECT_EQ(unreachable.sync.now().state, "offline");
  World signedOut;
  signedOut.app.token.clear();
  EXPECT_TRUE(signedOut.sync.syncRound());
  EXPECT_EQ(signedOut.sync.now().state, "signedOut");
  EXPECT_EQ(signedOut.sync.now().message, kSignInMessage);
  // Without a token the pass ends before the first request, so the service sees nothing from an
  // account that is signed out.
  EXPECT_TRUE(signedOut.desk.calls().empty());
}

// Each photo has three online files: itself and two small copies. Of ten photos, one gone prunes 3
// files and five gone prune 15, exactly half. Six would take 18 of 30, more than half, and nothing
// is pruned, so a shoot memory that lost most of its list can't empty the online copy.
TEST(Passes, PhotosThatLeftTheShootArePrunedUnlessMostWouldGo) {
  struct Case {
    int removed;
    size_t pruned;
  } cases[] = {{1, 3}, {5, 15}, {6, 0}};
  for (const auto& c : cases) {
    World w;
    auto names = photoNames(10);
    auto a = w.album("Wedding", names);
    ASSERT_TRUE(w.sync.syncRound());
    // Drops the first names: with 1 removed the shoot lists IMG_2.JPG to IMG_10.JPG. IMG_1.JPG is
    // thus gone in every case and can stand for the others below.
    w.setShoot(a, std::vector<std::string>(names.begin() + c.removed, names.end()));
    ASSERT_TRUE(w.sync.syncRound());
    size_t pruned = 0;
    for (const auto& body : w.desk.bodies("POST", "/v1/cloud/prune")) pruned += body["paths"].size();
    EXPECT_EQ(pruned, c.pruned) << c.removed;
    const std::string photo = "albums/" + a.id + "/photos/IMG_1.JPG";
    EXPECT_EQ(w.desk.files.contains(photo), c.pruned == 0) << c.removed;
    EXPECT_EQ(w.desk.files.contains("albums/" + a.id + "/copies/1600/IMG_1.JPG.jpg"), c.pruned == 0) << c.removed;
    // A pruned file must leave the sent record too. If its stamp stayed, a photo put back into the
    // shoot unchanged would look as if it were still online and would not be sent.
    EXPECT_EQ(w.sync.readSyncSent().contains(photo), c.pruned == 0) << c.removed;
  }
}

// Server failures, 500 and 503, get one more try after `listRetry`, so two requests in all. For
// 401, 404 and 409 the same request would get the same answer, and it is made once.
TEST(Listing, OnlyAFailureThatMayPassIsTriedAgain) {
  struct Case {
    int status;
    size_t tries;
  } cases[] = {{503, 2}, {500, 2}, {401, 1}, {404, 1}, {409, 1}};
  for (const auto& c : cases) {
    World w;
    w.service.fail("GET", "/v1/cloud", c.status, "no");
    online::onlineError failed;
    EXPECT_FALSE(w.sync.cloudFiles("t-1", &failed));
    // The status is handed back through `failed`, because the error in the result alone doesn't
    // tell a caller which kind of ending the pass needs.
    EXPECT_EQ(failed.status, c.status);
    EXPECT_EQ(w.desk.calls().size(), 0u);  // the failing call never reaches the desk
    EXPECT_EQ(static_cast<size_t>(w.service.count()), c.tries) << c.status;
  }
  World w;
  w.desk.hold("albums/a/album.json", "{}");
  w.desk.hold("albums/a/design.json", "{\"x\":1}");
  auto files = w.sync.cloudFiles("t-1");
  ASSERT_TRUE(files);
  ASSERT_EQ(files->size(), 2u);
  // The text {"x":1} is seven bytes long, which is what the listing must give as the file's size.
  EXPECT_EQ(files->at("albums/a/design.json").size, 7);
}

// 25 paths are asked for as 10, 10 and 5. One path is missing online: the call still succeeds, 24
// of 25 are reported done, and the record gains only the files that landed.
TEST_F(Space, FetchingAsksTenPathsAtATimeInOrderAndRecordsWhatLanded) {
  std::map<std::string, std::string> wanted;
  for (int i = 0; i < 25; ++i) {
    // Numbered downwards, so the first file held is P24 and the last P00. The order of the
    // requests then has to come from the paths and not from the order in which the files were put
    // online.
    const std::string path = fmt::format("albums/a/copies/360/P{:02}.jpg", 24 - i);
    desk.hold(path, "copy " + std::to_string(i));
    wanted[path] = dir.path() + "/down/" + std::to_string(i) + ".jpg";
  }
  desk.missing = {"albums/a/copies/360/P03.jpg"};
  const core::Time then = core::Time::from_civil(2024, 5, 6, 7, 8, 9, 0, 0);
  // Only P00 is given a time, which shows that a path without one is fetched all the same.
  std::map<std::string, core::Time> times{{"albums/a/copies/360/P00.jpg", then}};
  int64_t lastDone = 0, lastTotal = 0;
  ASSERT_TRUE(sync.fetchFromCloud("t-1", wanted, &times, [&](int64_t done, int64_t total) {
    lastDone = done;
    lastTotal = total;
  }));
  auto asked = desk.bodies("POST", "/v1/cloud/fetch");
  ASSERT_EQ(asked.size(), 3u);
  std::vector<std::string> order;
  for (const auto& b : asked) {
    for (const auto& p : b["paths"]) order.push_back(p);
  }
  EXPECT_EQ(asked[0]["paths"].size(), 10u);
  EXPECT_EQ(asked[1]["paths"].size(), 10u);
  EXPECT_EQ(asked[2]["paths"].size(), 5u);
  EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
  EXPECT_EQ(lastDone, 24);
  EXPECT_EQ(lastTotal, 25);

  const std::string first = wanted["albums/a/copies/360/P00.jpg"];
  auto facts = factsOf(first);
  ASSERT_TRUE(facts);
  // The fetched file takes the given time as its modification time, down to the nanoseconds in its
  // stamp; `then` has none of its own, so whole seconds are enough. The same stamp goes into the
  // sent record, so the next pass doesn't send the file back.
  EXPECT_EQ(facts->stamp, stampOf(facts->size, then.unix_sec * 1000000000));
  auto record = sync.readSyncSent();
  EXPECT_EQ(record.size(), 24u);
  EXPECT_EQ(record["albums/a/copies/360/P00.jpg"], facts->stamp);
  EXPECT_FALSE(fs::exists(wanted["albums/a/copies/360/P03.jpg"]));
}

TEST_F(Space, ADownloadTheStorageRefusesLeavesNothingBehind) {
  const std::string local = dir.path() + "/down/design.json";
  // Nothing is held at this path yet, so the storage answers 404. Neither the final name nor the
  // .part file may remain, or the refusal's text could later be taken for a design.
  auto st = sync.download(desk.url("albums/a/design.json"), local);
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().message(), "the online storage answered 404 Not Found");
  EXPECT_FALSE(fs::exists(local));
  EXPECT_FALSE(fs::exists(local + ".part"));

  for (const std::string address : {"http://127.0.0.1:1/store/x", "ftp://127.0.0.1/store/x", "not an address"}) {
    auto insecure = sync.download(address, local);
    ASSERT_FALSE(insecure);
    EXPECT_EQ(insecure.error().message(), kInsecureStorage);  // the address itself is never told
  }
  desk.hold("albums/a/design.json", "{\"spreads\": []}");
  // The same place works once the file exists online: the failed tries before left nothing in its
  // way.
  ASSERT_TRUE(sync.download(desk.url("albums/a/design.json"), local));
  EXPECT_EQ(*atomicfile::ReadWhole(local), "{\"spreads\": []}");
}

// The bytes go to a .part file that is then renamed. A link at the .part name must be replaced and
// not opened, or the download would overwrite the file it leads to; the rename then replaces the
// link at the final name without following it.
TEST_F(Space, ADownloadReplacesLinksPlantedAtItsNamesAndWritesThroughNone) {
  const std::string local = dir.path() + "/shoot/IMG_1.JPG";
  const std::string victim = dir.path() + "/victim", other = dir.path() + "/other";
  writeFile(victim, "not yours");
  writeFile(other, "not yours either");
  fs::create_directories(fs::path(local).parent_path());
  fs::create_symlink(victim, local + ".part");
  fs::create_symlink(other, local);
  desk.hold("albums/a/photos/IMG_1.JPG", "the photo");
  ASSERT_TRUE(sync.download(desk.url("albums/a/photos/IMG_1.JPG"), local));
  EXPECT_EQ(*atomicfile::ReadWhole(victim), "not yours");
  EXPECT_EQ(*atomicfile::ReadWhole(other), "not yours either");
  EXPECT_FALSE(fs::is_symlink(local));
  EXPECT_EQ(*atomicfile::ReadWhole(local), "the photo");
  // `symlink_status` looks at the name itself. A plain `exists` would follow a link and report one
  // that leads nowhere as absent.
  EXPECT_FALSE(fs::exists(fs::symlink_status(local + ".part")));
}

// A power cut must leave the old file or the whole fetched one at a design's or a photo's name: the
// bytes reach the disk before the rename, and the folder's new entry after it.
TEST_F(Space, AFetchedFileIsOnTheDiskBeforeItTakesItsNameAndItsFolderAfter) {
  const std::string design = dir.path() + "/data/albums/0123456789abcdef.json";
  const std::string photo = dir.path() + "/shoot/IMG_1.JPG";
  writeFile(design, "{\"design\": \"before\"}");
  writeFile(dir.path() + "/elsewhere", "not yours");
  fs::create_directories(fs::path(photo).parent_path());
  fs::create_symlink(dir.path() + "/elsewhere", photo);  // a link at the photo's name is replaced
  desk.hold("albums/0123456789abcdef/design.json", "{\"design\": \"fetched\"}");
  desk.hold("albums/0123456789abcdef/photos/IMG_1.JPG", "the photo");
  using atomicfile::testing::diskStep;
  std::vector<std::pair<diskStep, std::string>> steps;
  {
    // `fetchFromCloud` also writes the sent record, whose steps are not part of this check. The
    // prefix test lets the two files and their .part names through and leaves the rest out.
    atomicfile::testing::diskWatch watch([&](diskStep step, const std::string& path) {
      if (path.starts_with(design) || path.starts_with(photo)) steps.emplace_back(step, path);
    });
    ASSERT_TRUE(sync.fetchFromCloud("t-1",
                                    {{"albums/0123456789abcdef/design.json", design},
                                     {"albums/0123456789abcdef/photos/IMG_1.JPG", photo}},
                                    nullptr, nullptr));
  }
  // The design comes first because the wanted paths are a map and design.json sorts before
  // photos/. Each file finishes its three steps before the next begins.
  const std::vector<std::pair<diskStep, std::string>> want = {
      {diskStep::syncFile, design + ".part"}, {diskStep::rename, design}, {diskStep::syncFolder, design},
      {diskStep::syncFile, photo + ".part"},  {diskStep::rename, photo},  {diskStep::syncFolder, photo},
  };
  // The order is the point: with the rename ahead of the file's sync, a power cut could leave the
  // final name on a file whose bytes never reached the disk.
  EXPECT_EQ(steps, want);
  EXPECT_EQ(*atomicfile::ReadWhole(design), "{\"design\": \"fetched\"}");
  EXPECT_FALSE(fs::is_symlink(photo));
  EXPECT_EQ(*atomicfile::ReadWhole(photo), "the photo");
  EXPECT_EQ(*atomicfile::ReadWhole(dir.path() + "/elsewhere"), "not yours");
}

// Eight threads add ten different keys each, so 80 must remain. If reading, changing and writing
// were not one step under the lock, two threads could start from the same old record and the later
// write would drop the other's stamps.
TEST(Records, WritersAtTheSameMomentKeepEveryStamp) {
  World w;
  std::vector<std::jthread> writers;
  for (int t = 0; t < 8; ++t) {
    writers.emplace_back([&w, t] {
      for (int i = 0; i < 10; ++i) {
        w.sync.changeSyncSent([&](auto& sent) { sent[fmt::format("albums/a/photos/{}-{}", t, i)] = "1 2"; });
      }
    });
  }
  // Destroying a `jthread` joins it, so all writers have ended before the record is read.
  writers.clear();
  EXPECT_EQ(w.sync.readSyncSent().size(), 80u);
  struct stat st {};
  ASSERT_EQ(::stat((w.dir.path() + "/data/sync-sent.json").c_str(), &st), 0);
  // Only the owner may read or write the record; the mask drops the file type bits that `st_mode`
  // also carries.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// `held` is the state left by whatever ran before, and the answer is worked out from it. With the
// mode Off, one album switched on by itself is enough for "waiting", and `own` is counted only
// then. A kept "off" turns into "waiting" once the mode lets albums sync, and without an online
// service the held state doesn't matter.
TEST(Status, TheAnsweredStateFollowsModeSwitchesAndTheService) {
  struct Case {
    const char* name;
    bool service;
    std::string mode, switched, held;
    std::string state;
    int64_t own;
  } cases[] = {
      {"off, one album on", true, ModeOff, "on", "", "waiting", 1},
      {"off, nothing on", true, ModeOff, "", "done", "off", 0},
      {"auto, nothing yet", true, ModeAuto, "", "", "waiting", 0},
      {"auto, after a pass", true, ModeAuto, "", "done", "done", 0},
      {"manual, off before", true, ModeManual, "", "off", "waiting", 0},
      {"no online service", false, ModeAuto, "", "done", "notYet", 0},
  };
  for (const auto& c : cases) {
    World w;
    if (!c.service) w.base.clear();
    w.setMode(c.mode);
    w.album("Wedding", photoNames(1), c.switched);
    w.sync.set([&](syncStatus& s) { s.state = c.held; });
    syncStatus s = w.sync.syncNow();
    EXPECT_EQ(s.state, c.state) << c.name;
    EXPECT_EQ(s.own, c.own) << c.name;
    EXPECT_EQ(s.mode, c.mode) << c.name;
    if (!c.service) {
      EXPECT_EQ(s.message, "Keeping albums online needs the Tessavine app from tessavine.com.");
    }
  }
}

// Waits until the loop has run `passes` passes and rests; false when it never does.
bool settles(syncer& s, int64_t passes) {
  // Gives up after 2000 tries of 5 ms, about ten seconds. The state is checked beside the count
  // because the next pass may already have begun when the wanted number is reached.
  for (int i = 0; i < 2000; ++i) {
    if (s.passes() >= passes && s.now().state != "syncing") return true;
    std::this_thread::sleep_for(5ms);
  }
  return false;
}

TEST(Loop, WakesDuringAPassGiveExactlyOneMore) {
  World w;
  // In manual mode the loop rests until a wake, so no timed pass can add to the count.
  w.setMode(ModeManual);
  w.album("Wedding", photoNames(3));
  w.desk.answerDelay = 150ms;
  w.sync.syncLoop();
  // Waits for at most about two seconds until the first pass is under way. Wakes sent before it
  // began could be used up by that pass, and the count would then not show what is tested.
  for (int i = 0; i < 400 && w.sync.now().state != "syncing"; ++i) std::this_thread::sleep_for(5ms);
  ASSERT_EQ(w.sync.now().state, "syncing");
  // The wake has one slot: the first fills it and the other two find it taken. The loop uses it
  // when the pass ends, which makes two passes and not four.
  for (int i = 0; i < 3; ++i) w.sync.wake();
  ASSERT_TRUE(settles(w.sync, 2));
  // Leaves time for a third pass to show itself, since the count alone can't prove that none
  // follows.
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(w.sync.passes(), 2);
}

TEST(Loop, ManualModeWaitsForAWakeAfterAFailureWhereAutomaticTriesAgain) {
  struct Case {
    std::string mode;
    bool again;
  } cases[] = {{ModeManual, false}, {ModeAuto, true}};
  for (const auto& c : cases) {
    World w;
    w.setMode(c.mode);
    w.album("Wedding", photoNames(1));
    w.service.fail("GET", "/v1/cloud", 500, "Down for a moment.");
    w.sync.badPause = 20ms;
    w.sync.syncLoop();
    ASSERT_TRUE(settles(w.sync, 1));
    EXPECT_EQ(w.sync.now().state, "failed");
    // Twenty times the bad pause, so automatic mode has ample time for another try, while manual
    // mode must still stand at one pass until it is woken.
    std::this_thread::sleep_for(400ms);
    EXPECT_EQ(w.sync.passes() > 1, c.again) << c.mode;
    if (!c.again) {
      w.sync.wake();
      EXPECT_TRUE(settles(w.sync, 2));
    }
  }
}

TEST(Loop, NothingSwitchedOnRestsOff) {
  World w;
  w.setMode(ModeOff);
  w.album("Wedding", photoNames(1));
  // Leftovers of an earlier pass, so that the test sees the resting loop clear the counts and not
  // merely leave zeros alone.
  w.sync.set([](syncStatus& s) { s.state = "done", s.done = 5, s.message = "old"; });
  w.sync.syncLoop();
  for (int i = 0; i < 400 && w.sync.now().state != "off"; ++i) std::this_thread::sleep_for(5ms);
  EXPECT_EQ(w.sync.now().state, "off");
  EXPECT_EQ(w.sync.now().done, 0);
  EXPECT_EQ(w.sync.passes(), 0);
  EXPECT_TRUE(w.desk.calls().empty());
}

// ---- albums kept online, and two computers on one album ----

// A world whose syncer takes part in the two-computer rules and brings albums down into
// <dir>/Albums. The downloaded shoot memory has this test's own form: photo names, one a line.
struct OnlineWorld : World {
  std::string openID;  // the album open "for designing"
  std::string home = dir.path() + "/Albums";

  OnlineWorld() {
    // A plain `World` leaves these three unset, so nothing is noted as seen and record files go
    // without being judged. Here they lead back into the same syncer, which makes the two-computer
    // rules take effect.
    ties.noteSeen = [this](const std::vector<cloudFile>& f) { sync.noteSeen(f); };
    ties.noteSeenOnline = [this](const std::string& t, const std::vector<std::string>& p) { sync.noteSeenOnline(t, p); };
    ties.ourSideGoes = [this](const std::string& t, const cloudList& l, const syncFile& f) { return sync.ourSideGoes(t, l, f); };
    ties.albumOpen = [this](const std::string& id) { return id == openID; };
    ties.cloudHome = [this] { return home; };
    ties.safeName = [](std::string_view n) { return std::string(n); };
    ties.takeShoot = [](const std::string& folder, const std::string& file) -> core::Status {
      std::ifstream in(file);
      std::string shoot;
      for (std::string name; std::getline(in, name);) {
        // Each name is joined to the folder, so one with a slash or ".." would point outside it.
        // All names are checked before anything is written, so one bad name leaves the folder
        // without a shoot memory.
        if (!plainName(name)) return core::fail(kPhotoDetailsMessage);
        shoot += name + "\n";
      }
      // An empty download counts as a failure; taken in, it would stand for an album without
      // photos.
      if (shoot.empty()) return core::fail(kPhotoDetailsMessage);
      writeFile(folder + "/shoot", shoot);
      return {};
    };
    // The base constructor has already tied a copy without the callbacks above, so they have to be
    // tied again to count.
    sync.tie(ties);
  }

  // An album kept online by another computer: its record, design, shoot and the small copies
  // and files of its photos, last written at `at`.
  projects::Project keptOnline(const std::string& name, const std::vector<std::string>& photos,
                               core::Time at = core::Time::now(), const std::string& switched = "") {
    projects::Project p;
    p.id = projects::newID();
    p.name = name;
    // The folder of the other computer, which doesn't exist here. A restore therefore has to give
    // the record a folder of its own under `home`.
    p.folder = "/elsewhere/" + name;
    p.sync = switched;
    const std::string prefix = "albums/" + p.id + "/";
    desk.hold(prefix + "album.json", core::json::dump(projects::toJSON(p)), at);
    desk.hold(prefix + "design.json", "{\"design\": \"" + name + "\"}", at);
    std::string shoot;
    for (const auto& n : photos) {
      shoot += n + "\n";
      desk.hold(prefix + "copies/360/" + n + ".jpg", "small " + n, at);
      desk.hold(prefix + "copies/1600/" + n + ".jpg", "large " + n, at);
      desk.hold(prefix + "photos/" + n, "photo " + n, at);
    }
    desk.hold(prefix + "shoot.json", shoot, at);
    return p;
  }
  cloudList listing() {
    auto l = sync.cloudFiles("t-1");
    EXPECT_TRUE(l) << (l ? "" : l.error().message());
    return l ? *l : cloudList{};
  }
  // The online paths asked for by fetch calls, in order.
  std::vector<std::string> fetched() {
    std::vector<std::string> out;
    for (const auto& b : desk.bodies("POST", "/v1/cloud/fetch")) {
      for (const auto& p : b["paths"]) out.push_back(p);
    }
    return out;
  }
  std::string design(const std::string& id) {
    // A missing design reads as empty text, so a comparison fails with a readable difference and
    // no error has to be handled.
    return atomicfile::ReadWhole(dir.path() + "/data/albums/" + id + ".json").value_or("");
  }
  std::vector<std::string> names() {
    std::vector<std::string> out;
    for (const auto& p : lib->All()) out.push_back(p.name);
    std::sort(out.begin(), out.end());
    return out;
  }
};

struct Online : ::testing::Test, OnlineWorld {};

// Three albums must be left out although they are newer than or as new as those listed: one has no
// shoot.json, one is still a deleted record in this library, and one has an id that can't name a
// file. Their later times would put them at the front if they slipped in.
TEST_F(Online, AlbumsKeptOnlyOnlineAreListedNewestFirstAndOnlyWhenWhole) {
  const core::Time t0 = core::Time::now();
  auto older = keptOnline("Older", {"A.JPG"}, t0);
  auto newer = keptOnline("Newer", {"B.JPG"}, t0.add_ns(5'000'000'000));
  auto half = keptOnline("Half", {"C.JPG"}, t0.add_ns(9'000'000'000));
  desk.files.erase("albums/" + half.id + "/shoot.json");  // a record without its shoot
  auto gone = keptOnline("Gone", {"D.JPG"}, t0.add_ns(7'000'000'000));
  auto deleted = gone;
  deleted.deletedAt = core::Time::now();
  ASSERT_TRUE(lib->Add(deleted));  // deleted here: still a record of this library
  // Both files are present under the id "..", so only the id itself can rule this album out. Used
  // as a name, it would lead out of the folder.
  for (const char* rest : {"album.json", "shoot.json"}) desk.hold(std::string("albums/../") + rest, "{}", t0.add_ns(9'000'000'000));

  EXPECT_EQ(sync.cloudOnly(listing()), (std::vector<std::string>{newer.id, older.id}));
}

TEST_F(Online, ARestoreTakesTheChosenAlbumAndSetsTheOthersAside) {
  auto a = keptOnline("Ana & Leo", {"IMG_7.JPG", "IMG_8.JPG"});
  auto b = keptOnline("Mia", {"M.JPG"});
  auto c = keptOnline("Noor", {"N.JPG"});
  const cloudList online = listing();

  EXPECT_EQ(sync.restoreCloudAlbums(online, {a.id}), 1);
  // The albums are brought down by a task of their own, and the checks below would run ahead of it
  // without this wait.
  sync.waitForBringing();

  auto rec = lib->Get(a.id);
  ASSERT_TRUE(rec);
  EXPECT_TRUE(rec->photosOnline);
  // The folder is the album's name followed by the first six characters of its id, so two online
  // albums of the same name don't land in one folder.
  EXPECT_EQ(rec->folder, home + "/Ana & Leo " + a.id.substr(0, 6));
  EXPECT_EQ(rec->sync, "");  // the mode is Automatic: the album follows it
  EXPECT_TRUE(fs::is_directory(rec->folder));
  EXPECT_EQ(atomicfile::ReadWhole(rec->folder + "/shoot").value_or(""), "IMG_7.JPG\nIMG_8.JPG\n");
  EXPECT_EQ(atomicfile::ReadWhole(dir.path() + "/cache/1600/IMG_8.JPG").value_or(""), "large IMG_8.JPG");
  EXPECT_EQ(atomicfile::ReadWhole(dir.path() + "/cache/360/IMG_7.JPG").value_or(""), "small IMG_7.JPG");
  EXPECT_EQ(design(a.id), "{\"design\": \"Ana & Leo\"}");
  // The downloaded shoot memory waits in this place until the folder has taken it in, and must
  // then be gone.
  EXPECT_FALSE(fs::exists(dir.path() + "/data/cloud/" + a.id + "-shoot.json"));
  EXPECT_TRUE(sync.unfinished().empty());
  EXPECT_FALSE(lib->Get(b.id));
  EXPECT_FALSE(lib->Get(c.id));
  // The two albums not chosen are still only online and `cloudOnly` would list them; it is
  // `waitingIDs` that leaves out what was set aside.
  EXPECT_TRUE(sync.waitingIDs(listing()).empty());  // set aside for this run
  EXPECT_EQ(sync.cloudAlbums()["total"], 0);
}

// An album with an empty switch follows the mode. Under Off it would stop syncing as soon as it
// was restored, so it is switched on; under the other modes it is left empty. A restore is also a
// wish to have the album online, so "off" doesn't survive it.
TEST(OnlineRestore, TheSyncSwitchOfARestoredAlbumFollowsTheMode) {
  struct Case {
    const char* switched;
    std::string mode;
    const char* want;
  } cases[] = {{"", ModeOff, "on"}, {"", ModeAuto, ""}, {"", ModeManual, ""},
               {"off", ModeAuto, "on"}, {"on", ModeOff, "on"}};
  for (const auto& c : cases) {
    OnlineWorld w;
    w.setMode(c.mode);
    auto p = w.keptOnline("Album", {"A.JPG"}, core::Time::now(), c.switched);
    EXPECT_EQ(w.sync.restoreCloudAlbums(w.listing(), {}), 1);
    w.sync.waitForBringing();
    auto rec = w.lib->Get(p.id);
    ASSERT_TRUE(rec) << c.switched << " under " << c.mode;
    EXPECT_EQ(rec->sync, c.want) << c.switched << " under " << c.mode;
  }
}

TEST_F(Online, ARecordDeletedOnlineIsNotAdded) {
  auto p = keptOnline("Gone", {"A.JPG"});
  p.deletedAt = core::Time::now();
  // Replaces the record held before with a deleted one. The listing still shows a whole album, so
  // the deletion can be found only after the record has been downloaded.
  desk.hold("albums/" + p.id + "/album.json", core::json::dump(projects::toJSON(p)));
  sync.restoreCloudAlbums(listing(), {});
  sync.waitForBringing();
  EXPECT_FALSE(lib->Get(p.id));
  EXPECT_EQ(sync.cloudAlbums()["coming"], 0);
}

TEST_F(Online, TheListShowsTheAlbumComingWithItsProgress) {
  keptOnline("Slow", {"A.JPG", "B.JPG"});
  // Slows each answer so that the list can be read while the small copies are still coming.
  desk.answerDelay = 60ms;
  EXPECT_EQ(sync.restoreCloudAlbums(listing(), {}), 1);
  core::json::Value seen;
  for (int i = 0; i < 1000; ++i) {
    seen = sync.cloudAlbums();
    // Stops at the first answer that names the album and shows a file done; before the copies
    // begin there is no progress to check.
    if (seen.contains("album") && seen["done"].get<int64_t>() > 0) break;
    std::this_thread::sleep_for(5ms);
  }
  EXPECT_EQ(seen["coming"], 1);
  EXPECT_EQ(seen["waiting"], 0);
  EXPECT_EQ(seen["total"], 1);
  EXPECT_TRUE(seen["albums"].is_null());
  EXPECT_EQ(seen["album"], "Slow");
  EXPECT_EQ(seen["files"], 4);  // two photos, two sizes
  sync.waitForBringing();
  core::json::Value after = sync.cloudAlbums();
  EXPECT_EQ(after["coming"], 0);
  EXPECT_EQ(after["total"], 0);
  EXPECT_FALSE(after.contains("album"));
}

TEST_F(Online, TwoQuickRestoresRunOnePassWithOneMoreRound) {
  keptOnline("Slow", {"A.JPG", "B.JPG"});
  desk.answerDelay = 80ms;  // the first round is still bringing when the second restore comes
  const cloudList online = listing();
  sync.restoreCloudAlbums(online, {});
  // The second restore has to come while the first is at work. Before the first round has begun,
  // it might be served by that round and give one round in all.
  for (int i = 0; i < 400 && sync.bringRounds() == 0; ++i) std::this_thread::sleep_for(2ms);
  sync.restoreCloudAlbums(online, {});
  sync.waitForBringing();
  // One pass, because a request during it starts no second task, and two rounds, because the
  // request is remembered and served when the first round ends.
  EXPECT_EQ(sync.bringPasses(), 1);
  EXPECT_EQ(sync.bringRounds(), 2);
}

// The same bring-down fails at different calls. A 401 and a 403 get sentences of their own, while
// another failure carries the service's text after the phrase for the step that failed.
TEST(OnlineBringDown, FailuresBecomeSentencesAndLeaveNoShootMemory) {
  struct Case {
    const char* name;
    std::function<void(OnlineWorld&)> spoil;
    std::string want;
  } cases[] = {
      {"list refused", [](OnlineWorld& w) { w.service.fail("GET", "/v1/cloud", 401, "Expired."); },
       "Your session has expired. Log in again."},
      {"fetch of another account", [](OnlineWorld& w) { w.service.fail("POST", "/v1/cloud/fetch", 403, "Not yours."); },
       "This album belongs to another account."},
      {"fetch refused otherwise", [](OnlineWorld& w) { w.service.fail("POST", "/v1/cloud/fetch", 500, "Down for a moment."); },
       "Tessavine couldn't download your album design: Down for a moment."},
  };
  for (const auto& c : cases) {
    OnlineWorld w;
    auto p = w.keptOnline("Album", {"A.JPG"});
    p.folder = w.home + "/Album";
    p.photosOnline = true;
    fs::create_directories(p.folder);
    ASSERT_TRUE(w.lib->Add(p));
    // Spoiled only now, so the record and its folder are in place and the failure can come from
    // the online calls alone.
    c.spoil(w);
    auto st = w.sync.bringDown("t-1", true, nullptr, p);
    ASSERT_FALSE(st) << c.name;
    EXPECT_EQ(st.error().message(), c.want) << c.name;
    // A shoot memory left behind would make the next try believe the folder already has one and
    // skip the download.
    EXPECT_FALSE(fs::exists(p.folder + "/shoot")) << c.name;
  }
}

// Two photos need four small copies and three are in the cache. The shoot memory is there and the
// design isn't asked for, so exactly one path is fetched.
TEST_F(Online, ABringDownFetchesOnlyWhatIsMissing) {
  auto p = keptOnline("Album", {"A.JPG", "B.JPG"});
  p.folder = home + "/Album";
  writeFile(p.folder + "/shoot", "A.JPG\nB.JPG\n");  // the shoot memory is still here
  writeFile(dir.path() + "/cache/1600/A.JPG", "kept");
  writeFile(dir.path() + "/cache/360/B.JPG", "kept");
  writeFile(dir.path() + "/cache/1600/B.JPG", "kept");
  const std::string prefix = "albums/" + p.id + "/";

  ASSERT_TRUE(sync.bringDown("t-1", false, nullptr, p));
  EXPECT_EQ(fetched(), (std::vector<std::string>{prefix + "copies/360/A.JPG.jpg"}));
  EXPECT_EQ(atomicfile::ReadWhole(dir.path() + "/cache/1600/A.JPG").value_or(""), "kept");
}

// An album both computers sync, sent once from here; the other computer then writes online.
struct TwoComputersWorld : OnlineWorld {
  projects::Project p;
  std::string prefix;

  TwoComputersWorld() {
    p = album("Wedding", {"IMG_1.JPG"});
    prefix = "albums/" + p.id + "/";
    // The starting point of these tests: this pass puts every file online, and leaves the sent
    // stamps and the times seen against which later writes are judged.
    EXPECT_TRUE(sync.syncRound());
  }
  // The other computer writes this file online, a moment later than this one saw it.
  void theyWrite(const std::string& rest, const std::string& bytes) {
    // Two seconds ahead, so the online time is clearly newer than the one this computer noted,
    // even when the test writes right after the pass.
    desk.hold(prefix + rest, bytes, core::Time::now().add_ns(2'000'000'000));
  }
  void weWriteTheDesign(const std::string& bytes) {
    // The modification time is then moved three seconds ahead, so the stamp differs from the one
    // sent even if the new design has the same size and is written within the same instant.
    writeFile(dir.path() + "/data/albums/" + p.id + ".json", bytes);
    struct timespec t[2] = {{0, UTIME_NOW}, {time(nullptr) + 3, 0}};
    ::utimensat(AT_FDCWD, (dir.path() + "/data/albums/" + p.id + ".json").c_str(), t, 0);
  }
  int sendsOf(const std::string& rest) {
    // Counts from the start of the world, so the first pass in the constructor already accounts
    // for one send of each file.
    const auto puts = desk.puts();
    return static_cast<int>(std::count(puts.begin(), puts.end(), prefix + rest));
  }
  std::string online(const std::string& rest) {
    // The service's threads write to the same map during uploads, so it is read under the desk's
    // lock.
    std::lock_guard lock(desk.mu);
    return desk.files.at(prefix + rest).bytes;
  }
  // The library's albums but the wedding: what a pass kept aside as the other computer's.
  std::vector<projects::Project> otherAlbums() {
    std::vector<projects::Project> others;
    for (const auto& r : lib->All()) {
      if (r.id != p.id) others.push_back(r);
    }
    return others;
  }
};
struct TwoComputers : ::testing::Test, TwoComputersWorld {};

TEST_F(TwoComputers, TheirDesignIsTakenWhenOursDidNotChange) {
  theyWrite("design.json", "{\"design\": \"theirs\"}");
  ASSERT_TRUE(sync.syncRound());
  EXPECT_EQ(design(p.id), "{\"design\": \"theirs\"}");
  // The design that gave way is kept beside the new one, so the photographer's earlier state can
  // still be found.
  EXPECT_EQ(atomicfile::ReadWhole(dir.path() + "/data/albums/" + p.id + ".json.before-cloud").value_or(""),
            "{\"design\": \"Wedding\"}");
  EXPECT_EQ(sendsOf("design.json"), 1);  // only the first pass's
  ASSERT_TRUE(sync.syncRound());
  EXPECT_EQ(sendsOf("design.json"), 1);  // taken: nothing to judge or send
}

TEST_F(TwoComputers, BothChangedTheDesignKeepsTheirsAsANewAlbumAndSendsOurs) {
  theyWrite("design.json", "{\"design\": \"theirs\"}");
  weWriteTheDesign("{\"design\": \"ours\"}");
  // The order inside the pass matters: their design has to be saved as an album before ours goes
  // up, because the upload replaces the only online copy of it.
  ASSERT_TRUE(sync.syncRound());

  std::optional<projects::Project> kept;
  for (const auto& r : lib->All()) {
    if (r.id != p.id) kept = r;
  }
  ASSERT_TRUE(kept);
  EXPECT_TRUE(kept->name.starts_with("Wedding (other computer, ")) << kept->name;
  // The new album shares the folder and so the photos; only the design differs.
  EXPECT_EQ(kept->folder, p.folder);
  EXPECT_EQ(design(kept->id), "{\"design\": \"theirs\"}");
  EXPECT_EQ(sync.now().kept, std::vector<std::string>{kept->name});
  EXPECT_EQ(online("design.json"), "{\"design\": \"ours\"}");
}

TEST_F(TwoComputers, KeepingTheirsFailsAtTheFetchAndOursWaits) {
  theyWrite("design.json", "{\"design\": \"theirs\"}");
  weWriteTheDesign("{\"design\": \"ours\"}");
  desk.storageStatus[prefix + "design.json"] = 500;
  // Their design can't be fetched, so it can't be kept aside, and ours must not go over it. The
  // pass still counts as gone well and leaves the matter for the next one.
  ASSERT_TRUE(sync.syncRound());
  EXPECT_EQ(lib->All().size(), 1u);
  EXPECT_TRUE(sync.now().kept.empty());
  EXPECT_EQ(online("design.json"), "{\"design\": \"theirs\"}");  // their only copy survives
}

TEST_F(TwoComputers, TheirDesignWaitsWhileTheAlbumIsOpenHere) {
  theyWrite("design.json", "{\"design\": \"theirs\"}");
  openID = p.id;
  ASSERT_TRUE(sync.syncRound());
  // Run twice, to show that the first pass did not note their design as seen. If it had, the
  // second would take ours for the only changed one and send it over theirs.
  ASSERT_TRUE(sync.syncRound());
  EXPECT_EQ(design(p.id), "{\"design\": \"Wedding\"}");
  EXPECT_EQ(online("design.json"), "{\"design\": \"theirs\"}");
  EXPECT_EQ(lib->All().size(), 1u);
  openID.clear();  // closed
  ASSERT_TRUE(sync.syncRound());
  EXPECT_EQ(design(p.id), "{\"design\": \"theirs\"}");
}

TEST_F(TwoComputers, TheirNewNameIsTakenAndOurRecordSentOnce) {
  projects::Project theirs = *lib->Get(p.id);
  theirs.name = "Wedding of Ana";
  theirs.client = "Ana";
  theirs.status = projects::StatusApproved;
  theyWrite("album.json", core::json::dump(projects::toJSON(theirs)));
  ASSERT_TRUE(sync.syncRound());
  auto now = lib->Get(p.id);
  EXPECT_EQ(now->name, "Wedding of Ana");
  EXPECT_EQ(now->client, "Ana");
  EXPECT_EQ(now->status, projects::StatusApproved);
  // Counted only after their name was taken, so the test doesn't depend on whether that pass sent
  // the record. Taking it changes the record here, which then goes up once and settles.
  const int before = sendsOf("album.json");
  ASSERT_TRUE(sync.syncRound());
  EXPECT_EQ(sendsOf("album.json"), before + 1);
  ASSERT_TRUE(sync.syncRound());
  EXPECT_EQ(sendsOf("album.json"), before + 1);
}

TEST_F(TwoComputers, ARecordOfAnotherAlbumChangesNothing) {
  projects::Project theirs = *lib->Get(p.id);
  // The file lies at this album's online path but carries another id, and the id inside the record
  // decides whether it is taken in.
  theirs.id = projects::newID();
  theirs.name = "Someone else";
  theyWrite("album.json", core::json::dump(projects::toJSON(theirs)));
  ASSERT_TRUE(sync.syncRound());
  EXPECT_EQ(lib->Get(p.id)->name, "Wedding");
}

TEST_F(TwoComputers, OpeningTakesANewerDesignOnlyForAnAlbumThatSyncs) {
  theyWrite("design.json", "{\"design\": \"theirs\"}");
  ASSERT_TRUE(lib->Update(p.id, [](projects::Project& r) { r.sync = "off"; }));
  // The record is handed over as it is at this moment, so its switch is read from the argument.
  // That is why it is fetched again after each change.
  sync.takeNewerDesign(*lib->Get(p.id));
  EXPECT_EQ(design(p.id), "{\"design\": \"Wedding\"}");
  ASSERT_TRUE(lib->Update(p.id, [](projects::Project& r) { r.sync = ""; }));
  sync.takeNewerDesign(*lib->Get(p.id));
  EXPECT_EQ(design(p.id), "{\"design\": \"theirs\"}");
}

// The design went up but the confirmation's answer never came back, so neither the sent stamp nor
// the seen time moved. The next pass finds the online copy newer than the one it saw: when that is
// this computer's own upload, nothing is kept aside and nothing is sent again; a copy the other
// computer wrote over it since is still kept as their album.
TEST(TwoComputersLost, AConfirmationLostOnItsWayBackKeepsOnlyTheOtherComputersRealChange) {
  const std::string ours = "{\"design\": \"ours\"}";
  struct Case {
    const char* name;
    int lost;            // the answer in place of the confirmation's; -1: the line cut
    std::string theirs;  // what the other computer writes afterwards; empty: nothing
  };
  // In the last case their design has as many bytes as ours, so its size alone would pass it off
  // as this computer's own upload. The digest in the put note is what tells the two apart.
  const Case cases[] = {
      {"answered 503", 503, ""},
      {"cut halfway", -1, ""},
      {"then their longer design", 503, "{\"design\": \"their own\"}"},
      {"then their design of as many bytes", 503, "{\"design\": \"ouRs\"}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TwoComputersWorld w;
    w.weWriteTheDesign(ours);
    w.desk.sentLost = c.lost;
    (void)w.sync.syncRound();
    ASSERT_EQ(w.online("design.json"), ours);
    // One send from the constructor's pass and one from this pass: the upload itself arrived, and
    // only the answer to its confirmation was lost.
    ASSERT_EQ(w.sendsOf("design.json"), 2);
    w.desk.sentLost = 0;
    if (!c.theirs.empty()) w.theyWrite("design.json", c.theirs);

    ASSERT_TRUE(w.sync.syncRound());
    const std::vector<projects::Project> others = w.otherAlbums();
    EXPECT_EQ(w.design(w.p.id), ours);
    // Holds in every case. Either our upload is still there, or theirs was first kept as an album
    // and ours was then sent over it.
    EXPECT_EQ(w.online("design.json"), ours);
    if (c.theirs.empty()) {
      EXPECT_TRUE(others.empty()) << others.front().name;
      EXPECT_TRUE(w.sync.now().kept.empty());
      EXPECT_EQ(w.sendsOf("design.json"), 2);  // seen and sent as it is
    } else {
      ASSERT_EQ(others.size(), 1u);
      EXPECT_TRUE(others[0].name.starts_with("Wedding (other computer, ")) << others[0].name;
      EXPECT_EQ(w.design(others[0].id), c.theirs);
      EXPECT_EQ(w.sync.now().kept, std::vector<std::string>{others[0].name});
    }
    // Settled: a further pass judges nothing again and sends nothing.
    const int sends = w.sendsOf("design.json");
    ASSERT_TRUE(w.sync.syncRound());
    EXPECT_EQ(w.lib->All().size(), 1 + others.size());
    EXPECT_EQ(w.sendsOf("design.json"), sends);
  }
}

// The album is opened while a pass sends its design, and that upload's confirmation is lost. The
// open judges the design while the upload is under way: after it landed, or before, when the other
// computer wrote meanwhile. The note of the upload under way outlives that judgement, so the next
// pass knows its own copy and keeps no album of it; only the other computer's real change is kept.
TEST(TwoComputersLost, AnOpenWhileTheDesignGoesUpLeavesTheNoteOfTheUploadUnderWay) {
  const std::string ours = "{\"design\": \"ours\"}";
  struct Case {
    const char* name;
    std::string openAt;  // the request the open's judgement comes before
    std::string theirs;  // what the other computer writes just before the open; empty: nothing
  };
  const Case cases[] = {
      {"judged after the upload landed", "POST /v1/cloud/sent", ""},
      {"judged while it was on its way, their design online", "PUT design.json", "{\"design\": \"their own\"}"},
      {"the same with their design of as many bytes", "PUT design.json", "{\"design\": \"ouRs\"}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TwoComputersWorld w;
    w.weWriteTheDesign(ours);
    w.desk.sentLost = 503;
    // The table can't know the album's id, which exists only once the world is built, so the
    // online prefix is put in after the four characters of "PUT ".
    const std::string openAt = c.openAt.starts_with("PUT ") ? "PUT " + w.prefix + c.openAt.substr(4) : c.openAt;
    // Atomic, because the hook runs on the service's threads, where several requests may arrive at
    // once.
    std::atomic<int> opened = 0;
    w.desk.arriving = [&](const std::string& request) {
      // Only a matching request raises the counter, and only the first one acts. A second match
      // would still be counted, so the check for exactly 1 below also proves that there was just
      // one.
      if (request != openAt || opened++ > 0) return;
      // Written before our upload lands, which then replaces it online. The judgement in the next
      // line is the last chance to keep their design, so a failure there would lose it.
      if (!c.theirs.empty()) w.theyWrite("design.json", c.theirs);
      // Runs while the pass waits for this very request to be answered. A lock that the pass held
      // across the request and this judgement needed would bring both to a standstill.
      w.sync.takeNewerDesign(*w.lib->Get(w.p.id));
    };
    (void)w.sync.syncRound();
    ASSERT_EQ(opened, 1);
    ASSERT_EQ(w.online("design.json"), ours);
    {
      // The service's threads read the hook and the setting, so both are changed under the desk's
      // lock before the next pass.
      std::lock_guard lock(w.desk.mu);
      w.desk.arriving = nullptr;
      w.desk.sentLost = 0;
    }

    ASSERT_TRUE(w.sync.syncRound());
    const std::vector<projects::Project> others = w.otherAlbums();
    EXPECT_EQ(w.design(w.p.id), ours);
    EXPECT_EQ(w.online("design.json"), ours);
    if (c.theirs.empty()) {
      EXPECT_TRUE(others.empty()) << others.front().name;
      EXPECT_TRUE(w.sync.now().kept.empty());
    } else {
      ASSERT_EQ(others.size(), 1u) << (others.empty() ? std::string() : others.back().name);
      EXPECT_TRUE(others[0].name.starts_with("Wedding (other computer, ")) << others[0].name;
      EXPECT_EQ(w.design(others[0].id), c.theirs);
      EXPECT_EQ(w.sync.now().kept, std::vector<std::string>{others[0].name});
    }
    EXPECT_EQ(w.sendsOf("design.json"), 2);  // ours went once and is known as ours
    ASSERT_TRUE(w.sync.syncRound());
    // The last pass must add no further album: once our own copy is known, their design is not
    // kept a second time.
    EXPECT_EQ(w.lib->All().size(), 1 + others.size());
    EXPECT_EQ(w.sendsOf("design.json"), 2);
  }
}

}  // namespace
}  // namespace cloudsync
