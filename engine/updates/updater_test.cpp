#include "updates/updater.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <thread>

#include "accounts/testing.h"
#include "certpin/testcert.h"
#include "core/log.h"
#include "updates/release_testing.h"

namespace updates {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using testing::readAll;
using testing::writeAll;

// An updater running 0.5.21 against the fake online service, which announces `latest` and serves
// its archive (cut after `cutAt` bytes when set).
struct Updates : ::testing::Test {
  accounts::testing::FakeService service;
  certpin::testing::TempDir dir;
  // Members are built in the order declared: the signer and the archive must come before the
  // release that is made from them.
  testing::signer keys;
  std::string archive = std::string(300 * 1024, 'z');
  Release latest = keys.release("0.6.0", archive, {"Pages turn faster.", "Covers print sharper."});
  bool announce = true;
  // Atomic, since the server answers on threads of its own; -1 serves the whole archive.
  std::atomic<int> cutAt{-1};
  std::atomic<int> downloads{0};
  // What the status said while the server was answering the download; by the time lookForUpdate()
  // returns, that state is gone.
  std::string stateWhileDownloading;
  std::string token = "t-1";
  std::string base;
  bool appFails = false;
  // Last, so that it is destroyed first: its destructor waits for the turn under way, whose
  // callbacks still use the members above.
  updater u;

