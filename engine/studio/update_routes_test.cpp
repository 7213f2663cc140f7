/*
 * Drives the update and notice routes against a fake online service, then checks the notice
 * builders by themselves. The fixture replaces the keychain, the HTTP clients, the installer and
 * the quit call, so nothing is really installed and the calls can be counted. Its tests mostly run
 * a check by hand with lookForUpdate, which has settled the state by the time it returns, and read
 * the result through the routes. The fake service answers from the fixture's own fields, so a test
 * sets them before the request that fetches them.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include "accounts/testing.h"
#include "proof/proof.h"
#include "secrets/keychain.h"
#include "studio/notices.h"
#include "studio/open_album_testing.h"
#include "updates/release_testing.h"

namespace studio {
namespace {

namespace fs = std::filesystem;
using namespace albumtest;
using namespace std::chrono_literals;

// The stream is a temporary, so it is flushed and closed at the end of the statement and the bytes
// are in the file before the next line of a test reads it.
void writeAll(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// A signed-in service running 0.5.21 whose online service is the fake: it announces 0.6.0 for
// Linux, serves its archive, the client links and the design orders.
struct UpdateRoutes : ::testing::Test {
  accounts::testing::FakeService service;
  updates::testing::signer keys;
  std::string archive = std::string(200 * 1024, 'q');
  // Built from keys and archive, so it has to stay declared below both: members are initialised in
  // the order they are declared.
  updates::Release latest = keys.release("0.6.0", archive, {"Faster pages."});
  // Raised in the fake service's handler and read by the test body; atomic so that the two may run
  // on different threads.
  std::atomic<int> downloads{0};
  // Sent as they stand when the request comes, so a test can change them after SetUp has run.
  std::string links = "[]";
  std::string designs = "[]";
  Service svc;
  std::atomic<int> quits{0};
  std::vector<bool> installs;

  void SetUp() override {
    // Put in before the app state is written below; TearDown takes it out again so that no test
    // leaves its fake to the next.
    secrets::useKeychain(std::make_shared<secrets::FakeKeychain>());
    service.answer([this](const httplib::Request& r, httplib::Response& w) {
      if (r.path == "/v1/app/latest") {
        // The release is wrapped under its platform's name, giving {"linux":{...}}.
        w.set_content(R"({"linux":)" + core::json::to_text(latest) + "}", "application/json");
      } else if (r.path == "/v1/app/download/linux") {
        ++downloads;
        w.set_content(archive, "application/octet-stream");
      } else if (r.path == "/v1/links") {
        w.set_content(links, "application/json");
      } else if (r.path == "/v1/designs") {
        w.set_content(designs, "application/json");
      } else {
        w.status = 404;
      }
    });
    Studio& s = *svc.s;
    s.online = service.base();
    certpin::HTTPTransport trust = service.trust();
    // Both clients go through one transport that pins the fake's own certificate for 127.0.0.1.
    auto pinned = certpin::TransportWithPins("127.0.0.1", &trust, {service.pin()});
    s.ordinaryClient = online::Client{pinned};
    s.releaseClient = online::Client{pinned, 0ms};
    s.releaseClient.stall = 60s;
    ASSERT_TRUE(s.changeAppState([](appState& st) { st.token = "t-1"; }));
    s.updates.firstWait = 1h;  // the checks below are run by hand
    // Stands in for the real install: it notes whether the program was asked to reopen and reports
    // success.
    s.updates.installer = [this](const std::string&, bool reopen) {
      installs.push_back(reopen);
      return core::Status{};
    };
    s.updates.replaceable = [] { return core::Status{}; };  // the test program is no install tree
    // Comes last, because the wait and the two hooks above must be in place before the update loop
    // can use them.
    s.EnableUpdates("0.5.21", [this] { ++quits; });
  }
  void TearDown() override { secrets::useKeychain(nullptr); }

  core::json::Value update() { return bodyOf(svc.get("/api/update")); }
  core::json::Value notices() { return bodyOf(svc.get("/api/notices")); }
  // Where the fetched archive lies. The test that alters the archive relies on this being the file
  // the install reads.
  std::string readyPath() { return svc.s->data + "/updates/Tessavine-linux-0.6.0.tar.gz"; }
  // The paths asked of the fake so far, with repeats kept so that they can be counted.
  std::vector<std::string> paths() {
    std::vector<std::string> out;
    for (const auto& c : service.calls()) out.push_back(c.path);
    return out;
  }
};

TEST_F(UpdateRoutes, ANewerReleaseIsReadyAndTheBellOffersIt) {
  auto asked = svc.post("/api/update/check");
  ASSERT_EQ(asked.status, 200) << asked.body;
  // Until a first check is through the state already reads "checking", and the route takes its
  // copy before it wakes the loop.
  EXPECT_EQ(bodyOf(asked)["state"], "checking") << "the answer is the state before the check";
  ASSERT_TRUE(svc.s->updates.lookForUpdate());
  core::json::Value st = update();
  EXPECT_EQ(st["state"], "ready");
  EXPECT_EQ(st["version"], "0.5.21");
  EXPECT_EQ(st["latest"], "0.6.0");
  EXPECT_EQ(st["notes"], core::json::Value({"Faster pages."}));
  EXPECT_EQ(st["done"], latest.size);

  core::json::Value bell = notices();
  ASSERT_EQ(bell["notices"].size(), 1u) << bell.dump();
  const auto& n = bell["notices"][0];
  // The id carries the version, so having seen this notice doesn't mark the one for a later
  // version as seen.
  EXPECT_EQ(n["id"], "update:0.6.0");
  EXPECT_EQ(n["kind"], "update");
  EXPECT_EQ(n["title"], "Tessavine 0.6.0 is ready");
  EXPECT_EQ(n["words"], "It installs when you close Tessavine, or restart now.");
  EXPECT_EQ(n["action"], "installUpdate");
  EXPECT_EQ(n["seen"], false);
  EXPECT_EQ(bell["unseen"], 1);
}

TEST_F(UpdateRoutes, TheModeTakesOnlyAskMeOrAutomatic) {
  // Asking is the empty string in app.json, not a word of its own, so "ask" is refused like any
  // unknown mode.
  auto ask = svc.post("/api/update/mode", R"({"mode":"ask"})");
  EXPECT_EQ(ask.status, 400);
  EXPECT_EQ(errorOf(ask), "Choose Ask me or Automatic.");
  auto automatic = svc.post("/api/update/mode", R"({"mode":"auto"})");
  ASSERT_EQ(automatic.status, 200) << automatic.body;
  EXPECT_EQ(bodyOf(automatic)["mode"], "auto");
  EXPECT_EQ(svc.s->loadAppState().updates, "auto");
  auto askMe = svc.post("/api/update/mode", R"({"mode":""})");
  EXPECT_EQ(bodyOf(askMe)["mode"], "");
  EXPECT_EQ(svc.s->loadAppState().updates, "");
  // A body that isn't whole JSON is turned away while it is read, before the mode is looked at.
  EXPECT_EQ(svc.post("/api/update/mode", "{").status, 400);
}

TEST_F(UpdateRoutes, InstallingWaitsForAReadyVersionThenQuits) {
  // With nothing ready the route stops at canInstallNow, before it saves the album or calls the
  // installer.
  auto early = svc.post("/api/update/install");
  EXPECT_EQ(early.status, 409);
  EXPECT_EQ(errorOf(early), "No new version is available yet.");
  ASSERT_TRUE(svc.s->updates.lookForUpdate());
  auto now = svc.post("/api/update/install");
  ASSERT_EQ(now.status, 200) << now.body;
  EXPECT_EQ(bodyOf(now)["state"], "installing");
  // One install, with reopen true: a person who installs from the editor gets the program back
  // afterwards.
  EXPECT_EQ(installs, std::vector<bool>{true});
  // The quit may come after the answer, so wait for it, at most 400 × 5 ms = 2 s.
  for (int i = 0; i < 400 && quits == 0; ++i) std::this_thread::sleep_for(5ms);
  EXPECT_EQ(quits, 1);
  svc.s->InstallUpdateOnClose();
  EXPECT_EQ(installs.size(), 1u) << "the close finds it going in already";
}

TEST_F(UpdateRoutes, AChangedArchiveIsRefusedAndFetchedAgain) {
  ASSERT_TRUE(svc.s->updates.lookForUpdate());
  // Same length, other bytes: comparing sizes alone would let this file through.
  writeAll(readyPath(), std::string(archive.size(), 'x'));
  auto put = svc.post("/api/update/install");
  EXPECT_EQ(put.status, 500);
  EXPECT_EQ(errorOf(put),
            "The new version couldn't be installed: the new version's file has changed since it came down");
  EXPECT_TRUE(installs.empty());
  EXPECT_EQ(update()["state"], "failed");
  // A failed install doesn't end the matter: the next check fetches the archive again, which makes
  // the second download.
  ASSERT_TRUE(svc.s->updates.lookForUpdate());
  EXPECT_EQ(downloads, 2);
  EXPECT_EQ(update()["state"], "ready");
}

TEST(UpdateRoutesAlone, WithoutAVersionTheStateIsOffAndNothingGoesOut) {
  accounts::testing::FakeService service;
  Service svc;
  svc.s->online = service.base();
  // No wait before a first check, so a loop that did run would reach the fake within the 100 ms
  // pause below and the count of 0 would fail.
  svc.s->updates.firstWait = 0ms;
  svc.s->EnableUpdates("", [] {});
  EXPECT_EQ(bodyOf(svc.post("/api/update/check"))["state"], "off");
  EXPECT_EQ(bodyOf(svc.post("/api/update/get"))["state"], "off");
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(bodyOf(svc.get("/api/update"))["state"], "off");
  EXPECT_EQ(bodyOf(svc.get("/api/update"))["version"], "");
  EXPECT_EQ(service.count(), 0);
  EXPECT_EQ(svc.post("/api/update/install").status, 409);
}

TEST(UpdateRoutesAlone, WithoutAnOnlineServiceTheStateIsOffAndASignInWakesTheLoop) {
  Service svc;
  svc.s->updates.firstWait = 0ms;
  svc.s->EnableUpdates("0.5.21", [] {});
  // Waits up to 2000 × 5 ms = 10 s for the loop's first check, which is counted although there is
  // no service to ask.
  for (int i = 0; i < 2000 && svc.s->updates.checks() < 1; ++i) std::this_thread::sleep_for(5ms);
  ASSERT_EQ(svc.s->updates.checks(), 1);
  EXPECT_EQ(bodyOf(svc.get("/api/update"))["state"], "off");
  EXPECT_EQ(bodyOf(svc.get("/api/update"))["version"], "0.5.21");
  // Signed in, the next check comes at once rather than after the signed-out pause.
  ASSERT_TRUE(svc.s->changeAppState([](appState& st) { st.token = "t-1"; }));
  // No route is called and no wake is sent from here: saving the token has to bring on the second
  // check.
  for (int i = 0; i < 2000 && svc.s->updates.checks() < 2; ++i) std::this_thread::sleep_for(5ms);
  EXPECT_EQ(svc.s->updates.checks(), 2);
}

TEST_F(UpdateRoutes, TwoBellRequestsWithinTwoMinutesFetchTheNewsOnce) {
  // Two of the three links carry an answer from the client; the one still waiting must give no
  // notice.
  links = R"([{"id":"l-1","album":"Ana & Leo","round":2,"status":"approved","approvedBy":"Ana",
               "answeredAt":"2026-05-01T10:00:00Z"},
              {"id":"l-2","album":"Mia","round":1,"status":"changes asked","answeredAt":"2026-05-02T10:00:00Z"},
              {"id":"l-3","album":"Zoe","round":1,"status":"waiting for the client"}])";
  // The second order has a status the program doesn't know, which must be passed over rather than
  // shown.
  designs = R"([{"id":"o-1","name":"Ana & Leo","status":"shipped","updatedAt":"2026-05-03T10:00:00Z",
                 "shipping":{"courier":"DHL","tracking":"123"}},
                {"id":"o-2","name":"Mia","status":"lost in thought","updatedAt":"2026-05-04T10:00:00Z"}])";
  auto [record, made] = svc.s->library->Create("Ana & Leo", "", svc.dir.path() + "/ana", "12x12");
  ASSERT_TRUE(made);
  proof::Proof p;
  // Ties the library album to link l-1, the approved one; no album is made for Mia.
  p.Link = "l-1";
  ASSERT_TRUE(proof::Save(p, svc.s->proofs.proofPath(record.id)));

  EXPECT_EQ(notices()["notices"].size(), 0u) << "the first answer doesn't wait for the news";
  for (int i = 0; i < 400; ++i) {
    std::lock_guard lock(svc.s->notices.mu);
    if (!svc.s->notices.asking) break;
    std::this_thread::sleep_for(5ms);
  }
  core::json::Value bell = notices();
  auto asked = paths();
  // Two bell requests have gone out by now, yet each list was asked for once: the second is
  // answered from the news already fetched.
  EXPECT_EQ(std::count(asked.begin(), asked.end(), "/v1/links"), 1);
  EXPECT_EQ(std::count(asked.begin(), asked.end(), "/v1/designs"), 1);

  std::vector<std::string> titles;
  for (const auto& n : bell["notices"]) titles.push_back(n["title"]);
  // Five entries came in and three are shown, ordered by their times: 3 May, 2 May, 1 May.
  EXPECT_EQ(titles, (std::vector<std::string>{"Ana & Leo: it's on its way.", "Mia: your client asked for changes",
                                              "Ana & Leo: Ana approved it"}))
      << "newest first";
  const auto& approved = bell["notices"][2];
  // Link, round and status make up the id, so an answer in a later round counts as a new notice.
  EXPECT_EQ(approved["id"], "client:l-1:2:approved");
  EXPECT_EQ(approved["projectId"], record.id);
  EXPECT_EQ(approved["action"], "openReview");
  EXPECT_EQ(bell["notices"][1].contains("projectId"), false) << "an album not in the library";
  EXPECT_EQ(bell["notices"][1].contains("action"), false);
  EXPECT_EQ(bell["notices"][0]["words"], "DHL, tracking number 123.");
  EXPECT_EQ(bell["albumWords"], 1) << "the approval reached the library album";

  auto seen = svc.post("/api/notices/seen", R"({"ids":["client:l-1:2:approved"]})");
  ASSERT_EQ(seen.status, 200) << seen.body;
  // Three notices less the one just marked. The answer carries the whole list again in the same
  // order, so the approval is still at index 2.
  EXPECT_EQ(bodyOf(seen)["unseen"], 2);
  EXPECT_EQ(bodyOf(seen)["notices"][2]["seen"], true);
}

TEST(Notices, DownloadPercentsAndTheUpdateNoticeWords) {
  // The percentage is cut down, not rounded, and never falls below 1: 10 of 1000 gives 1, 999 of
  // 1000 gives 99, so 100 shows only when all is in. A total of 0 gives 1 and must not be divided
  // by.
  struct {
    int64_t done, total, percent;
  } cases[] = {{0, 1000, 1}, {10, 1000, 1}, {0, 0, 1}, {999, 1000, 99}, {500, 1000, 50}, {1000, 1000, 100}};
  for (const auto& c : cases) {
    updates::updateStatus u;
    u.state = "downloading";
    u.latest = "0.6.0";
    u.done = c.done;
    u.total = c.total;
    auto n = updateNotices(u);
    ASSERT_EQ(n.size(), 1u);
    EXPECT_EQ(n[0].percent, c.percent) << c.done << "/" << c.total;
    EXPECT_EQ(n[0].words, std::to_string(c.percent) + "%. You can keep working.");
    EXPECT_EQ(n[0].title, "Downloading Tessavine 0.6.0");
  }
  // None of these states gives the bell anything to show, a failed update included.
  for (const char* state : {"upToDate", "failed", "checking", "off"}) {
    updates::updateStatus u;
    u.state = state;
    EXPECT_TRUE(updateNotices(u).empty()) << state;
  }
}

TEST(Notices, OrdersAndSyncInTheirWords) {
  projects::Project p;
  p.id = "aaaaaaaaaaaaaaaa";
  p.designJob = "o-1";
  std::vector<orderNews> orders = {
      {.id = "o-1", .name = "Ana", .status = "shipped"},  // no tracking: no words
      {.id = "o-2", .name = "Mia", .status = "designing"},
      {.id = "o-3", .name = "Zoe", .status = "cancelled"},
  };
  // Three orders give two notices: the cancelled one has none.
  auto n = orderNotices(orders, {p});
  ASSERT_EQ(n.size(), 2u);
  EXPECT_EQ(n[0].id, "order:o-1:shipped");
  EXPECT_EQ(n[0].title, "Ana: it's on its way.");
  EXPECT_EQ(n[0].words, "");
  // Found through the project's designJob, which holds the order's id; the second order matches no
  // project and keeps an empty projectId.
  EXPECT_EQ(n[0].projectId, p.id);
  EXPECT_EQ(n[1].title, "Mia: a designer has started on it.");
  EXPECT_EQ(n[1].projectId, "");

  cloudsync::syncStatus sync;
  sync.state = "full";
  sync.kept = {"Ana & Leo"};
  const core::Time now = core::Time::now();
  auto s = syncNotices(sync, now);
  // One notice for the album in kept and one for the "full" state.
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(s[0].title, "\u201c" "Ana & Leo" "\u201d was changed on two devices");
  EXPECT_EQ(s[1].id, "sync-full");
  EXPECT_EQ(s[1].action, "openSettings");
  // Being full has no time of its own, so the notice takes the time passed in.
  EXPECT_TRUE(s[1].at == now);
}

TEST(Notices, SeenIdsKeepTheLastFiveHundredInOrder) {
  std::vector<std::string> fresh;
  for (int i = 0; i < 600; ++i) fresh.push_back("n" + std::to_string(i));
  auto kept = withSeen({}, fresh);
  ASSERT_EQ(kept.size(), 500u);
  // The oldest go first: 600 ids less 500 kept drops n0 to n99.
  EXPECT_EQ(kept.front(), "n100");
  EXPECT_EQ(kept.back(), "n599");
  // An id already kept, or given twice in one call, is added once and holds its first place.
  EXPECT_EQ(withSeen({"a", "b"}, {"a", "c", "c"}), (std::vector<std::string>{"a", "b", "c"}));
}

TEST(Notices, MarkingSeenWritesTheFileAndAnUnreadableOneCountsAsEmpty) {
  Service svc;
  fs::create_directories(svc.s->data);
  writeAll(svc.s->data + "/notices-seen.json", "{not json");
  EXPECT_TRUE(seenNotices(svc.s->data).empty());
  auto marked = svc.post("/api/notices/seen", R"({"ids":["x","y"]})");
  ASSERT_EQ(marked.status, 200) << marked.body;
  // The broken file is replaced, not added to, so only the two new ids are in it.
  EXPECT_EQ(seenNotices(svc.s->data), (std::vector<std::string>{"x", "y"}));
  // Only the owner may read or write the file; the mask leaves out bits other than the permissions
  // themselves.
  EXPECT_EQ(fs::status(svc.s->data + "/notices-seen.json").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(svc.post("/api/notices/seen", "[").status, 400);
}

}  // namespace
}  // namespace studio
