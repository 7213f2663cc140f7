// The sign-in routes answered by the local account service that New installs: no online
// service, no mailer, accounts kept in the data folder. Passwords are hashed at the real cost.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "accounts/tokens.h"
#include "core/ids.h"
#include "core/json.h"
#include "core/log.h"
#include "secrets/keychain.h"
#include "studio/studio.h"
#include "studio/testing.h"

namespace studio {
namespace {

namespace fs = std::filesystem;
namespace json = core::json;

// Sign-up uses this password, and the failing attempts mostly differ from it in the last digit.
// The profile test spells it out inside JSON literals, so a change here must be made there too.
constexpr const char* kPassword = "Lantern-Fields-42";
// Bodies are compared whole, so the newline that ends each answer is part of the expected text. An
// unknown address must get this same text as a wrong password.
constexpr const char* kWrongLogin = R"({"error":"Incorrect email or password."})"
                                    "\n";
// Expected from account routes called while the app state holds a token whose session has ended.
constexpr const char* kExpired = R"({"error":"Your session has expired. Log in again."})"
                                 "\n";

// Reads the bytes unchanged. A file that is missing or can't be opened gives an empty string, so
// callers see a failed comparison or parse and not an exception.
std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Each test gets its own temporary folder, redirected environment and fake keychain. stop()
// followed by start() acts as a restart of the program, since the folders and the keychain outlive
// the Studio.
class LocalAccounts : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* v : {"HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"}) {
      // The value is copied before setenv runs, because the pointer from getenv may not survive a
      // change to the environment. An unset variable is kept as nullopt, which is different from
      // one set to an empty string.
      const char* was = std::getenv(v);
      saved_.emplace_back(v, was ? std::optional<std::string>(was) : std::nullopt);
    }
    ::setenv("HOME", dir_.path().c_str(), 1);
    ::setenv("XDG_DATA_HOME", (dir_.path() + "/xdg-data").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (dir_.path() + "/xdg-cache").c_str(), 1);
    // Installed before start() so that the service begins with the fake, and once per test so that
    // a restart inside the test finds the same keychain.
    secrets::useKeychain(std::make_shared<secrets::FakeKeychain>());
    core::log_to_stderr(false);
    start();
  }
  void TearDown() override {
    // The service goes first, while the fake keychain and the redirected folders it was started
    // with are still in place.
    stop();
    core::log_to_stderr(true);
    secrets::useKeychain(nullptr);
    for (auto& [name, value] : saved_) {
      // A variable that was unset before the test is removed again, not left behind as an empty
      // one.
      if (value) ::setenv(name, value->c_str(), 1); else ::unsetenv(name);
    }
  }
  // The service as the program starts it, over the same folders each time.
  void start() {
    // The same two paths are passed on every start, so a second start finds the accounts that the
    // first one wrote.
    s_ = New(dir_.path() + "/cache", data().string());
    handler_ = s_->Handler();
  }
  void stop() {
    // A test that stops the service and then fails an ASSERT before restarting it reaches TearDown
    // with no Studio, so a second stop must do nothing.
    if (!s_) return;
    // Background account work has to finish before the Studio it belongs to is destroyed. The
    // handler came from that Studio, so it is dropped before it as well.
    s_->accountWork.wait();
    handler_ = nullptr;
    s_.reset();
  }
  // Requests go straight into the handler, with no socket or port, and the answer is complete when
  // this returns.
  Response call(const std::string& method, const std::string& target, const std::string& body = {}) {
    return handler_(NewRequest(method, target, body));
  }
  // A body that isn't JSON becomes a null value, so an unexpected answer shows up in the checks on
  // its fields.
  static json::Value body(const Response& r) { return json::parse(r.body).value_or(json::Value()); }
  fs::path data() const { return fs::path(dir_.path()) / "data"; }
  fs::path accountsFolder() const { return data() / "accounts.json.d"; }
  std::vector<fs::path> accountFiles(const fs::path& folder) const {
    std::vector<fs::path> out;
    // With the error code, a folder that doesn't exist gives an empty list and no exception. The
    // order of entries is unspecified, so tests rely on the count or on a sole entry.
    std::error_code ec;
    for (auto& e : fs::directory_iterator(folder, ec)) out.push_back(e.path());
    return out;
  }
  // The bcrypt text kept for an account, decoded from its file.
  std::string storedHash(const std::string& id) const {
    // A missing or unparsable file ends as an empty string, which fails the prefix checks made on
    // the hash.
    auto record = json::parse(readFile(accountsFolder() / (id + ".json")));
    if (!record) return "";
    auto hash = core::base64_decode((*record)["passwordHash"].get<std::string>());
    return hash ? *hash : "";
  }
  // The default phone is in national form and needs the country GB from the form: 07700 900123
  // loses its leading 0 and gains +44, giving +447700900123.
  Response signUp(const std::string& email, const std::string& phone = "07700 900123") {
    json::Value form = json::Value::object();
    form["name"] = "Ann Lee";
    form["studio"] = "Lee Photography";
    form["email"] = email;
    form["password"] = kPassword;
    form["country"] = "GB";
    form["phone"] = phone;
    return call("POST", "/api/account/signup", form.dump());
  }
  Response logIn(const std::string& email, const std::string& password) {
    json::Value form = json::Value::object();
    form["email"] = email;
    form["password"] = password;
    return call("POST", "/api/account/login", form.dump());
  }

  // Members are destroyed in reverse order, so the folder declared first outlasts both the Studio
  // and the handler.
  testing::TempDir dir_;
  std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
  std::unique_ptr<Studio> s_;
  HTTPHandler handler_;
};