  void SetUp() override {
    base = service.base();
    service.answer([this](const httplib::Request& r, httplib::Response& w) {
      if (r.path == "/v1/app/latest") {
        core::json::Value v = core::json::Value::object();
        v["mac"] = core::json::Value::object();
        // The release is turned to JSON at each request, so assigning to `latest` is enough to
        // announce another. Without `announce` the answer is well formed but names no Linux
        // release.
        if (announce) v["linux"] = core::json::parse(core::json::to_text(latest)).value();
        w.set_content(core::json::dump(v), "application/json");
      } else if (r.path == "/v1/app/download/linux") {
        ++downloads;
        stateWhileDownloading = u.now().state;
        std::string body = archive;
        // The short body is sent as a complete answer, so the updater can tell it was cut only by
        // comparing it with the announced size.
        if (cutAt >= 0) body.resize(static_cast<size_t>(cutAt.load()));
        w.set_content(body, "application/octet-stream");
      } else {
        w.status = 404;
      }
    });
    certpin::HTTPTransport trust = service.trust();
    auto pinned = certpin::TransportWithPins("127.0.0.1", &trust, {service.pin()});
    u.tie(Ties{.data = dir.path(),
               .online =
                   [this, pinned] {
                     // Built anew at each call, so a test that changes `base` is heard at the next
                     // check.
                     online::Caller c;
                     c.base = base;
                     c.ordinary = online::Client{pinned};
                     c.upload = c.ordinary;
                     return c;
                   },
               .releaseClient =
                   [pinned] {
                     online::Client c{pinned, 0ms};
                     c.stall = 60s;
                     c.http1 = true;
                     return c;
                   },
               .app =
                   [this] {
                     if (appFails) throw std::runtime_error("app.json went away mid-read");
                     return appView{token, "auto"};
                   }});
    u.replaceable = [] { return core::Status{}; };  // the test program is no install tree
    // Set directly rather than through EnableUpdates, so no loop runs and the checks are only
    // those the test makes.
    u.set([](updateStatus& s) { s.version = "0.5.21"; });
  }
  std::vector<std::string> paths() {
    std::vector<std::string> out;
    for (const auto& c : service.calls()) out.push_back(c.path);
    return out;
  }
  // Spelled out rather than asked of the updater, so the file name is tested too. It fits version
  // 0.6.0 only.
  std::string ready() { return u.folder() + "/Tessavine-linux-0.6.0.tar.gz"; }
  // A release tree of the user's own that the real installer takes as the running program's,
  // with the loop started on it.
  std::string installOwnTree() {
    const std::string tree = dir.path() + "/Tessavine";
    fs::create_directories(tree + "/bin");
    fs::create_directories(tree + "/share/tessavine");
    writeAll(tree + "/bin/tessavine", "");
    // The marker that makes a folder an install tree; without it runningApp refuses the tree
    // before the archive is unpacked.
    writeAll(tree + "/share/tessavine/self-contained", "");
    u.installer = [tree](const std::string& path, bool reopen) { return installUpdate(path, reopen, tree + "/bin/tessavine"); };
    // Keeps the loop asleep for the whole test, so that its own check can't disturb the download
    // counts.
    u.firstWait = 1h;
    u.EnableUpdates("0.5.21", [] {});
    return tree;
  }
};

TEST_F(Updates, ANewerReleaseComesDownAndWaitsReadyWithItsNotes) {
  ASSERT_TRUE(u.lookForUpdate());
  EXPECT_EQ(stateWhileDownloading, "downloading");
  updateStatus s = u.updateNow();
  EXPECT_EQ(s.state, "ready");
  EXPECT_EQ(s.latest, "0.6.0");
  EXPECT_EQ(s.done, latest.size);
  EXPECT_EQ(s.total, latest.size);
  EXPECT_EQ(s.notes, latest.notes);
  EXPECT_EQ(s.mode, "auto");
  EXPECT_FALSE(s.foundAt.is_zero());
  EXPECT_FALSE(s.checkedAt.is_zero());
  EXPECT_EQ(readAll(ready()), archive);
  // The first call is the check for the latest release, which already carries the token.
  EXPECT_EQ(service.calls().front().header("Authorization"), "Bearer t-1");
  EXPECT_EQ(u.savedNotes().at("0.6.0"), latest.notes);

  // The ready archive is not fetched again, and a failing check leaves it ready.
  ASSERT_TRUE(u.lookForUpdate());
  EXPECT_EQ(downloads, 1);
  service.fail("GET", "/v1/app/latest", 500, "down for a moment");
  // The check itself reports failure, while the archive it found earlier stays on offer.
  EXPECT_FALSE(u.lookForUpdate());
  EXPECT_EQ(u.updateNow().state, "ready");
}

TEST_F(Updates, NothingNewerIsUpToDateAndEmptiesTheFolder) {
  // Two ways to have nothing newer: first no Linux release is announced at all, then one equal to
  // the running version.
  for (bool withRelease : {false, true}) {
    announce = withRelease;
    latest = keys.release("0.5.21", archive, {"Already here."});
    // Leftovers of earlier updates, a folder and a part file of another version, both of which the
    // check has to clear.
    fs::create_directories(u.folder() + "/unpacked");
    writeAll(u.folder() + "/Tessavine-linux-0.5.9.tar.gz.part", "old");
    ASSERT_TRUE(u.lookForUpdate());
    EXPECT_EQ(u.updateNow().state, "upToDate") << withRelease;
    // The folder itself must survive the tidying, as is_empty throws on a path that doesn't exist.
    EXPECT_TRUE(fs::is_empty(u.folder())) << withRelease;
  }
  EXPECT_EQ(downloads, 0);
  // A check naming the running version still keeps its notes and shows them as its own.
  EXPECT_EQ(u.now().ownNotes, std::vector<std::string>{"Already here."});
}

TEST_F(Updates, ACutDownloadIsResumedWithARangeAtTheNextCheck) {
  cutAt = 100 * 1024;
  EXPECT_FALSE(u.lookForUpdate());
  EXPECT_EQ(u.updateNow().state, "failed");
  // The 102400 bytes that came are kept beside the final name, so the next check asks for byte
  // 102400 onwards.
  EXPECT_EQ(fs::file_size(ready() + ".part"), 100u * 1024);
  cutAt = -1;
  ASSERT_TRUE(u.lookForUpdate());
  EXPECT_EQ(service.last().header("Range"), "bytes=102400-");
  EXPECT_EQ(u.updateNow().state, "ready");
  EXPECT_EQ(readAll(ready()), archive);
}

TEST_F(Updates, ACompleteArchiveOnDiskIsReadyWithoutATransfer) {
  fs::create_directories(u.folder());
  writeAll(ready(), archive);
  ASSERT_TRUE(u.lookForUpdate());
  EXPECT_EQ(u.updateNow().state, "ready");
  EXPECT_EQ(downloads, 0);
}

TEST_F(Updates, SignedOutOrWithoutAServiceNoRequestGoesOut) {
  token.clear();
  EXPECT_FALSE(u.lookForUpdate());
  EXPECT_EQ(u.updateNow().state, "signedOut");
  // The token is put back so that the second half fails for the missing service alone.
  token = "t-1";
  base.clear();
  EXPECT_FALSE(u.lookForUpdate());
  EXPECT_EQ(u.updateNow().state, "off") << "no check can bring a version";
  EXPECT_EQ(service.count(), 0);
}

// The page follows a check it asked for until "checkedAt" moves (or the state says none is
// coming): a check that can't be made must end at once, with the state that says why.
TEST_F(Updates, ACheckThatCantBeMadeEndsAtOnceWithTheStateThatSaysWhy) {
  struct row {
    const char* name;
    // Takes the fixture as an argument and is run inside the loop, after the reset, so one row's
    // change doesn't reach the next.
    std::function<void(Updates&)> make;
    std::string state;  // empty: left as it was
    std::string message;
    bool asks;  // whether the service is asked at all
  };
  // The copy that can't replace itself is the one row that asks the service: that question comes
  // up only once a newer version has been named, just before its download.
  const std::vector<row> rows = {
      {"signed out", [](Updates& t) { t.token.clear(); }, "signedOut", "", false},
      {"no online service", [](Updates& t) { t.base.clear(); }, "off", "", false},
      {"no running version", [](Updates& t) { t.u.set([](updateStatus& s) { s.version.clear(); }); }, "off", "", false},
      {"a copy that can't replace itself", [](Updates& t) { t.u.replaceable = [] { return canUpdateItself(); }; }, "failed",
       kNotFromApp, true},
      {"an unexpected failure", [](Updates& t) { t.appFails = true; }, "", "", false},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    token = "t-1";
    base = service.base();
    appFails = false;
    u.replaceable = [] { return core::Status{}; };
    // Starts each row from a finished, quiet status with no check time, so that a time found
    // afterwards was set by this row's check.
    u.set([](updateStatus& s) {
      s.version = "0.5.21";
      s.state = "upToDate";
      s.message.clear();
      s.checkedAt = core::Time{};
    });
    r.make(*this);
    const int before = service.count();
    if (r.state.empty()) {
      // The exception reaches the caller, yet the check must still note its time, or a page
      // waiting for it would wait on.
      EXPECT_ANY_THROW(u.lookForUpdate());
    } else {
      EXPECT_FALSE(u.lookForUpdate());
    }
    // updateNow() reads the mode through the same callback and would throw as well.
    appFails = false;
    const updateStatus s = u.updateNow();
    EXPECT_FALSE(s.checkedAt.is_zero()) << "the check ended";
    EXPECT_TRUE(toJSON(s).contains("checkedAt"));
    if (!r.state.empty()) {
      EXPECT_EQ(s.state, r.state);
    }
    EXPECT_EQ(s.message, r.message);
    // The service counts calls over all rows, so only the growth since this row began is compared.
    EXPECT_EQ(service.count() > before, r.asks);
    EXPECT_EQ(downloads, 0);
  }
}

TEST_F(Updates, ACopyThatCantReplaceItselfFetchesNothing) {
  u.replaceable = [] { return canUpdateItself(); };
  EXPECT_FALSE(u.lookForUpdate());
  updateStatus s = u.updateNow();
  EXPECT_EQ(s.state, "failed");
  EXPECT_EQ(s.message, kNotFromApp);
  // A version that can't be installed isn't named either, so that the page doesn't promise it.
  EXPECT_EQ(s.latest, "");
  EXPECT_EQ(downloads, 0);
  EXPECT_FALSE(u.canInstallNow());
}

TEST_F(Updates, ADownloadThrownAwayIsLoggedWithItsReason) {
  struct row {
    const char* name;
    std::function<void(Updates&)> spoil;
  };
  // The damaged archive keeps its length, so only its digest gives it away. The unsigned one has
  // the right bytes and digest, but a signature made for 0.6.1 over the same bytes.
  const std::vector<row> rows = {
      {"damaged", [](Updates& t) { t.archive[10] = 'y'; }},
      {"unsigned", [](Updates& t) { t.latest.signature = t.keys.release("0.6.1", t.archive, {}).signature; }},
  };
  for (const row& r : rows) {
    // Both are made again for each row, because the spoiling changes them in place.
    archive = std::string(300 * 1024, 'z');
    latest = keys.release("0.6.0", archive, {});
    r.spoil(*this);
    // Emptied so that the line found below was logged by this row.
    core::log_tail_reset();
    EXPECT_FALSE(u.lookForUpdate()) << r.name;
    updateStatus s = u.updateNow();
    EXPECT_EQ(s.state, "failed") << r.name;
    // With an empty message the search below would be content with any line of the update.
    ASSERT_FALSE(s.message.empty()) << r.name;
    EXPECT_NE(core::log_tail().find("update: " + s.message), std::string::npos) << r.name << "\n" << core::log_tail();
    EXPECT_FALSE(fs::exists(ready())) << r.name;
  }
}

TEST_F(Updates, AnUnreachableServiceIsOfflineWithoutAMessage) {
  // Nothing is expected to listen on this port, so the connection itself fails. That is told apart
  // from a service that answers with an error, and it is shown without a text.
  base = "https://127.0.0.1:1";
  EXPECT_FALSE(u.lookForUpdate());
  updateStatus s = u.updateNow();
  EXPECT_EQ(s.state, "offline");
  EXPECT_EQ(s.message, "");
}

TEST_F(Updates, WithoutAVersionTheLoopNeverStartsAndReadsOff) {
  updater off;
  off.tie(Ties{.data = dir.path(), .app = [] { return appView{"t", ""}; }});
  // With no wait, a loop started by mistake would check at once and show up in checks() within the
  // 50 ms below.
  off.firstWait = 0ms;
  off.EnableUpdates("", [] {});
  off.wake();
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(off.updateNow().state, "off");
  EXPECT_EQ(off.checks(), 0);
}

TEST_F(Updates, TheLoopChecksAfterItsFirstWaitAndAgainWhenWoken) {
  u.firstWait = 0ms;
  u.EnableUpdates("0.5.21", [] {});
  // Polls for at most 5 seconds (1000 times 5 ms) and goes on as soon as the check has ended.
  for (int i = 0; i < 1000 && u.checks() < 1; ++i) std::this_thread::sleep_for(5ms);
  ASSERT_EQ(u.checks(), 1);
  u.wake();
  for (int i = 0; i < 1000 && u.checks() < 2; ++i) std::this_thread::sleep_for(5ms);
  EXPECT_EQ(u.checks(), 2) << "woken long before its two hours";
}

TEST_F(Updates, NotesOfTheRunningVersionHeardBeforeTheUpdateShowAtTheFirstStatus) {
  u.hearNotes(Release{.version = "0.5.22"});  // announced without notes: nothing kept
  EXPECT_FALSE(fs::exists(dir.path() + "/whats-new.json"));
  u.hearNotes(latest);
  // Plays the program after the update: it shares nothing with the first updater but the data
  // folder, so the notes can only come from whats-new.json.
  updater next;
  next.tie(Ties{.data = dir.path(), .app = [] { return appView{}; }});
  // Holds back the first check, so the status read below is the one from before any check.
  next.firstWait = 1h;
  next.EnableUpdates("0.6.0", [] {});
  EXPECT_EQ(next.updateNow().ownNotes, latest.notes);
  EXPECT_EQ(next.updateNow().state, "checking");
}

TEST_F(Updates, InstallingNowQuitsOnceAndTheCloseDoesNotInstallAgain) {
  std::vector<bool> installs;
  u.installer = [&](const std::string& path, bool reopen) {
    EXPECT_EQ(path, ready());
    installs.push_back(reopen);
    return core::Status{};
  };
  // Atomic because the quit callback runs later, outside installNow(), while the test polls it.
  std::atomic<int> quits{0};
  u.EnableUpdates("0.5.21", [&] { ++quits; });
  EXPECT_FALSE(u.canInstallNow());
  ASSERT_TRUE(u.lookForUpdate());
  ASSERT_TRUE(u.canInstallNow());
  ASSERT_TRUE(u.installNow());
  EXPECT_EQ(u.updateNow().state, "installing");
  EXPECT_EQ(readAll(dir.path() + "/updated-from.txt"), "0.5.21");
  // Quitting after installNow() also comes through here; a second install would start a second
  // swap for the same tree.
  u.InstallUpdateOnClose();
  EXPECT_EQ(installs, std::vector<bool>{true});
  EXPECT_EQ(quits, 0) << "the answer leaves first";
  // Waits up to 2 seconds (400 times 5 ms), well over the 0.7 s that installNow() leaves for its
  // answer to go out.
  for (int i = 0; i < 400 && quits == 0; ++i) std::this_thread::sleep_for(5ms);
  EXPECT_EQ(quits, 1);
}

TEST_F(Updates, QuittingWithAVersionReadyInstallsWithoutReopening) {
  std::vector<bool> installs;
  u.installer = [&](const std::string&, bool reopen) {
    installs.push_back(reopen);
    return core::Status{};
  };
  u.InstallUpdateOnClose();
  EXPECT_TRUE(installs.empty()) << "nothing ready";
  ASSERT_TRUE(u.lookForUpdate());
  // The installer is told not to reopen, since the user has just quit the program.
  u.InstallUpdateOnClose();
  EXPECT_EQ(installs, std::vector<bool>{false});
}

TEST_F(Updates, AChangedArchiveIsDeletedAndFetchedAgainAtTheNextCheck) {
  int installs = 0;
  u.installer = [&](const std::string&, bool) {
    ++installs;
    return core::Status{};
  };
  u.EnableUpdates("0.5.21", [] {});
  ASSERT_TRUE(u.lookForUpdate());
  // Same length, other bytes: only hashing the archive again before the install can notice it.
  writeAll(ready(), std::string(archive.size(), 'y'));
  auto put = u.installNow();
  ASSERT_FALSE(put);
  EXPECT_EQ(put.error().message(), std::string("The new version couldn't be installed: ") + kChangedFile);
  // The check comes before the installer, which must not see a changed file.
  EXPECT_EQ(installs, 0);
  EXPECT_FALSE(fs::exists(ready()));
  // A note left behind by a failed install could make the next start claim that it came by an
  // update.
  EXPECT_FALSE(fs::exists(dir.path() + "/updated-from.txt"));
  EXPECT_EQ(u.updateNow().state, "failed");
  EXPECT_FALSE(u.canInstallNow());
  ASSERT_TRUE(u.lookForUpdate());
  EXPECT_EQ(downloads, 2);
  EXPECT_EQ(u.updateNow().state, "ready");
}

TEST_F(Updates, AnArchiveRefusedForWhatItHoldsIsDeletedOnBothRoadsAndFetchedAnew) {
  using testing::entry;
  const std::string tree = installOwnTree();
  // Each archive is properly signed, so it downloads and becomes ready, and is refused only when
  // unpacked. The one without a program unpacks to its end before it is refused. The last reason
  // stops at the colon because libarchive's own words follow.
  struct {
    std::string what;
    std::string archive;
    std::string reason;
  } archives[] = {
      {"an entry outside its folder",
       testing::tarball({{"Tessavine-0.6.0/bin/tessavine", entry::file, "new", 0755}, {"../x", entry::file, "x"}}),
       "the new version holds a file outside its folder (../x)"},
      {"a pipe", testing::tarball({{"Tessavine-0.6.0/bin/tessavine", entry::file, "new", 0755}, {"Tessavine-0.6.0/pipe", entry::fifo}}),
       "the new version holds a file outside its folder (Tessavine-0.6.0/pipe)"},
      {"no program", testing::tarball({{"Tessavine-0.6.0/README", entry::file, "words"}}),
       "the new version " + ready() + " has no app in it"},
      {"not a tarball", std::string(2048, 'z'), "the new version " + ready() + " can't be opened: "},
  };
  // Each refusal deletes the archive, so every pass has to download once more, though the version
  // stays 0.6.0.
  int fetched = 0;
  for (const auto& a : archives) {
    for (bool onRequest : {true, false}) {
      SCOPED_TRACE(a.what + (onRequest ? ", on request" : ", on quitting"));
      archive = a.archive;
      latest = keys.release("0.6.0", archive);
      core::log_tail_reset();
      ASSERT_TRUE(u.lookForUpdate());
      ASSERT_EQ(downloads, ++fetched);
      ASSERT_TRUE(u.canInstallNow());
      if (onRequest) {
        auto put = u.installNow();
        ASSERT_FALSE(put);
        EXPECT_TRUE(put.error().message().starts_with("The new version couldn't be installed: " + a.reason)) << put.error().message();
      } else {
        u.InstallUpdateOnClose();
      }
      updateStatus s = u.updateNow();
      EXPECT_EQ(s.state, "failed");
      EXPECT_TRUE(s.message.starts_with("The new version couldn't be installed: " + a.reason)) << s.message;
      EXPECT_NE(core::log_tail().find("update: The new version couldn't be installed: " + a.reason), std::string::npos)
          << core::log_tail();
      EXPECT_FALSE(fs::exists(ready()));
      EXPECT_FALSE(u.canInstallNow());
      EXPECT_FALSE(fs::exists(dir.path() + "/updated-from.txt"));
      EXPECT_TRUE(fs::is_regular_file(tree + "/share/tessavine/self-contained")) << "the running tree stays";
    }
  }
  // Fetched anew, a sound archive is ready again.
  ASSERT_TRUE(u.lookForUpdate());
  EXPECT_EQ(downloads, fetched + 1);
  EXPECT_EQ(u.updateNow().state, "ready");
}

// Stands in for the disk and the process while an archive is checked and unpacked: the n-th
// file opened from now on fails to open, or its reads fail once `readsLeft` have gone through,
// or every write of an unpacked file fails; each with the errno given.
struct failingFiles {
  // The values share their names with system calls, which is why the calls below are written with
  // a leading ::.
  enum what { none, open, read, write } at = none;
  int nth = 1;
  int readsLeft = 0;
  int err = 0;
  std::string opened;  // the path of the n-th file opened

