/*
 * Checks the account routes, the application view and the hand-over of the data folder between
 * accounts, with a fake service whose answers are set beforehand and whose calls are recorded. A
 * test sets an answer, calls a route, then compares the reply, the saved state, the hasAccount
 * flag and, for hand-overs, the files on disk. Signing in as another account moves the current
 * owner's items into a stash under accounts and brings the newcomer's back. The hand-over tests
 * break that chain of renames by an error or a kill and expect the old state again.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "studio/account_data.h"
#include "studio/account_testing.h"

namespace studio {
namespace {

namespace fs = std::filesystem;
namespace json = core::json;
using accounts::Public;
using accounts::Signed;

class SignIn : public testing::AccountRoutes {
 protected:
  // The rename hook outlives a test, and the one set in the failing hand-over test holds a
  // reference to a local counter, so it has to go even when an assertion ends the test early.
  void TearDown() override {
    useRenameForMoves(nullptr);
    AccountRoutes::TearDown();
  }
  std::string data() { return s_->data; }
  static void write(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
  }
  // Every file under a folder with its content, app.json and the keychain's aside.
  static std::map<std::string, std::string> tree(const fs::path& root) {
    std::map<std::string, std::string> out;
    for (auto& e : fs::recursive_directory_iterator(root)) {
      std::string rel = fs::relative(e.path(), root).string();
      if (rel == "app.json" || rel.starts_with("app.json")) continue;
      std::ifstream in(e.path(), std::ios::binary);
      std::stringstream text;
      if (e.is_regular_file()) text << in.rdbuf();
      // A folder gets an entry of its own, so an empty one left behind or lost shows up when two
      // trees are compared.
      out[rel] = e.is_directory() ? "<folder>" : text.str();
    }
    return out;
  }
  // Signs in through the real route, so the data folder is handed over as well; the fake service
  // answers with this account whatever the login. A failed assertion here ends the helper, not the
  // test that called it.
  void signedInAs(const std::string& id, const std::string& token) {
    fake_->signedAnswer = Signed{Public{.id = id, .email = id + "@example.com", .verified = true}, token};
    auto r = call("POST", "/api/account/login", R"({"email":")" + id + R"(@example.com","password":"pw"})");
    ASSERT_EQ(r.status, 200) << r.body;
  }
};

TEST_F(SignIn, WithoutATokenTheViewAsksNothingAndShowsNoAccount) {
  ASSERT_TRUE(s_->changeAppState([](appState& st) {
    st.autosaveSeconds = 45;
    st.theme = "warm";
  }));
  auto r = call("GET", "/api/app");
  ASSERT_EQ(r.status, 200);
  // Compared as text, so the order of the keys is fixed too. The stored 45 comes out as 3 because
  // the view sends what autosaveInterval makes of it, not the setting itself.
  EXPECT_EQ(r.body, R"({"onboarded":false,"account":null,"offline":false,"autosave":3,"theme":"warm","picture":0})" "\n");
  EXPECT_TRUE(fake_->calls().empty());
  EXPECT_FALSE(s_->hasAccount.load());
}

TEST_F(SignIn, TheViewFollowsWhatTheServiceSaysOfTheStoredToken) {
  struct Case {
    core::Result<Public> me;
    std::string storedID;
    std::string account;  // the view's "account": its id, or "null"
    bool offline, oldApp;
  } cases[] = {
      {Public{.id = "fresh", .name = "Ann"}, "a1", "fresh", false, false},
      {core::fail(accounts::ErrNoConnection()), "a1", "a1", true, false},
      {core::fail(accounts::ErrNoConnection()), "", "null", false, false},
      {core::fail(accounts::ErrOldApp()), "a1", "null", false, true},
      {core::fail(accounts::ErrSessionExpired()), "a1", "null", false, false},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(s_->changeAppState([&](appState& st) {
      st.token = "tok";
      st.account = Public{.id = c.storedID, .name = "Stored"};
    }));
    fake_->meAnswer = c.me;
    auto r = call("GET", "/api/app");
    ASSERT_EQ(r.status, 200);
    json::Value v = body(r);
    EXPECT_EQ(c.account == "null" ? v["account"].is_null() : v["account"]["id"] == c.account, true) << r.body;
    EXPECT_EQ(v["offline"], c.offline) << r.body;
    EXPECT_EQ(v.contains("oldApp"), c.oldApp) << r.body;
    // The view has to be asked first: it sets the flag that decides between 200 and 401 for the
    // house route.
    EXPECT_EQ(s_->hasAccount.load(), c.account != "null");
    // Out of reach, the rest of the API stays open.
    EXPECT_EQ(call("GET", "/api/house").status, c.account != "null" ? 200 : 401);
  }
  EXPECT_EQ(fake_->calls().back(), "Me tok");
}

TEST_F(SignIn, EverySignInAnswerTakesTheSameRoad) {
  const std::string oldApp = accounts::ErrOldApp().message();
  struct Case {
    core::Result<Signed> answer;
    int status;
    std::string body;
  } cases[] = {
      {Signed{Public{.id = "a1", .verified = false}, ""}, 200, R"({"verify":true})"},
      {core::fail(accounts::ErrConfirmEmail()), 400,
       R"({"verify":true,"error":"Confirm your email to continue. We've sent you a new code."})"},
      {core::fail(accounts::ErrOldApp()), 403, json::dump(json::Value{{"error", oldApp}, {"oldApp", true}})},
      {core::fail(accounts::ErrWrongLogin()), 400, R"({"error":"Incorrect email or password."})"},
  };
  const char* routes[] = {"/api/account/signup",      "/api/account/login",
                          "/api/account/verify",      "/api/account/reset/confirm",
                          "/api/account/password",    "/api/account/logout-everywhere"};
  for (const auto& c : cases) {
    fake_->signedAnswer = c.answer;
    for (const char* route : routes) {
      auto r = call("POST", route, "{}");
      EXPECT_EQ(r.status, c.status) << route;
      EXPECT_EQ(r.body, c.body + "\n") << route;
    }
  }
  // Nothing of these was kept.
  appState st = s_->loadAppState();
  EXPECT_EQ(st.token, "");
  EXPECT_EQ(st.account, Public{});
  // The first answer carries an id but no token, so it must not make a1 the owner of the albums.
  EXPECT_EQ(st.dataOwner, "");
  EXPECT_FALSE(s_->hasAccount.load());
}

TEST_F(SignIn, ASignInKeepsTokenAndAccountAndNeverShowsTheToken) {
  fake_->signedAnswer = Signed{Public{.id = "a1", .name = "Ann", .email = "ann@example.com", .verified = true}, "t-1"};
  // The upper-case key is matched and the unknown one passed over.
  auto r = call("POST", "/api/account/login", R"({"EMAIL":"ann@example.com","password":"pw","other":1})");
  ASSERT_EQ(r.status, 200) << r.body;
  EXPECT_EQ(r.body, json::dump(accounts::toJSON(fake_->signedAnswer->account)) + "\n");
  EXPECT_EQ(r.body.find("t-1"), std::string::npos);
  EXPECT_EQ(fake_->calls().back(), "LogIn ann@example.com pw");
  appState st = s_->loadAppState();
  EXPECT_EQ(st.token, "t-1");
  EXPECT_EQ(st.account.name, "Ann");
  EXPECT_EQ(st.dataOwner, "a1");
  EXPECT_TRUE(s_->hasAccount.load());

  // The values go to the service as they came.
  call("POST", "/api/account/signup",
       R"({"name":" Ann ","studio":"Lumen","email":"a@b","password":"pw","country":"GB","phone":"1"})");
  // The double blanks are the name's own blanks beside the separators: nothing is trimmed on the
  // way.
  EXPECT_EQ(fake_->calls().back(), "SignUp  Ann  Lumen a@b pw GB 1");
  call("POST", "/api/account/password", R"({"password":"old","newPassword":"new"})");
  EXPECT_EQ(fake_->calls().back(), "ChangePassword t-1 old new");
}

TEST_F(SignIn, ResetAndResendAnswerTheirOwnWay) {
  auto r = call("POST", "/api/account/reset/request", R"({"email":"a@b"})");
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.body, "{\"code\":\"123456\"}\n");
  EXPECT_EQ(call("POST", "/api/account/verify/resend", R"({"email":"a@b"})").status, 204);
  fake_->plainAnswer = core::fail(accounts::ErrTooManyAttempts());
  r = call("POST", "/api/account/verify/resend", R"({"email":"a@b"})");
  EXPECT_EQ(r.status, 400);
  EXPECT_EQ(body(r)["error"], accounts::ErrTooManyAttempts().message());
  EXPECT_EQ(call("POST", "/api/account/reset/request", R"({"email":"a@b"})").status, 400);
  // Broken JSON is turned away with 400 by readJSON, before the service is asked.
  EXPECT_EQ(call("POST", "/api/account/login", "{").status, 400);
}

TEST_F(SignIn, ProfileKeepsTheAnswerAndRefusalsAre400) {
  signedInAs("a1", "t-1");
  // The fake gives this same answer to UpdateProfile. Its phone differs from the one sent, +4412
  // for +44 12, so the checks show that the service's version is kept, not the request's.
  fake_->meAnswer = Public{.id = "a1", .name = "Ann B", .studio = "Lumen", .phone = "+4412"};
  auto r = call("POST", "/api/account/profile", R"({"name":"Ann B","studio":"Lumen","phone":"+44 12"})");
  ASSERT_EQ(r.status, 200);
  EXPECT_EQ(body(r)["name"], "Ann B");
  EXPECT_EQ(fake_->calls().back(), "UpdateProfile t-1 Ann B Lumen +44 12");
  EXPECT_EQ(s_->loadAppState().account.phone, "+4412");
  fake_->meAnswer = core::fail("Enter your name.");
  r = call("POST", "/api/account/profile", R"({"name":"  "})");
  EXPECT_EQ(r.status, 400);
  EXPECT_EQ(r.body, "{\"error\":\"Enter your name.\"}\n");
}

TEST_F(SignIn, LoggingOutForgetsTheSignInHereAndTellsTheService) {
  signedInAs("a1", "t-1");
  ASSERT_EQ(call("POST", "/api/account/logout").status, 204);
  // The service is told in background work, apart from the answer, so the call can be checked only
  // once that work is done.
  s_->accountWork.wait();
  EXPECT_EQ(fake_->calls().back(), "LogOut t-1");
  appState st = s_->loadAppState();
  EXPECT_EQ(st.token, "");
  EXPECT_EQ(st.account, Public{});
  EXPECT_EQ(st.dataOwner, "a1");  // the albums stay until another account signs in
  EXPECT_FALSE(s_->hasAccount.load());
  EXPECT_EQ(call("GET", "/api/house").status, 401);
}

TEST_F(SignIn, AnotherAccountSigningInTakesItsOwnAlbumsBack) {
  const fs::path d = data();
  signedInAs("A", "ta");
  write(d / "projects.json", R"([{"id":"aaaaaaaaaaaaaaaa","name":"A's wedding","folder":"/p/a"}])");
  write(d / "albums" / "aaaaaaaaaaaaaaaa.json", "A's album");
  write(d / "orders.json", "A's orders");
  // Belongs to the data folder and not to an account, so it has to stay in place through the
  // hand-over.
  write(d / "secret.key", "shared");
  write(d / "accounts" / "B" / "projects.json", R"([{"id":"bbbbbbbbbbbbbbbb","name":"B's portraits","folder":"/p/b"}])");
  write(d / "accounts" / "B" / "albums" / "bbbbbbbbbbbbbbbb.json", "B's album");
  // An older stash of A's: kept aside, never deleted.
  write(d / "accounts" / "A" / "orders.json", "A's old orders");
  // The files were written behind the library's back, so it has to read them before the hand-over.
  ASSERT_TRUE(s_->library->Reload());

  signedInAs("B", "tb");
  EXPECT_EQ(s_->loadAppState().dataOwner, "B");
  auto here = tree(d);
  EXPECT_EQ(here["projects.json"].find("B's portraits") != std::string::npos, true);
  EXPECT_EQ(here["albums/bbbbbbbbbbbbbbbb.json"], "B's album");
  EXPECT_EQ(here["accounts/A/albums/aaaaaaaaaaaaaaaa.json"], "A's album");
  EXPECT_EQ(here["accounts/A/orders.json"], "A's orders");
  EXPECT_EQ(here["secret.key"], "shared");
  EXPECT_FALSE(here.contains("orders.json"));
  EXPECT_FALSE(here.contains("accounts/B"));
  int aside = 0;
  // The ending of the put-aside name isn't known here, so the file is found by its beginning and
  // its content; a match adds 1.
  for (auto& [path, text] : here) aside += path.starts_with("accounts/A/orders.json.replaced-") && text == "A's old orders";
  EXPECT_EQ(aside, 1);
  // No reload is asked for here: the hand-over itself has to make the library read the new files.
  auto all = s_->library->All();
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].name, "B's portraits");

  // And back again.
  signedInAs("A", "ta2");
  here = tree(d);
  EXPECT_EQ(here["albums/aaaaaaaaaaaaaaaa.json"], "A's album");
  EXPECT_EQ(here["accounts/B/albums/bbbbbbbbbbbbbbbb.json"], "B's album");
  // A's stash folder goes once empty; here it still holds what was put aside.
  for (auto& [path, text] : here) EXPECT_FALSE(path.starts_with("accounts/A/albums")) << path;
  ASSERT_EQ(s_->library->All().size(), 1u);
  EXPECT_EQ(s_->library->All()[0].name, "A's wedding");
}

TEST_F(SignIn, AHandOverThatFailsPartWayLeavesEverythingAsItWas) {
  const fs::path d = data();
  signedInAs("A", "ta");
  write(d / "projects.json", "[]");
  write(d / "albums" / "x.json", "A's album");
  write(d / "shoots" / "h.json", "A's shoot");
  write(d / "orders.json", "A's orders");
  write(d / "accounts" / "A" / "albums" / "old.json", "A's older album");
  write(d / "accounts" / "B" / "albums" / "y.json", "B's album");
  write(d / "accounts" / "B" / "cloud" / "c.json", "B's cloud");
  const auto before = tree(d);

  // Each of the seven renames (four items out, one put aside, two back in) fails in turn: every
  // earlier one is undone.
  for (int failAt = 1; failAt <= 7; ++failAt) {
    int n = 0;
    useRenameForMoves([&](const std::string& from, const std::string& to) -> core::Status {
      // Equality matters: the failing rename moves nothing, and the renames that undo the earlier
      // ones count past failAt and go through. With failAt 3, calls 1 and 2 move items, call 3
      // fails, and the calls after it put the two back.
      if (++n == failAt) return core::fail("disk trouble");
      if (::rename(from.c_str(), to.c_str()) != 0) return core::fail("rename failed");
      return {};
    });
    fake_->signedAnswer = Signed{Public{.id = "B", .verified = true}, "tb"};
    auto r = call("POST", "/api/account/login", "{}");
    ASSERT_EQ(r.status, 500) << failAt;
    EXPECT_EQ(body(r)["error"],
              "You're logged in, but the albums on this device couldn't be moved to your account: disk trouble");
    EXPECT_EQ(tree(d), before) << failAt;
    appState st = s_->loadAppState();
    // Still A's, because the token is saved after the hand-over and this sign-in didn't get that
    // far.
    EXPECT_EQ(st.token, "ta");
    EXPECT_EQ(st.dataOwner, "A");
  }
}

// The program is killed part-way through handing the data folder from A to B: after the first,
// second, third and fourth rename (three of A's items out, then B's first one in). At the next
// start the data folder is A's again, as app.json still says, and B's items wait in B's stash.
TEST_F(SignIn, AHandOverKilledPartWayIsPutBackAtTheNextStart) {
  for (int killAfter = 1; killAfter <= 4; ++killAfter) {
    testing::TempDir dir;
    const std::string cache = dir.path() + "/cache";
    const fs::path d = dir.path() + "/data";
    {
      // Makes A the owner. The block ends this studio before the files are written, so it isn't
      // open on the folder while the child works there.
      auto first = New(cache, d.string());
      ASSERT_TRUE(first->adoptDataOf("A"));
    }
    write(d / "projects.json", R"([{"id":"aaaaaaaaaaaaaaaa","name":"A's wedding","folder":"/p/a"}])");
    write(d / "albums" / "aaaaaaaaaaaaaaaa.json", "A's album");
    write(d / "orders.json", "A's orders");
    write(d / "accounts" / "A" / "orders.json", "A's old orders");
    write(d / "accounts" / "B" / "projects.json", R"([{"id":"bbbbbbbbbbbbbbbb","name":"B's portraits","folder":"/p/b"}])");
    write(d / "accounts" / "B" / "albums" / "bbbbbbbbbbbbbbbb.json", "B's album");
    const auto before = tree(d);

    // A child process takes the kill, so the test survives to look at the folder. The fork copies
    // the running test, so the child must not return from it.
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      auto s = New(cache, d.string());
      int renames = 0;
      useRenameForMoves([&](const std::string& from, const std::string& to) -> core::Status {
        if (::rename(from.c_str(), to.c_str()) != 0) return core::fail("rename failed");
        // SIGKILL can't be caught: no destructor or undo runs, and the disk keeps what the first
        // killAfter renames left.
        if (++renames == killAfter) ::kill(::getpid(), SIGKILL);
        return {};
      });
      (void)s->adoptDataOf("B");
      ::_exit(3);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // A hand-over that ran to its end would reach _exit(3) and fail here, so a kill that didn't
    // happen isn't mistaken for a pass.
    ASSERT_TRUE(WIFSIGNALED(status)) << killAfter;
    // Makes sure there is something to put back; otherwise the checks below would pass without a
    // repair.
    ASSERT_NE(tree(d), before) << killAfter << ": the kill came part-way";

    // Opening the folder is what repairs it; no further call is needed before the checks.
    auto again = New(cache, d.string());
    EXPECT_EQ(again->loadAppState().dataOwner, "A") << killAfter;
    EXPECT_EQ(tree(d), before) << killAfter;
    ASSERT_EQ(again->library->All().size(), 1u) << killAfter;
    EXPECT_EQ(again->library->All()[0].name, "A's wedding") << killAfter;

    // B signing in afterwards takes the folder over whole.
    ASSERT_TRUE(again->adoptDataOf("B")) << killAfter;
    auto here = tree(d);
    EXPECT_EQ(here["albums/bbbbbbbbbbbbbbbb.json"], "B's album") << killAfter;
    EXPECT_EQ(here["accounts/A/albums/aaaaaaaaaaaaaaaa.json"], "A's album") << killAfter;
    EXPECT_FALSE(here.contains(std::string(kHandOverMark))) << killAfter;
  }
}

TEST_F(SignIn, AnIdThatCannotNameAFolderIsRefusedBeforeAnythingMoves) {
  signedInAs("A", "ta");
  write(fs::path(data()) / "orders.json", "A's orders");
  // An id becomes a folder name under accounts. The first two would lead out of their own folder,
  // the others hold a blank and a letter outside ASCII.
  for (std::string id : {"../B", "B/..", "B C", "é"}) {
    fake_->signedAnswer = Signed{Public{.id = id, .verified = true}, "tb"};
    auto r = call("POST", "/api/account/login", "{}");
    EXPECT_EQ(r.status, 500) << id;
    EXPECT_TRUE(fs::exists(fs::path(data()) / "orders.json"));
  }
  EXPECT_FALSE(s_->stashFolder(""));
  // Letters, digits, hyphen and underscore are accepted as they are, with upper case kept.
  EXPECT_EQ(*s_->stashFolder("a-b_C9"), (fs::path(data()) / "accounts" / "a-b_C9").string());
}

TEST_F(SignIn, TheCheckInEndsAnExpiredSessionOnly) {
  int wakes = 0;
  s_->wakeLoops = [&] { ++wakes; };
  s_->CheckIn();
  EXPECT_EQ(wakes, 1);
  EXPECT_TRUE(fake_->calls().empty());  // no token: only the loops wake

  signedInAs("a1", "t-1");
  fake_->meAnswer = core::fail(accounts::ErrNoConnection());
  // Checks with the given token and doesn't wake the loops: the count below goes from 1 to 2 by
  // the second CheckIn alone. A lost connection says nothing about the session, so the account
  // stays open.
  s_->checkInNow("t-1");
  EXPECT_TRUE(s_->hasAccount.load());
  fake_->meAnswer = core::fail(accounts::ErrSessionExpired());
  s_->CheckIn();
  s_->accountWork.wait();
  EXPECT_EQ(wakes, 2);
  EXPECT_FALSE(s_->hasAccount.load());
  // The flag closes the account, but the token stays saved: ending an expired session isn't a
  // log-out.
  EXPECT_EQ(s_->loadAppState().token, "t-1");
}

TEST_F(SignIn, WithoutAnOnlineServiceTheHouseIsEmpty) {
  signedInAs("a1", "t-1");
  auto r = call("GET", "/api/house");
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.body, "{\"at\":0}\n");
  r = call("PUT", "/api/house", R"({"settings":{"usualSpacing":2},"at":5})");
  // The sent settings and their at of 5 aren't kept or echoed; the answer stays the empty house.
  EXPECT_EQ(r.body, "{\"at\":0}\n");
  EXPECT_EQ(call("PUT", "/api/house", "[").status, 400);
}

TEST(CloudHome, FollowsTheSettingThenThePicturesFolder) {
  struct Case {
    // A null pointer unsets the variable, an empty string sets it to nothing. The second case
    // shows that an empty setting counts as none. The last has a relative pictures path and no
    // home, so no folder can be named and the result is empty.
    const char *albums, *pictures, *home, *want;
  } cases[] = {
      {"/srv/albums", "/x/Pics", "/home/ann", "/srv/albums"},
      {"", "/x/Pics", "/home/ann", "/x/Pics/Tessavine"},
      {nullptr, nullptr, "/home/ann", "/home/ann/Pictures/Tessavine"},
      {nullptr, "relative", nullptr, ""},
  };
  auto keep = [](const char* name) {
    // Copied into a string because setenv may invalidate the pointer getenv returned. The copies
    // put the environment back at the end for later tests.
    const char* v = std::getenv(name);
    return v ? std::optional<std::string>(v) : std::nullopt;
  };
  auto set = [](const char* name, const char* v) { v ? ::setenv(name, v, 1) : ::unsetenv(name); };
  auto albums = keep("TESSAVINE_ALBUMS_FOLDER"), pictures = keep("XDG_PICTURES_DIR"), home = keep("HOME");
  // One studio serves the four cases, so the folder has to be worked out from the environment at
  // each call.
  Studio s;
  for (const auto& c : cases) {
    set("TESSAVINE_ALBUMS_FOLDER", c.albums);
    set("XDG_PICTURES_DIR", c.pictures);
    set("HOME", c.home);
    EXPECT_EQ(s.cloudHomeFolder(), c.want);
  }
  set("TESSAVINE_ALBUMS_FOLDER", albums ? albums->c_str() : nullptr);
  set("XDG_PICTURES_DIR", pictures ? pictures->c_str() : nullptr);
  set("HOME", home ? home->c_str() : nullptr);
}

}  // namespace
}  // namespace studio