// An empty string passes too, so the caller checks the length separately.
bool lowerHex(const std::string& s) {
  return s.find_first_not_of("0123456789abcdef") == std::string::npos;
}

TEST_F(LocalAccounts, SigningUpWithANationalPhoneOpensTheApp) {
  // Shows that the route is closed before signing up, so the 200 from the same route further down
  // is the result of the new session.
  EXPECT_EQ(call("GET", "/api/projects").status, 401);

  // The spaces and capitals are deliberate: the account must come back with the trimmed,
  // lower-case address.
  auto r = signUp(" Ann.Lee@Example.com ");
  ASSERT_EQ(r.status, 200) << r.body;
  json::Value me = body(r);
  const std::string id = me["id"].get<std::string>();
  EXPECT_EQ(id.size(), 24u);
  EXPECT_TRUE(lowerHex(id)) << id;
  EXPECT_EQ(me["verified"], true);
  EXPECT_EQ(me["phone"], "+447700900123");
  EXPECT_EQ(me["country"], "GB");
  EXPECT_EQ(me["email"], "ann.lee@example.com");
  EXPECT_EQ(r.body.find(s_->loadAppState().token), std::string::npos);  // the token stays here

  // One compact file for the account, readable by this user only.
  auto files = accountFiles(accountsFolder());
  // Must hold before files[0] is used below.
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].filename(), id + ".json");
  struct stat st {};
  ASSERT_EQ(::stat(files[0].c_str(), &st), 0);
  // The mask drops the file type bits that stat returns in the same field, leaving just the
  // permissions.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat(accountsFolder().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(readFile(files[0]).find('\n'), std::string::npos);
  // The prefix of a bcrypt text names its variant and cost, here 2b and 12.
  EXPECT_TRUE(storedHash(id).starts_with("$2b$12$")) << storedHash(id);
  EXPECT_EQ(readFile(files[0]).find(kPassword), std::string::npos);

  EXPECT_EQ(call("GET", "/api/projects").status, 200);
  auto view = body(call("GET", "/api/app"));
  EXPECT_EQ(view["account"]["id"], id);
  EXPECT_EQ(view["offline"], false);

  // The same mailbox in other letters is the same account.
  auto again = signUp("ANN.LEE@example.COM", "+44 7700 900456");
  EXPECT_EQ(again.status, 400);
  EXPECT_EQ(again.body, R"({"error":"An account with this email already exists. Log in instead."})" "\n");
  EXPECT_EQ(accountFiles(accountsFolder()).size(), 1u);
  // The refused sign-up must leave the current session signed in to the first account.
  EXPECT_EQ(s_->loadAppState().account.id, id);
}