  void use() {
    // The counters are shared pointers because the callbacks may be copied, and every copy must
    // count the same opens and reads. The callbacks also hold `this`, so the object must live as
    // long as they are in use.
    auto opens = std::make_shared<int>(0);
    auto failing = std::make_shared<int>(-1);
    auto left = std::make_shared<int>(readsLeft);
    testing::useFileCalls({
        .open = [this, opens, failing](const char* path) {
          const bool it = ++*opens == nth;
          if (it) opened = path;
          if (it && at == open) {
            errno = err;
            return -1;
          }
          int fd = ::open(path, O_RDONLY | O_CLOEXEC);
          // Remembers the descriptor of the n-th file, so that reads of other files neither fail
          // nor use up `readsLeft`.
          if (it) *failing = fd;
          return fd;
        },
        .read = [this, failing, left](int fd, void* buf, size_t size) -> ssize_t {
          // With `readsLeft` 1 the first read finds 1, goes through and leaves 0; the second finds
          // 0 and fails. With 0 the very first read fails.
          if (at == read && fd == *failing && (*left)-- <= 0) {
            errno = err;
            return -1;
          }
          return ::read(fd, buf, size);
        },
        .write = [this](int fd, const void* buf, size_t size) -> ssize_t {
          // Writes fail whatever file they belong to; `nth` plays no part here.
          if (at == write) {
            errno = err;
            return -1;
          }
          return ::write(fd, buf, size);
        },
    });
  }
  // Puts the ordinary file calls back even when an assertion leaves the test early.
  ~failingFiles() { testing::useFileCalls({}); }
};

// An archive is deleted and fetched anew only when what it holds is at fault; when the machine
// failed while it was checked or unpacked, it is kept, still ready, and goes in at the next try.
TEST_F(Updates, AnArchiveIsJudgedByWhatItHoldsOrWhatTheMachineDid) {
  using testing::entry;
  const std::string tree = installOwnTree();
  // More than one read's worth that doesn't compress, so that reading it goes on after the start.
  std::string big(300 * 1024, '\0');
  uint32_t x = 7;
  // A fixed seed gives the same bytes at each run. The top byte is taken because the low bits of
  // such a generator repeat after a few steps and would compress.
  for (char& c : big) c = static_cast<char>((x = x * 1664525u + 1013904223u) >> 24);
  const entry program{"T/bin/tessavine", entry::file, "new", 0755};
  const entry library{"T/lib/libbig.so", entry::file, big, 0755};
  const std::string sound = testing::tarball({program, library});
  // Signed as it is, half an archive passes the check of its digest; only the unpacking meets the
  // early end.
  std::string cut = sound.substr(0, sound.size() / 2);

  struct row {
    std::string what;
    std::string archive;
    failingFiles::what at = failingFiles::none;
    int nth = 1;  // 1: the check's own read of the file, 2: the unpacking's
    int readsLeft = 0;
    int err = 0;
    std::string reason;  // how the message goes on, with {} for the unpacked folder and {a} for the archive
    bool deleted = false;
  };
  // In the first five rows two entries claim one path, and the message names the call that met the
  // clash. In the row where memory runs out, `nth` 2 and `readsLeft` 1 let the unpacking read its
  // first block, which holds the small program, and fail in the middle of the big library.
  const std::vector<row> rows = {
      // What the archive holds.
      {"a file then a folder at one path", testing::tarball({program, {"T/lib", entry::file, "x"}, {"T/lib/", entry::folder}}),
       failingFiles::none, 1, 0, 0, "mkdir {}/T/lib: not a directory", true},
      {"a file then a file under it", testing::tarball({program, {"T/lib", entry::file, "x"}, {"T/lib/a", entry::file, "y"}}),
       failingFiles::none, 1, 0, 0, "mkdir {}/T/lib: not a directory", true},
      {"a link over a folder", testing::tarball({program, {"T/lib/", entry::folder}, {"T/lib", entry::link, "bin"}}),
       failingFiles::none, 1, 0, 0, "symlink bin {}/T/lib: file exists", true},
      {"a link over a file", testing::tarball({program, {"T/lib", entry::file, "x"}, {"T/lib", entry::link, "bin"}}),
       failingFiles::none, 1, 0, 0, "symlink bin {}/T/lib: file exists", true},
      {"a file over a folder", testing::tarball({program, {"T/lib/", entry::folder}, {"T/lib", entry::file, "x"}}),
       failingFiles::none, 1, 0, 0, "open {}/T/lib: is a directory", true},
      {"cut short", cut, failingFiles::none, 1, 0, 0, "", true},
      // What the machine did.
      {"the check can't open it", sound, failingFiles::open, 1, 0, EMFILE, "open {a}: too many open files", false},
      {"the check can't read it", sound, failingFiles::read, 1, 0, EIO, "read {a}: input/output error", false},
      {"the unpacking can't open it", sound, failingFiles::open, 2, 0, EMFILE,
       "the new version {a} can't be opened: open {a}: too many open files", false},
      {"the unpacking can't read its start", sound, failingFiles::read, 2, 0, EIO,
       "the new version {a} can't be opened: read {a}: input/output error", false},
      {"memory runs out reading it half-way", sound, failingFiles::read, 2, 1, ENOMEM, "read {a}: cannot allocate memory", false},
      {"no space for the new tree", sound, failingFiles::write, 1, 0, ENOSPC, "write {}/T/", false},
  };
  int fetched = 0;
  // Every pass gets a version of its own, 0.6.1 up to 0.6.24 for twelve rows on two roads, so an
  // archive kept by one pass can't spare the next its download.
  int version = 0;
  for (const row& r : rows) {
    for (bool onRequest : {true, false}) {
      SCOPED_TRACE(r.what + (onRequest ? ", on request" : ", on quitting"));
      archive = r.archive;
      latest = keys.release("0.6." + std::to_string(++version), archive);
      const std::string path = u.folder() + "/Tessavine-linux-" + latest.version + ".tar.gz";
      const std::string unpacked = u.folder() + "/unpacked";
      std::string reason = r.reason;
      for (auto [mark, with] : {std::pair<std::string, std::string>{"{a}", path}, {"{}", unpacked}}) {
        // Replaces each occurrence, since the messages about opening name the archive twice.
        for (size_t at; (at = reason.find(mark)) != std::string::npos;) reason.replace(at, mark.size(), with);
      }
      ASSERT_TRUE(u.lookForUpdate());
      ASSERT_EQ(downloads, ++fetched);
      ASSERT_TRUE(u.canInstallNow());
      // Made only after the download, so that the count of opened files begins with the install:
      // the check opens the archive first, the unpacking second.
      failingFiles files{.at = r.at, .nth = r.nth, .readsLeft = r.readsLeft, .err = r.err};
      files.use();
      if (onRequest) {
        EXPECT_FALSE(u.installNow());
      } else {
        u.InstallUpdateOnClose();
      }
      // The check further down has to read the kept archive, so the failures must end here.
      testing::useFileCalls({});
      if (r.at == failingFiles::open || r.at == failingFiles::read) {
        // Shows that the failure struck the archive and not some other file opened in between.
        EXPECT_EQ(files.opened, path) << "the failing file";
      }
      const updateStatus s = u.updateNow();
      EXPECT_EQ(s.state, "failed");
      EXPECT_TRUE(s.message.starts_with("The new version couldn't be installed: " + reason)) << s.message;
      EXPECT_EQ(fs::exists(path), !r.deleted);
      // A kept archive can be installed again at once, even while the status says "failed".
      EXPECT_EQ(u.canInstallNow(), !r.deleted);
      EXPECT_TRUE(fs::is_regular_file(tree + "/share/tessavine/self-contained")) << "the running tree stays";
      // The next check fetches a refused archive anew and finds a kept one waiting.
      ASSERT_TRUE(u.lookForUpdate());
      EXPECT_EQ(u.updateNow().state, "ready");
      // A refused archive costs a second download in its pass, a kept one none.
      if (r.deleted) ++fetched;
      EXPECT_EQ(downloads, fetched);
    }
  }
}

TEST_F(Updates, AnInstallThatFailsForTheTreeOrTheDiskKeepsTheArchive) {
  // A plain system error, not one built on ErrRefusedArchive, which is what makes install() keep
  // the archive. The path is only text for the message.
  u.installer = [](const std::string&, bool) -> core::Status { return core::fail(core::os_error("mkdir", "/x/unpacked", ENOSPC)); };
  u.firstWait = 1h;
  u.EnableUpdates("0.5.21", [] {});
  ASSERT_TRUE(u.lookForUpdate());
  core::log_tail_reset();
  u.InstallUpdateOnClose();
  EXPECT_EQ(u.updateNow().message, "The new version couldn't be installed: mkdir /x/unpacked: no space left on device");
  EXPECT_NE(core::log_tail().find("update: The new version couldn't be installed: mkdir /x/unpacked"), std::string::npos);
  EXPECT_TRUE(fs::exists(ready()));
  EXPECT_TRUE(u.canInstallNow());
  ASSERT_TRUE(u.lookForUpdate());
  EXPECT_EQ(u.updateNow().state, "ready") << "the next check finds it waiting";
  EXPECT_EQ(downloads, 1);
}

TEST_F(Updates, TheNextRunSaysOnceWhetherItCameByAnUpdateAndWhatWentWrong) {
  // The line end must not count as part of the version noted here.
  writeAll(dir.path() + "/updated-from.txt", "0.5.21\n");
  EXPECT_TRUE(u.cameByUpdate("0.6.0"));
  // The first answer uses up the note, so a later start isn't taken for an update again.
  EXPECT_FALSE(u.cameByUpdate("0.6.0"));
  // The note names the version that was running before the install; finding the same one running
  // means that the tree was never swapped.
  writeAll(dir.path() + "/updated-from.txt", "0.6.0");
  EXPECT_FALSE(u.cameByUpdate("0.6.0")) << "the install didn't start";

  fs::create_directories(u.folder());
  writeAll(u.folder() + "/install-problem.txt", "mv: permission denied\n");
  // The user gets a fixed sentence in place of the text in the problem file, and only once: the
  // second call finds nothing.
  EXPECT_EQ(u.lastInstallProblem(), kLastProblem);
  EXPECT_EQ(u.lastInstallProblem(), "");
}

TEST(Install, OnlyASelfContainedTreeOfTheUsersOwnReplacesItself) {
  certpin::testing::TempDir dir;
  const std::string prefix = dir.path() + "/Tessavine";
  fs::create_directories(prefix + "/bin");
  writeAll(prefix + "/bin/tessavine", "");
  // The program is there but the marker isn't, as in a plain build or a system package.
  auto plain = runningApp(prefix + "/bin/tessavine");
  ASSERT_FALSE(plain);
  EXPECT_EQ(plain.error().message(), kNotFromApp);
  fs::create_directories(prefix + "/share/tessavine");
  writeAll(prefix + "/share/tessavine/self-contained", "");
  auto app = runningApp(prefix + "/bin/tessavine");
  ASSERT_TRUE(app);
  EXPECT_EQ(*app, prefix);
  EXPECT_TRUE(canReplace(*app));
  EXPECT_EQ(realApp(*app), *app);
  // A tree that isn't the user's own.
  std::string foreign = "/usr";
  // Root owns /usr, so under root it would pass as the user's own; a folder given to another user
  // id takes its place, which only root can set up.
  if (::geteuid() == 0) {
    foreign = dir.path() + "/someone-else";
    fs::create_directories(foreign);
    ASSERT_EQ(::chown(foreign.c_str(), 65534, 65534), 0);
  }
  auto system = canReplace(foreign);
  ASSERT_FALSE(system);
  EXPECT_EQ(system.error().message(), kCantReplace);
}

}  // namespace
}  // namespace updates
