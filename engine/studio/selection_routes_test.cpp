/*
 * Drives the studio service through its routes and its link receiver, from connecting an account,
 * over opening a selection sent by link, to linking, copying or downloading its photos. The
 * fixture puts a fake remote service, a fake keychain, a recorded browser opener and a clock moved
 * by hand behind the service. The usual order is to set the selection, connect, wait until it is
 * ready, post a use or download, then read the pending state. Swaps, list fetches and downloads
 * run in tasks of their own, so a test waits by polling or by a shutdown before it checks their
 * results.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "handoff/fake_service_testing.h"
#include "secrets/keychain.h"
#include "selection/selection.h"
#include "studio/open_album_testing.h"

namespace studio {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using albumtest::bodyOf;
using albumtest::errorOf;

// A list id of 24 hex digits. ARefusedLinkShowsAndDismissEmpties drops one digit and the link is
// refused, so the length matters.
const std::string kList = "0123456789abcdef01234567";
const std::string kPage = "https://gallery.example/app";
// One text answers several refusals: a wrong, replaced or expired state, and a code-only link that
// nobody confirmed or that came while signed out.
const std::string kMismatch =
    "That approval didn't match a connection Tessavine had started, or took too long. Choose Connect Galvoren again.";

// A file that cannot be opened reads as an empty string. A check that some text is absent
// therefore also passes on a missing file and needs a second check that the file is there.
std::string readAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Replaces what the file held. The parent folder must exist already, and a failed write is not
// reported.
void writeFile(const fs::path& p, std::string_view bytes) {
  std::ofstream out(p, std::ios::binary);
  out << bytes;
}

// Gives the text between "name=" and the next '&' or the end, without decoding it, and "" when the
// name is absent. In "a?x=12&y=3" the name "x" is found at 2 and the '&' at 6, so the value starts
// at 4 and is 6 - 2 - 1 - 1 = 2 characters long: "12".
std::string queryValue(const std::string& address, const std::string& name) {
  size_t at = address.find(name + "=");
  if (at == std::string::npos) return "";
  size_t end = address.find('&', at);
  return address.substr(at + name.size() + 1, end == std::string::npos ? std::string::npos : end - at - name.size() - 1);
}

// A signed-in service (account "A") whose selection service is the stand-in.
struct Handoff : ::testing::Test {
  // Declared before the service that calls it, so it is destroyed after that service.
  handoff::testing::FakeGalvoren galvoren;
  albumtest::Service svc;
  std::shared_ptr<secrets::FakeKeychain> keychain = std::make_shared<secrets::FakeKeychain>();
  // Guards `opened` and `clock`, which the callbacks given to the service touch while the test
  // reads or changes them.
  std::mutex mu;
  std::vector<std::string> opened;
  // Counted by the selection notifier, which does not take `mu`, hence an atomic.
  std::atomic<int> tells{0};
  // Starts at the real time and then stands still until later() moves it, so an expiry depends on
  // the test and not on how fast it runs.
  core::Time clock = core::Time::now();
  fs::path shoot;

  // The fake keychain goes in before signIn, whose items would otherwise be kept elsewhere. The
  // connection gets its fake client and clock before a test can start connecting.
  void SetUp() override {
    secrets::useKeychain(keychain);
    signIn("A");
    // The opener only records the address, so no browser starts and a test can read the state and
    // challenge out of it.
    svc.s->galvoren.replace(galvoren.client(), kPage + "/optimizations/integrations",
                            [this](const std::string& a) {
                              std::lock_guard lock(mu);
                              opened.push_back(a);
                            },
                            galvoren.downloads());
    svc.s->galvoren.setClock([this] {
      std::lock_guard lock(mu);
      return clock;
    });
    svc.s->selectionWait.SetSelectionNotifier([this] { tells++; });
    shoot = fs::path(svc.dir.path()) / "shoot";
    fs::create_directories(shoot);
    // Each body is 7 bytes long, which gives the 21 bytes of the whole selection and the 14 bytes
    // of two downloads checked further down.
    galvoren.setSelection("Smiths", "Weddings", {{"a.jpg", "photo a"}, {"b.jpg", "photo b"}, {"c.jpg", "photo c"}});
  }
  // The linker and the keychain are set for the whole process, so they are put back or the next
  // test would inherit them. Both shutdowns come before the keychain goes and before the fixture's
  // members, which the callbacks use, are destroyed.
  void TearDown() override {
    selection::setLinker(nullptr);
    svc.s->galvoren.shutdown();
    svc.s->selectionWait.shutdown();
    secrets::useKeychain(nullptr);
  }

  // Called with another id it switches accounts directly, with no sign-out between; the tests of
  // ownership rely on that.
  void signIn(const std::string& id) {
    (void)svc.s->changeAppState([&](appState& st) {
      st.token = "t-" + id;
      st.account.id = id;
    });
  }
  void later(std::chrono::seconds by) {
    std::lock_guard lock(mu);
    clock = clock.add_ns(std::chrono::nanoseconds(by).count());
  }
  std::string lastOpened() {
    std::lock_guard lock(mu);
    return opened.empty() ? "" : opened.back();
  }
  core::json::Value status() { return bodyOf(svc.get("/api/galvoren")); }
  core::json::Value pending() { return bodyOf(svc.get("/api/selection/pending")); }
  void link(const std::string& text) { svc.s->selectionWait.ReceiveLink(text); }

  // Waits until the check holds (the swaps, fetches and downloads run in tasks of their own).
  template <class F>
  void eventually(F check, const char* what) {
    // The check runs at once and then every 5 ms for up to 20 s. FAIL returns from this helper
    // only, so the calling test still runs its later lines after a timeout.
    for (auto until = std::chrono::steady_clock::now() + 20s; std::chrono::steady_clock::now() < until;) {
      if (check()) return;
      std::this_thread::sleep_for(5ms);
    }
    FAIL() << "never: " << what;
  }
  // Used as a wait: once it returns, the outcome of a swap can be read without polling. The
  // connection stays usable, and tests start connecting again after it.
  void settleSwaps() { svc.s->galvoren.shutdown(); }

  // Connects through the browser road: start, then the approval for the page's state.
  void connect() {
    // The state has to come from the address opened last, as each start makes a new one. A failed
    // ASSERT here leaves connect() but not the test that called it.
    ASSERT_EQ(svc.post("/api/galvoren/connect").status, 200);
    std::string state = queryValue(lastOpened(), "state");
    link("tessavine://connected?code=c&state=" + state);
    settleSwaps();
    ASSERT_TRUE(status()["connected"].get<bool>()) << status().dump();
  }
  // Needs a connection made before; without one the selection stays at "needsConnection" and the
  // wait runs out. The fake's selection must be set by then too, since opening the link fetches
  // it.
  void openReady() {
    link("tessavine://selection/" + kList);
    eventually([&] { return pending()["state"] == "ready"; }, "ready");
  }
};

TEST_F(Handoff, ConnectingThroughTheBrowserKeepsTheTokenInTheKeychain) {
  // Counted before connecting, so that the checks below see only what the connection adds and
  // removes.
  const size_t items = keychain->size();  // the sign-in's own items
  ASSERT_EQ(svc.post("/api/galvoren/connect").status, 200);
  std::string address = lastOpened();
  EXPECT_TRUE(address.starts_with(kPage + "/optimizations/integrations?challenge=")) << address;
  EXPECT_LT(address.find("challenge="), address.find("&device="));
  EXPECT_LT(address.find("&device="), address.find("&state="));
  EXPECT_TRUE(status()["connecting"].get<bool>());
  link("tessavine://connected?code=c&state=" + queryValue(address, "state"));
  settleSwaps();
  core::json::Value st = status();
  EXPECT_EQ(st["connected"], true);
  EXPECT_EQ(st["account"], "Lind Photography");
  EXPECT_EQ(st["connecting"], false);
  EXPECT_TRUE(st.contains("since"));
  std::vector<std::string> members;
  for (const auto& [k, v] : st.items()) members.push_back(k);
  // Compares the whole set of members, so a member added to the answer, such as a token, fails
  // here.
  EXPECT_EQ(members, (std::vector<std::string>{"account", "connected", "connecting", "problem", "since"}));
  // The verifier sent is the one whose challenge went to the page.
  auto sent = *core::json::parse(galvoren.exchanges().at(0));
  EXPECT_EQ(handoff::Challenge(sent["verifier"].get<std::string>()), queryValue(address, "challenge"));

  std::string file = readAll(fs::path(svc.s->data) / "galvoren.json");
  // The fake turns the code "c" into the token "tok-c". The search for "tokenSealed" on the next
  // line proves that the file was really written, as a missing file would pass this check too.
  EXPECT_EQ(file.find("tok-c"), std::string::npos) << file;
  EXPECT_NE(file.find("\"tokenSealed\""), std::string::npos) << file;
  EXPECT_EQ(keychain->size(), items + 1);
  struct stat info{};
  ASSERT_EQ(::stat((fs::path(svc.s->data) / "galvoren.json").c_str(), &info), 0);
  // The mask strips the file type bits; what is left must let the owner alone read and write.
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  // Disconnecting tells the service, forgets the token and the file.
  ASSERT_EQ(bodyOf(svc.post("/api/galvoren/disconnect")), core::json::Value::object());
  // The token has to be sent along before it is forgotten, and the later disconnect with nothing
  // stored must have none to send.
  EXPECT_EQ(galvoren.disconnects(), std::vector<std::string>{"Bearer tok-c"});
  EXPECT_EQ(status()["connected"], false);
  EXPECT_FALSE(fs::exists(fs::path(svc.s->data) / "galvoren.json"));
  EXPECT_EQ(keychain->size(), items);
  // Again with nothing stored: still {}.
  EXPECT_EQ(bodyOf(svc.post("/api/galvoren/disconnect")), core::json::Value::object());
}

// The cases share one fixture, so each also proves that a refusal leaves the connection able to
// start again. The approval link is built after the start, because it needs the state that start
// created.
TEST_F(Handoff, ApprovalsThatDoNotMatchAreRefused) {
  struct Case {
    std::string name;
    std::function<std::string(Handoff&)> approve;  // gives the link after the start(s)
    std::string problem;
  };
  std::vector<Case> cases = {
      {"the first of two starts",
       [](Handoff& t) {
         // Read before the second start, after which lastOpened() gives the newer address and its
         // state.
         std::string first = queryValue(t.lastOpened(), "state");
         EXPECT_EQ(t.svc.post("/api/galvoren/connect").status, 200);
         return "tessavine://connected?code=c&state=" + first;
       },
       kMismatch},
      {"ten minutes and a second later",
       [](Handoff& t) {
         // An approval counts for 600 s, and 601 s is the first whole second past that. The status
         // must already say that nothing is connecting, before any link arrives. The clock stays
         // ahead for the later cases, whose starts are timed by it.
         t.later(601s);
         EXPECT_EQ(t.status()["connecting"], false);
         return "tessavine://connected?code=c&state=" + queryValue(t.lastOpened(), "state");
       },
       kMismatch},
      {"another last character",
       [](Handoff& t) {
         std::string s = queryValue(t.lastOpened(), "state");
         // Always yields a different character: 'A' becomes 'B' and anything else becomes 'A'. The
         // length stays the same, so only the comparison of the value can refuse it.
         s.back() = s.back() == 'A' ? 'B' : 'A';
         return "tessavine://connected?code=c&state=" + s;
       },
       kMismatch},
      {"denied", [](Handoff& t) { return "tessavine://connected?error=denied&state=" + queryValue(t.lastOpened(), "state"); },
       "You chose Not now on Galvoren, so nothing was connected."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(svc.post("/api/galvoren/connect").status, 200);
    link(c.approve(*this));
    settleSwaps();
    core::json::Value st = status();
    EXPECT_EQ(st["connected"], false);
    EXPECT_EQ(st["connecting"], false) << "a refused approval drops the connection begun";
    EXPECT_EQ(st["problem"], c.problem);
  }
  // All four refusals happen before the exchange, so no code was sent to the service.
  EXPECT_TRUE(galvoren.exchanges().empty());
  // The second of two starts goes through.
  ASSERT_EQ(svc.post("/api/galvoren/connect").status, 200);
  ASSERT_EQ(svc.post("/api/galvoren/connect").status, 200);
  link("tessavine://connected?code=c&state=" + queryValue(lastOpened(), "state"));
  settleSwaps();
  EXPECT_EQ(status()["connected"], true);
  // A connection that succeeds also clears the problem left by the refusals before it.
  EXPECT_EQ(status()["problem"], "");
}

// A code-only link carries no state to match against a start made here, so a confirmation takes
// its place. Without an account or a service address the question is not even put.
TEST_F(Handoff, ACodeOnlyLinkConnectsOnlyWhenThePhotographerConfirms) {
  auto signOut = [](Handoff& t) {
    (void)t.svc.s->changeAppState([](appState& st) {
      st.token.clear();
      st.account.id.clear();
    });
  };
  // Signed out the gate answers for the routes: the connection's state is read from it.
  auto connection = [&] { return *core::json::parse(svc.s->galvoren.statusJSON()); };
  struct Case {
    std::string name;
    std::function<void(Handoff&)> before;
    std::function<bool()> confirm;
    // `asked` says whether the confirmation was called, `connected` whether a connection was
    // stored. "Not confirmed" is the case that tells them apart: asked, but not connected.
    bool asked, connected;
    std::string problem;
  } cases[] = {
      {"nobody to ask", nullptr, nullptr, false, false, kMismatch},
      {"not confirmed", nullptr, [] { return false; }, true, false, kMismatch},
      // Nothing to confirm for: a link from outside never connects an account nobody signed in to.
      {"signed out", signOut, [] { return true; }, false, false, kMismatch},
      {"no service address",
       [](Handoff& t) { t.svc.s->galvoren.replace(handoff::Client{"", std::nullopt}, kPage, nullptr, std::nullopt); },
       [] { return true; }, false, false, "Galvoren could not be reached."},
      {"confirmed", nullptr, [] { return true; }, true, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::atomic<bool> asked{false};
    // Wraps the case's answer to note that it was asked for. A case without one passes nullptr,
    // which stands for nobody to ask.
    svc.s->galvoren.SetConnectConfirm(c.confirm ? std::function<bool()>([&] {
      asked = true;
      return c.confirm();
    })
                                                : nullptr);
    if (c.before) c.before(*this);
    link("tessavine://connected?code=only");
    settleSwaps();
    EXPECT_EQ(asked, c.asked);
    EXPECT_EQ(connection()["problem"], c.problem);
    // Checked before the account and client are put back, so that it shows what the link alone
    // left on disk.
    EXPECT_EQ(fs::exists(fs::path(svc.s->data) / "galvoren.json"), c.connected);
    // Undoes what a case's `before` took away, for the next case and for the status route, which
    // needs a signed-in account. It also shows that signing in afterwards does not bring a refused
    // connection to life.
    signIn("A");
    svc.s->galvoren.replace(galvoren.client(), kPage, nullptr, galvoren.downloads());
    EXPECT_EQ(status()["connected"], c.connected);
  }
  // Of the five cases only the confirmed one reached the service.
  ASSERT_EQ(galvoren.exchanges().size(), 1u);
  // The device is copied from the body itself, so its value is left open. The code, the empty
  // verifier and the set of members are fixed.
  EXPECT_EQ(*core::json::parse(galvoren.exchanges()[0]), (core::json::Value{{"code", "only"}, {"device", (*core::json::parse(galvoren.exchanges()[0]))["device"]}, {"verifier", ""}}));

  // An approval answered after the photographer signed out keeps no token.
  ASSERT_EQ(svc.post("/api/galvoren/disconnect").status, 200);
  signOut(*this);
  // Calls the swap directly, past the checks made when a link arrives. The count of exchanges
  // going from 1 to 2 shows that the code was sent and that the answer was dropped afterwards,
  // because no account was there to own it.
  svc.s->galvoren.swapGalvorenCode("c", "", "");
  EXPECT_EQ(galvoren.exchanges().size(), 2u);
  EXPECT_FALSE(fs::exists(fs::path(svc.s->data) / "galvoren.json"));
  EXPECT_EQ(connection()["problem"], kMismatch);
  signIn("A");
  EXPECT_EQ(status()["connected"], false);
}

TEST_F(Handoff, AConnectionOwnedByNobodyCountsForNoAccount) {
  // The record holds a token and a name, yet with an empty owner neither is shown or used for
  // account "A".
  writeFile(fs::path(svc.s->data) / "galvoren.json", R"({"token":"tok-old","account":"Lind Photography","owner":"","since":"2024-05-01T10:00:00Z"})");
  EXPECT_EQ(status()["connected"], false);
  EXPECT_EQ(status()["account"], "");
  EXPECT_EQ(svc.post("/api/galvoren/choose").status, 409);
}

TEST_F(Handoff, AConnectionBelongsToTheAccountThatMadeIt) {
  connect();
  std::string file = readAll(fs::path(svc.s->data) / "galvoren.json");
  signIn("B");
  EXPECT_EQ(status()["connected"], false);
  EXPECT_EQ(status()["account"], "");
  Response w = svc.post("/api/galvoren/choose");
  EXPECT_EQ(w.status, 409);
  EXPECT_EQ(errorOf(w), "Connect Galvoren in Settings › Integrations first.");
  EXPECT_EQ(svc.post("/api/selection/download", R"({"folder":""})").status, 409);
  // Byte for byte the same: another account's requests must neither delete nor rewrite the record,
  // so that its owner finds the connection again without a new approval.
  EXPECT_EQ(readAll(fs::path(svc.s->data) / "galvoren.json"), file);
  signIn("A");
  EXPECT_EQ(status()["connected"], true);
  EXPECT_EQ(svc.post("/api/galvoren/choose").status, 200);
}

TEST_F(Handoff, ASelectionWaitsForTheConnectionAndOpensOnceMade) {
  link("tessavine://selection/" + kList);
  EXPECT_EQ(pending()["state"], "needsConnection");
  EXPECT_GT(tells.load(), 0);
  // No second link is sent. Making the connection is enough to load the list that was waiting.
  connect();
  eventually([&] { return pending()["state"] == "ready"; }, "ready after connecting");
  core::json::Value p = pending();
  EXPECT_EQ(p["name"], "Smiths");
  EXPECT_EQ(p["gallery"], "Weddings");
  EXPECT_EQ(p["count"], 3);
  // Three bodies of 7 bytes, "photo a" to "photo c".
  EXPECT_EQ(p["bytes"], 21);
  std::vector<std::string> members;
  for (const auto& [k, v] : p.items()) members.push_back(k);
  EXPECT_EQ(members, (std::vector<std::string>{"bytes", "count", "download", "gallery", "name", "problem", "state"}));
  // One entry means that the list was asked for once, and not before there was a connection.
  EXPECT_EQ(galvoren.lists(), std::vector<std::string>{kList});
}

TEST_F(Handoff, ADisconnectWhileLoadingForgetsTheTokenAndKeepsTheList) {
  const size_t items = keychain->size();
  connect();
  // Set after connect(), so that the approval itself succeeds and the 401 meets the loading of the
  // list. It counts as a disconnect: the keychain item and the file go, while the list id stays
  // pending.
  galvoren.setStatuses(200, 401, 200);
  link("tessavine://selection/" + kList);
  eventually([&] { return pending()["state"] == "needsConnection"; }, "needsConnection");
  EXPECT_EQ(status()["connected"], false);
  EXPECT_EQ(keychain->size(), items);
  EXPECT_FALSE(fs::exists(fs::path(svc.s->data) / "galvoren.json"));
  EXPECT_EQ(svc.s->selectionWait.pendingListID(), kList);
}

TEST_F(Handoff, ARefusedLinkShowsAndDismissEmpties) {
  link("tessavine://selection/" + kList.substr(1));
  core::json::Value p = pending();
  EXPECT_EQ(p["state"], "error");
  EXPECT_EQ(p["problem"], "This link could not be opened.");
  EXPECT_EQ(bodyOf(svc.post("/api/selection/dismiss")), core::json::Value::object());
  EXPECT_EQ(pending()["state"], "");
  EXPECT_EQ(pending()["problem"], "");
}

TEST_F(Handoff, UsingAFolderWithEveryPhotoMakesTheFolderOfLinks) {
  // Builds the same bytes as the selection from the first letter, "a.jpg" giving "photo a", so
  // that the sizes agree with the list.
  for (const char* n : {"a.jpg", "b.jpg", "c.jpg"}) writeFile(shoot / n, std::string("photo ") + n[0]);
  writeFile(shoot / "d.jpg", "not chosen");
  connect();
  openReady();
  Response w = svc.post("/api/selection/use", core::json::dump(core::json::Value{{"folder", shoot.string()}, {"allowCopy", false}}));
  ASSERT_EQ(w.status, 200) << w.body;
  core::json::Value a = bodyOf(w);
  fs::path made = shoot / "Tessavine selection - Smiths";
  EXPECT_EQ(a["folder"], made.string());
  EXPECT_EQ(a["found"], 3);
  EXPECT_EQ(a["total"], 3);
  EXPECT_EQ(a["missing"], core::json::Value::array());
  EXPECT_EQ(a["needCopyCount"], 0);
  // Two names for one file, the original and the one in the new folder: nothing was copied.
  EXPECT_EQ(fs::hard_link_count(shoot / "a.jpg"), 2u);
  EXPECT_TRUE(fs::equivalent(made / "b.jpg", shoot / "b.jpg"));
  EXPECT_FALSE(fs::exists(made / "d.jpg"));
  EXPECT_EQ(readAll(made / ".tessavine-selection").size(), 112u);
  // With every photo found the selection is used up, which is why the same request is then refused
  // with 409.
  EXPECT_EQ(pending()["state"], "");
  w = svc.post("/api/selection/use", core::json::dump(core::json::Value{{"folder", shoot.string()}}));
  EXPECT_EQ(w.status, 409);
  EXPECT_EQ(errorOf(w), "There is no Galvoren selection to open.");
}

TEST_F(Handoff, UsingAFolderAnswersWhatIsMissingAndWhatNeedsACopy) {
  std::vector<handoff::testing::FakePhoto> photos;
  // 62 photos are two more than the 60 names an answer lists, so the cut shows.
  for (int i = 0; i < 62; i++) photos.push_back({"p" + std::to_string(i) + ".jpg", std::string(10, 'x')});
  photos[0].listedSize = 11;  // a size that differs from the file here
  galvoren.setSelection("Smiths", "", photos);
  writeFile(shoot / "p0.jpg", std::string(10, 'x'));
  connect();
  openReady();
  // Answers as the system does for a hard link across file systems, which leaves copying as the
  // only way.
  selection::setLinker([](const std::string&, const std::string&) { return EXDEV; });
  // Nothing of the list there: no folder made.
  fs::path empty = shoot / "empty";
  fs::create_directories(empty);
  core::json::Value a = bodyOf(svc.post("/api/selection/use", core::json::dump(core::json::Value{{"folder", empty.string()}})));
  EXPECT_EQ(a["found"], 0);
  EXPECT_EQ(a["folder"], "");
  // The names stop at 60 but the bytes count all 62 photos: 11 for p0 and 61 times 10 for the
  // rest, 621 in all.
  EXPECT_EQ(a["missing"].size(), 60u);
  EXPECT_EQ(a["missingBytes"], 11 + 61 * 10);
  EXPECT_TRUE(fs::is_empty(empty));

  writeFile(shoot / "p1.jpg", std::string(10, 'x'));
  a = bodyOf(svc.post("/api/selection/use", core::json::dump(core::json::Value{{"folder", shoot.string()}})));
  EXPECT_EQ(a["found"], 1);
  // A file with the right name and another size is neither found nor missing. The 11 and 10 bytes
  // both round to 0.0 MB.
  EXPECT_EQ(a["different"], core::json::Value::array({"p0.jpg (Galvoren has 0.0 MB, your file is 0.0 MB)"}));
  EXPECT_EQ(a["needCopyCount"], 1);
  // Without allowCopy the answer only tells how much would have to be copied, here the one file of
  // 10 bytes, and makes no folder.
  EXPECT_EQ(a["needCopyBytes"], 10);
  EXPECT_EQ(a["folder"], "");
  // Of the 62 photos p0 is different and p1 is found, which leaves 60 of 10 bytes each.
  EXPECT_EQ(a["missingBytes"], 60 * 10);
  EXPECT_FALSE(fs::exists(shoot / "Tessavine selection - Smiths" / "p1.jpg"));
  a = bodyOf(svc.post("/api/selection/use", core::json::dump(core::json::Value{{"folder", shoot.string()}, {"allowCopy", true}})));
  EXPECT_EQ(a["needCopyCount"], 0);
  EXPECT_EQ(a["folder"], (shoot / "Tessavine selection - Smiths").string());
  EXPECT_EQ(pending()["state"], "ready") << "photos are missing: the selection stays";

  // The selection is still pending here, so the 400 comes from the folder alone: none given, or
  // one that does not exist.
  for (const char* bad : {"", "/no/such/folder"}) {
    Response w = svc.post("/api/selection/use", core::json::dump(core::json::Value{{"folder", bad}}));
    EXPECT_EQ(w.status, 400);
    EXPECT_EQ(errorOf(w), "Choose the folder your photos are in first.");
  }
}

TEST_F(Handoff, APhotoThatCannotBeCopiedIsAnsweredAsMissingAndTheOthersAreCopied) {
  // The third value is the listed size. Zero lets the pipe made below pass for the photo by its
  // size.
  galvoren.setSelection("Smiths", "", {{"a.jpg", "photo a"}, {"b.jpg", "photo b", 0}, {"c.jpg", "photo c"}});
  writeFile(shoot / "a.jpg", "photo a");
  writeFile(shoot / "c.jpg", "photo c");
  // Opening a pipe for reading blocks until something writes to it, so an attempt to copy it like
  // a file could hang the request.
  ASSERT_EQ(::mkfifo((shoot / "b.jpg").c_str(), 0600), 0);  // named like the photo, but never one to copy
  connect();
  openReady();
  selection::setLinker([](const std::string&, const std::string&) { return EXDEV; });
  Response w = svc.post("/api/selection/use", core::json::dump(core::json::Value{{"folder", shoot.string()}, {"allowCopy", true}}));
  ASSERT_EQ(w.status, 200) << w.body;
  core::json::Value a = bodyOf(w);
  fs::path made = shoot / "Tessavine selection - Smiths";
  EXPECT_EQ(a["folder"], made.string());
  EXPECT_EQ(a["total"], 3);
  EXPECT_EQ(a["found"], 2);
  EXPECT_EQ(a["missing"], core::json::Value::array({"b.jpg"}));
  EXPECT_EQ(a["needCopyCount"], 0);
  EXPECT_EQ(readAll(made / "a.jpg"), "photo a");
  EXPECT_EQ(readAll(made / "c.jpg"), "photo c");
  EXPECT_FALSE(fs::exists(made / "b.jpg"));
  EXPECT_EQ(pending()["state"], "ready") << "a photo is missing: the selection stays";
}

TEST_F(Handoff, DownloadingFetchesOnlyWhatIsMissing) {
  galvoren.setSelection("Smiths", "Weddings",
                        {{"a.jpg", "photo a"}, {"B.JPG", "photo b"}, {"c.jpg", "photo c"}, {"..", "x"}, {"sub/d.jpg", "d"}});
  // 18 bytes where 7 are listed. For a download the name alone decides that a photo is there, so
  // the photographer's own file is not overwritten.
  writeFile(shoot / "a.jpg", "mine, another size");
  connect();
  openReady();
  ASSERT_EQ(svc.post("/api/selection/download", core::json::dump(core::json::Value{{"folder", shoot.string()}})).status, 200);
  eventually([&] { return pending()["download"]["state"] == "done"; }, "done");
  core::json::Value d = pending()["download"];
  // Only B.JPG and c.jpg are fetched, 7 bytes each: a.jpg is there, and ".." and "sub/d.jpg" are
  // not plain file names.
  EXPECT_EQ(d["total"], 2);
  EXPECT_EQ(d["done"], 2);
  EXPECT_EQ(d["doneBytes"], 14);
  EXPECT_EQ(d["folder"], shoot.string());
  EXPECT_EQ(readAll(shoot / "a.jpg"), "mine, another size");
  EXPECT_EQ(readAll(shoot / "B.JPG"), "photo b");
  struct stat info{};
  ASSERT_EQ(::stat((shoot / "c.jpg").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  // Downloads are written under a temporary name first; none of those may remain once the state is
  // "done".
  for (const auto& e : fs::directory_iterator(shoot)) EXPECT_FALSE(e.path().filename().string().starts_with(".tessavine-download-"));
  EXPECT_FALSE(fs::exists(shoot / "d.jpg")) << "an original whose name holds a path is passed over";
  writeFile(shoot / "d.jpg", "d");
  Response w = svc.post("/api/selection/download", core::json::dump(core::json::Value{{"folder", shoot.string()}}));
  EXPECT_EQ(w.status, 409);
  EXPECT_EQ(errorOf(w), "Every photo is already in that folder.");
}

TEST_F(Handoff, AListedNameWithoutEndingFetchesItsOriginal) {
  galvoren.setSelection("Smiths", "", {{"IMG_1", "one"}, {"IMG_2", "two"}});
  // Counts as IMG_2 although its case and its ending differ, so only IMG_1 is left to fetch.
  writeFile(shoot / "img_2.png", "mine");
  connect();
  openReady();
  ASSERT_EQ(svc.post("/api/selection/download", core::json::dump(core::json::Value{{"folder", shoot.string()}})).status, 200);
  eventually([&] { return pending()["download"]["state"] == "done"; }, "done");
  EXPECT_EQ(pending()["download"]["total"], 1);
  EXPECT_EQ(readAll(shoot / "IMG_1"), "one");
  EXPECT_FALSE(fs::exists(shoot / "IMG_2"));
}

TEST_F(Handoff, EveryOriginalAlreadyThereIsDoneAtOnce) {
  fs::path albums = fs::path(svc.dir.path()) / "albums";
  ::setenv("TESSAVINE_ALBUMS_FOLDER", albums.c_str(), 1);
  fs::path into = albums / "Galvoren" / "Weddings - Smiths";
  fs::create_directories(into);
  // "here" is 4 bytes where 7 are listed; again the name is enough.
  for (const char* n : {"a.jpg", "b.jpg", "c.jpg"}) writeFile(into / n, "here");
  connect();
  openReady();
  // With no folder named, nothing to fetch is a finished download with a total of 0, whereas the
  // folder named in DownloadingFetchesOnlyWhatIsMissing gets a 409.
  ASSERT_EQ(svc.post("/api/selection/download", "{}").status, 200);
  eventually([&] { return pending()["download"]["state"] == "done"; }, "done");
  ::unsetenv("TESSAVINE_ALBUMS_FOLDER");
  core::json::Value d = pending()["download"];
  EXPECT_EQ(d["total"], 0);
  EXPECT_EQ(d["folder"], into.string());
  EXPECT_EQ(galvoren.fetched(), 0);
}

TEST_F(Handoff, DownloadingWithoutAFolderGoesUnderTheAlbumsFolder) {
  fs::path albums = fs::path(svc.dir.path()) / "albums";
  ::setenv("TESSAVINE_ALBUMS_FOLDER", albums.c_str(), 1);
  galvoren.setSelection("Smiths", "Weddings", {{"IMG_1.JPG", "one"}});
  connect();
  openReady();
  ASSERT_EQ(svc.post("/api/selection/download", "{}").status, 200);
  eventually([&] { return pending()["download"]["state"] == "done"; }, "done");
  ::unsetenv("TESSAVINE_ALBUMS_FOLDER");
  // The folder is named after the gallery and then the selection, under "Galvoren" in the albums
  // folder, and is made by the download.
  EXPECT_EQ(readAll(albums / "Galvoren" / "Weddings - Smiths" / "IMG_1.JPG"), "one");
}

TEST_F(Handoff, APhotoOfAnotherSizeFailsWhileTheRestArrive) {
  // Listed with 99 bytes but sent with 7. The mismatch fails this photo alone: the state ends as
  // "error" while `done` still counts the other two.
  galvoren.setSelection("Smiths", "", {{"a.jpg", "photo a", 99}, {"b.jpg", "photo b"}, {"c.jpg", "photo c"}});
  connect();
  openReady();
  ASSERT_EQ(svc.post("/api/selection/download", core::json::dump(core::json::Value{{"folder", shoot.string()}})).status, 200);
  eventually([&] { return pending()["download"]["state"] == "error"; }, "error");
  core::json::Value d = pending()["download"];
  EXPECT_EQ(d["problem"], "Some photos could not be downloaded. Check your connection and try again.");
  EXPECT_EQ(d["done"], 2);
  EXPECT_FALSE(fs::exists(shoot / "a.jpg"));
  EXPECT_TRUE(fs::exists(shoot / "b.jpg"));
  EXPECT_TRUE(fs::exists(shoot / "c.jpg"));
}

TEST_F(Handoff, APhotoThatNeverEndsStopsPastItsListedSize) {
  const std::string mib(1 << 20, 'p');
  // The listed size is the true 1 MiB, but the last value makes the fake go on sending, so the
  // download has to stop by its own count.
  galvoren.setSelection("Smiths", "", {{"a.jpg", mib, int64_t(mib.size()), true}, {"b.jpg", "photo b"}});
  connect();
  openReady();
  ASSERT_EQ(svc.post("/api/selection/download", core::json::dump(core::json::Value{{"folder", shoot.string()}})).status, 200);
  eventually([&] { return pending()["download"]["state"] == "error"; }, "error");
  EXPECT_EQ(pending()["download"]["problem"], "Some photos could not be downloaded. Check your connection and try again.");
  EXPECT_FALSE(fs::exists(shoot / "a.jpg"));
  EXPECT_EQ(readAll(shoot / "b.jpg"), "photo b");
  for (const auto& e : fs::directory_iterator(shoot)) EXPECT_FALSE(e.path().filename().string().starts_with(".tessavine-download-"));
  // The bound is 32 MiB, far above the listed 1 MiB, because buffers on the way take in bytes that
  // the download never reads.
  EXPECT_LT(galvoren.endlessSent(), size_t{32} << 20) << "the rest of the body was never read";
}

TEST_F(Handoff, ADownloadRunsOnceAndADismissCancelsIt) {
  std::vector<handoff::testing::FakePhoto> photos;
  for (int i = 0; i < 12; i++) photos.push_back({"p" + std::to_string(i) + ".jpg", "bytes"});
  galvoren.setSelection("Smiths", "", photos);
  // Slows each file so that the second request and the dismiss arrive while the download still
  // runs.
  galvoren.setFilePause(300ms);
  connect();
  openReady();
  std::string body = core::json::dump(core::json::Value{{"folder", shoot.string()}});
  ASSERT_EQ(svc.post("/api/selection/download", body).status, 200);
  Response w = svc.post("/api/selection/download", body);
  EXPECT_EQ(w.status, 409);
  EXPECT_EQ(errorOf(w), "These photos are already downloading.");
  // Waits for a first fetch, so that the dismiss meets a download at work and not one yet to
  // begin.
  eventually([&] { return galvoren.fetched() > 0; }, "a photo asked for");
  ASSERT_EQ(svc.post("/api/selection/dismiss").status, 200);
  // Lets the cancelled tasks end first; only then are the number of fetches and the content of the
  // folder final.
  svc.s->selectionWait.shutdown();
  core::json::Value d = pending()["download"];
  EXPECT_EQ(d["state"], "");
  EXPECT_LT(galvoren.fetched(), 12);
  for (const auto& e : fs::directory_iterator(shoot)) EXPECT_FALSE(e.path().filename().string().starts_with(".tessavine-download-"));
}

TEST_F(Handoff, AKeychainThatRefusesKeepsTheTokenForThisRunOnly) {
  // Set before connecting, so that the refusal meets the saving of the token.
  keychain->failWith = secrets::kRefused;
  connect();
  std::string file = readAll(fs::path(svc.s->data) / "galvoren.json");
  // The bare word also rules out "tokenSealed": neither form of the token may reach the file. The
  // connection still works from memory.
  EXPECT_EQ(file.find("token"), std::string::npos) << file;
  EXPECT_EQ(status()["connected"], true);
  // The keychain answers again, so the fresh connection below finds no token because none was
  // stored, not because it was refused.
  keychain->failWith = 0;
  // The next run reads the file alone: not connected.
  handoff::galvorenConnection next;
  next.tie(handoff::Ties{.data = svc.s->data, .accountID = [] { return std::string("A"); }});
  EXPECT_FALSE(next.galvorenToken().second);
}

TEST_F(Handoff, APlainTokenIsReadAndSealedAtTheNextSave) {
  fs::path data = fs::path(svc.dir.path()) / "other";
  fs::create_directories(data);
  writeFile(data / "galvoren.json", R"({"token":"plain","account":"Lind","owner":"A","since":"2026-12-01T10:00:00Z"})");
  handoff::galvorenConnection g;
  g.tie(handoff::Ties{.data = data.string(), .accountID = [] { return std::string("A"); }});
  EXPECT_EQ(g.galvorenToken(), (std::pair<std::string, bool>{"plain", true}));
  g.replace(galvoren.client(), "", nullptr, std::nullopt);
  // The link finished below is code-only and would be refused without a confirmation.
  g.SetConnectConfirm([] { return true; });
  g.finishConnect(handoff::Link{.Kind = "connected", .Code = "x", .CodeOnly = true});
  g.shutdown();
  std::string file = readAll(data / "galvoren.json");
  // The quotes matter: they keep the search from matching "tokenSealed", which has to be there.
  EXPECT_EQ(file.find("\"token\""), std::string::npos) << file;
  EXPECT_NE(file.find("\"tokenSealed\""), std::string::npos) << file;
  EXPECT_EQ(g.galvorenToken().first, "tok-x");
}

TEST_F(Handoff, ANewSelectionLinkReplacesTheOneBeforeAndStopsItsDownload) {
  std::vector<handoff::testing::FakePhoto> photos;
  for (int i = 0; i < 8; i++) photos.push_back({"p" + std::to_string(i) + ".jpg", "bytes"});
  galvoren.setSelection("First", "", photos);
  galvoren.setFilePause(300ms);
  connect();
  openReady();
  ASSERT_EQ(svc.post("/api/selection/download", core::json::dump(core::json::Value{{"folder", shoot.string()}})).status, 200);
  galvoren.setSelection("Second", "", {{"a.jpg", "a"}});
  // As long as kList, so that it is accepted as a list id, but different from it.
  const std::string second = "fedcba9876543210fedcba98";
  link("tessavine://selection/" + second);
  // Read without waiting, so the record must be emptied while the link is received and not when
  // the old download ends.
  EXPECT_EQ(pending()["download"]["state"], "") << "the download record is emptied at once";
  eventually([&] { return pending()["state"] == "ready"; }, "the second ready");
  EXPECT_EQ(pending()["name"], "Second");
  // Waits for the old download's tasks to end and then reads again: whatever they do last must not
  // write over the new selection's record.
  svc.s->selectionWait.shutdown();
  EXPECT_EQ(pending()["download"]["state"], "");
  EXPECT_EQ(pending()["name"], "Second");
}

// Runs without the fixture, so no client is put in place, and the keychain and opener are set and
// taken back by hand. Connecting must fail before an address is opened.
TEST(HandoffUnset, WithoutTheServiceNothingIsSent) {
  secrets::useKeychain(std::make_shared<secrets::FakeKeychain>());
  albumtest::Service svc;
  std::vector<std::string> opened;
  setOpener([&](const std::string& a) { opened.push_back(a); });
  Response w = svc.post("/api/galvoren/connect");
  EXPECT_EQ(w.status, 500);
  EXPECT_EQ(errorOf(w), "Couldn't connect to Galvoren. Try again.");
  EXPECT_TRUE(opened.empty());
  // Even here a selection link is kept waiting for a connection and not refused.
  svc.s->selectionWait.ReceiveLink("tessavine://selection/" + kList);
  EXPECT_EQ(bodyOf(svc.get("/api/selection/pending"))["state"], "needsConnection");
  svc.s->selectionWait.ReceiveLink("tessavine://connect");
  EXPECT_EQ(bodyOf(svc.get("/api/selection/pending"))["problem"], "Tessavine could not start connecting. Please try again.");
  setOpener(nullptr);
  secrets::useKeychain(nullptr);
}

}  // namespace
}  // namespace studio