TEST_F(LocalAccounts, FiveWrongPasswordsPauseSigningInUntilANewPasswordIsSet) {
  auto made = signUp("ann@example.com");
  ASSERT_EQ(made.status, 200) << made.body;
  const std::string id = body(made)["id"].get<std::string>();
  const std::string oldToken = s_->loadAppState().token;
  ASSERT_FALSE(oldToken.empty());

  for (int i = 1; i <= 4; ++i) {
    // The last digit runs from 3 to 6, giving Lantern-Fields-43 to 46. An offset of 1 would make
    // the first attempt 42, the right password.
    auto r = logIn("ann@example.com", "Lantern-Fields-4" + std::to_string(i + 2));
    EXPECT_EQ(r.status, 400) << i;
    EXPECT_EQ(r.body, kWrongLogin) << i;
  }
  const std::string paused =
      R"({"error":"Too many wrong passwords, so signing in is paused for your safety. Try again in 15 minutes, )"
      R"(or choose a new password with Forgot it? to get in now."})"
      "\n";
  // The fifth failure itself gets the pause message; it doesn't take a sixth attempt to see it.
  auto fifth = logIn("ann@example.com", "not-the-password");
  EXPECT_EQ(fifth.status, 400);
  EXPECT_EQ(fifth.body, paused);
  // Paused, even the right password waits.
  auto right = logIn("Ann@Example.com", kPassword);
  EXPECT_EQ(right.status, 400);
  EXPECT_EQ(right.body, paused);
  // An address without an account is never paused.
  EXPECT_EQ(logIn("nobody@example.com", kPassword).body, kWrongLogin);

  // Without a mailer the reset request answers the code itself.
  auto requested = call("POST", "/api/account/reset/request", R"({"email":"ANN@example.com"})");
  ASSERT_EQ(requested.status, 200) << requested.body;
  const std::string code = body(requested)["code"].get<std::string>();
  EXPECT_EQ(code.size(), 6u);
  EXPECT_EQ(code.find_first_not_of("0123456789"), std::string::npos) << code;
  // A wrong code counts against it and changes nothing.
  const std::string wrongCode = code == "000000" ? "111111" : "000000";
  auto refused = call("POST", "/api/account/reset/confirm",
                      R"({"email":"ann@example.com","code":")" + wrongCode + R"(","password":"Quiet-Harbour-77"})");
  EXPECT_EQ(refused.status, 400);
  EXPECT_EQ(refused.body, R"({"error":"This code is incorrect or has expired. Request a new one."})" "\n");

  // The code is sent with a space on each side, as pasted text may be, and must still match. It
  // also has to survive the one wrong guess above.
  auto confirmed = call("POST", "/api/account/reset/confirm",
                        R"({"email":"ann@example.com","code":" )" + code + R"( ","password":"Quiet-Harbour-77"})");
  ASSERT_EQ(confirmed.status, 200) << confirmed.body;
  EXPECT_EQ(body(confirmed)["id"], id);
  const std::string newToken = s_->loadAppState().token;
  EXPECT_NE(newToken, oldToken);
  EXPECT_TRUE(s_->hasAccount.load());
  // The code was used up.
  EXPECT_EQ(call("POST", "/api/account/reset/confirm",
                 R"({"email":"ann@example.com","code":")" + code + R"(","password":"Other-Harbour-88"})")
                .status,
            400);

  // Every session from before the new password has ended.
  ASSERT_TRUE(s_->changeAppState([&](appState& st) { st.token = oldToken; }));
  EXPECT_EQ(call("POST", "/api/account/logout-everywhere").body, kExpired);
  EXPECT_TRUE(body(call("GET", "/api/app"))["account"].is_null());
  EXPECT_EQ(call("GET", "/api/projects").status, 401);

  // The pause is lifted, the old password is gone and the new one signs in.
  EXPECT_EQ(logIn("ann@example.com", kPassword).body, kWrongLogin);
  auto in = logIn("ann@example.com", "Quiet-Harbour-77");
  ASSERT_EQ(in.status, 200) << in.body;
  EXPECT_EQ(body(in)["id"], id);
  EXPECT_EQ(call("GET", "/api/projects").status, 200);
}

TEST_F(LocalAccounts, LoggingOutEndsThatSessionOnly) {
  ASSERT_EQ(signUp("ann@example.com").status, 200);
  const std::string first = s_->loadAppState().token;
  ASSERT_EQ(call("POST", "/api/account/logout").status, 204);
  // The answer can arrive while account work is still running, so the test waits before looking at
  // the state and reusing the token.
  s_->accountWork.wait();
  EXPECT_EQ(s_->loadAppState().token, "");
  EXPECT_EQ(call("GET", "/api/projects").status, 401);

  ASSERT_EQ(logIn("ann@example.com", kPassword).status, 200);
  const std::string second = s_->loadAppState().token;
  ASSERT_NE(second, first);
  // The first token is restored while the second session is still open, which shows that signing
  // in again doesn't revive the ended one.
  ASSERT_TRUE(s_->changeAppState([&](appState& st) { st.token = first; }));
  EXPECT_TRUE(body(call("GET", "/api/app"))["account"].is_null());
  EXPECT_EQ(call("POST", "/api/account/logout-everywhere").body, kExpired);
  // The second session must have survived the refused logout-everywhere, which was sent with the
  // first token.
  ASSERT_TRUE(s_->changeAppState([&](appState& st) { st.token = second; }));
  EXPECT_EQ(body(call("GET", "/api/app"))["account"]["email"], "ann@example.com");
  EXPECT_EQ(call("GET", "/api/projects").status, 200);
}

TEST_F(LocalAccounts, TheProfileAndThePasswordChangeThroughTheRoutes) {
  auto made = signUp("ann@example.com");
  ASSERT_EQ(made.status, 200) << made.body;
  const std::string before = s_->loadAppState().token;

  auto r = call("POST", "/api/account/profile", R"({"name":"  Ann B  ","studio":"Lumen","phone":"+44 7700 900 456"})");
  ASSERT_EQ(r.status, 200) << r.body;
  EXPECT_EQ(body(r)["name"], "Ann B");
  EXPECT_EQ(body(r)["phone"], "+447700900456");
  EXPECT_EQ(s_->loadAppState().account.studio, "Lumen");
  // A name of spaces is empty once trimmed, so it is refused although the studio is filled in.
  r = call("POST", "/api/account/profile", R"({"name":"   ","studio":"Lumen","phone":""})");
  EXPECT_EQ(r.status, 400);
  EXPECT_EQ(r.body, R"({"error":"Enter your name."})" "\n");

  r = call("POST", "/api/account/password", R"({"password":"Lantern-Fields-43","newPassword":"Quiet-Harbour-77"})");
  EXPECT_EQ(r.status, 400);
  EXPECT_EQ(r.body, R"({"error":"Your current password is incorrect."})" "\n");
  // The current password is right here, so the refusal can come only from the five-character new
  // one.
  r = call("POST", "/api/account/password", R"({"password":"Lantern-Fields-42","newPassword":"short"})");
  EXPECT_EQ(r.body, R"({"error":"Use at least 8 characters."})" "\n");
  r = call("POST", "/api/account/password", R"({"password":"Lantern-Fields-42","newPassword":"Quiet-Harbour-77"})");
  ASSERT_EQ(r.status, 200) << r.body;
  EXPECT_EQ(body(r)["name"], "Ann B");
  const std::string after = s_->loadAppState().token;
  // Changing the password swaps the token in the app state: this app stays signed in, while the
  // earlier token stops working.
  EXPECT_NE(after, before);
  EXPECT_EQ(body(call("GET", "/api/app"))["account"]["name"], "Ann B");
  ASSERT_TRUE(s_->changeAppState([&](appState& st) { st.token = before; }));
  EXPECT_EQ(call("POST", "/api/account/profile", R"({"name":"Ann","studio":"Lumen"})").body, kExpired);
  EXPECT_EQ(logIn("ann@example.com", "Quiet-Harbour-77").status, 200);
}

TEST_F(LocalAccounts, AnOlderCheaperHashIsReplacedAtTheNextGoodSignIn) {
  auto made = signUp("ann@example.com");
  ASSERT_EQ(made.status, 200) << made.body;
  const std::string id = body(made)["id"].get<std::string>();

  // An account kept by an older version, hashed at cost 10.
  stop();
  const fs::path file = accountsFolder() / (id + ".json");
  auto record = json::parse(readFile(file));
  ASSERT_TRUE(record);
  // Bcrypt's cost is an exponent: 10 means 1,024 rounds and 12 means 4,096, so this hash takes
  // about a quarter of the work.
  auto older = accounts::hashPassword(kPassword, 10);
  ASSERT_TRUE(older);
  ASSERT_TRUE(older->starts_with("$2b$10$"));
  (*record)["passwordHash"] = core::base64_encode(*older);
  // The temporary stream closes at the end of this statement, so the whole record is written
  // before the service starts.
  std::ofstream(file, std::ios::binary | std::ios::trunc) << record->dump();
  start();

  EXPECT_EQ(logIn("ann@example.com", "Lantern-Fields-43").body, kWrongLogin);
  EXPECT_EQ(storedHash(id), *older);  // a wrong password upgrades nothing
  auto in = logIn("ann@example.com", kPassword);
  ASSERT_EQ(in.status, 200) << in.body;
  const std::string upgraded = storedHash(id);
  EXPECT_TRUE(upgraded.starts_with("$2b$12$")) << upgraded;
  EXPECT_TRUE(accounts::bcryptMatches(upgraded, kPassword));

  // The upgrade is kept across a restart, and the new hash signs in.
  stop();
  start();
  EXPECT_EQ(logIn("ann@example.com", kPassword).status, 200);
  // Each hash gets a fresh random salt, so identical text proves that a hash already at cost 12
  // wasn't made again.
  EXPECT_EQ(storedHash(id), upgraded);
}

TEST_F(LocalAccounts, ADamagedAccountFileIsLeftAloneAndANewStoreIsUsed) {
  stop();
  // No account has been made yet, so the test creates the folder itself.
  fs::create_directories(accountsFolder());
  const fs::path damaged = accountsFolder() / "0123456789abcdef01234567.json";
  // The JSON breaks off after the email key, like a file whose writing was cut short, and can't be
  // parsed.
  const std::string text = R"({"id":"0123456789abcdef01234567","email":)";
  std::ofstream(damaged, std::ios::binary) << text;
  start();

  auto r = signUp("ann@example.com");
  ASSERT_EQ(r.status, 200) << r.body;
  const std::string id = body(r)["id"].get<std::string>();
  // The new account goes into a sibling folder, and the two checks below show that the damaged
  // file keeps its exact bytes and gains no neighbour.
  EXPECT_TRUE(fs::is_regular_file(data() / "accounts-new.json.d" / (id + ".json")));
  EXPECT_EQ(readFile(damaged), text);
  EXPECT_EQ(accountFiles(accountsFolder()).size(), 1u);
}

}  // namespace
}  // namespace studio
