/*
 * Drives a whole Studio through its HTTP handler and then looks at what ended up in app.json, in
 * the running flags and in the answer. Each test starts its own service on a fresh data folder
 * with a fake keychain, so files written before start() play the part of an earlier run's data.
 * The settings routes answer here without a sign-in, whereas /api/state is closed until there is a
 * token.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/log.h"
#include "secrets/cipher.h"
#include "secrets/keychain.h"
#include "studio/studio.h"

namespace fs = std::filesystem;

namespace {

class AppRoutesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test's name keep test processes that run at the same time out of each
    // other's folders.
    dir_ = fs::temp_directory_path() / ("approutes-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Process ids come round again, so a folder left by an interrupted run could carry this name.
    fs::remove_all(dir_);
    data_ = (dir_ / "data").string();
    fs::create_directories(data_);
    fake_ = std::make_shared<secrets::FakeKeychain>();
    // Must come before start(), which already enciphers an old app.json and needs a key for that.
    secrets::useKeychain(fake_);
    core::log_to_stderr(false);
  }
  void TearDown() override {
    core::log_to_stderr(true);
    secrets::useKeychain(nullptr);
    fs::remove_all(dir_);
  }
  std::unique_ptr<studio::Studio> start() { return studio::New((dir_ / "cache").string(), data_); }
  static std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // The temporary stream closes at the end of the statement, so the bytes are in the file before
  // the next line reads it or starts a service.
  static void write(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }
  // Goes through the full handler rather than a single route, so the sign-in check is part of what
  // is tested.
  static studio::Response call(studio::Studio& s, const std::string& method, const std::string& target,
                               const std::string& body = {}) {
    return s.Handler()(studio::NewRequest(method, target, body));
  }

  fs::path dir_;
  std::string data_;
  std::shared_ptr<secrets::FakeKeychain> fake_;
};

TEST_F(AppRoutesTest, StartUpEnciphersAnOldPlainFileAndFollowsItsToken) {
  write(fs::path(data_) / "app.json", "{\"onboarded\": true, \"token\": \"t-1\"}");
  auto s = start();
  EXPECT_TRUE(s->hasAccount.load());
  // An enciphered file is told from a plain one by its first character, the same test that
  // unpackPrefs makes.
  EXPECT_NE(read(fs::path(data_) / "app.json").front(), '{');
  EXPECT_EQ(s->loadAppState().token, "t-1");

  // The next save moves the token into the keychain.
  ASSERT_TRUE(s->changeAppState([](studio::appState& st) { st.theme = "warm"; }));
  // Looks into the deciphered text, since a search of the raw bytes would miss the token even if
  // it were still stored there.
  auto text = studio::unpackPrefs(data_, read(fs::path(data_) / "app.json"));
  ASSERT_TRUE(text);
  EXPECT_EQ(text->find("t-1"), std::string::npos);
  EXPECT_NE(text->find("tokenSealed"), std::string::npos);

  // Signing out clears the flag that opens the API.
  ASSERT_TRUE(s->changeAppState([](studio::appState& st) { st.token.clear(); }));
  EXPECT_FALSE(s->hasAccount.load());
  EXPECT_EQ(call(*s, "GET", "/api/state").status, 401);
}

TEST_F(AppRoutesTest, WithoutATokenTheApiIsClosed) {
  auto s = start();
  EXPECT_FALSE(s->hasAccount.load());
  auto r = call(*s, "GET", "/api/state");
  EXPECT_EQ(r.status, 401);
}

// The damaged file must stay byte for byte as it was, even after an album is created, so that its
// content can still be rescued; new albums go to projects-new.json.
TEST_F(AppRoutesTest, ADamagedLibraryAtStartUpMovesToTheNewFile) {
  write(fs::path(data_) / "projects.json", "[{\"id\":");
  auto s = start();
  ASSERT_TRUE(s->library);
  EXPECT_EQ(s->library->path(), (fs::path(data_) / "projects-new.json").string());
  ASSERT_TRUE(s->library->Create("a", "", "/photos", "12x12").second);
  EXPECT_EQ(read(fs::path(data_) / "projects.json"), "[{\"id\":");
}

TEST_F(AppRoutesTest, OnboardedAndTheme) {
  auto s = start();
  auto r = call(*s, "POST", "/api/app/onboarded");
  EXPECT_EQ(r.status, 204);
  EXPECT_TRUE(s->loadAppState().onboarded);

  struct Case {
    std::string body;
    int status;
    std::string stored;
  } cases[] = {
      {R"({"theme": "midnight"})", 204, "midnight"},
      {R"({"Theme": "light"})", 204, "light"},
      {R"({"theme": "dark"})", 400, "light"},
      {R"({"theme": ""})", 204, ""},
      {R"({"theme": 3})", 400, ""},
  };
  // The rows build on one another: a refused theme leaves the one stored before it, so after light
  // the dark row still finds light, and the row with 3 finds the empty theme.
  for (const auto& c : cases) {
    auto res = call(*s, "POST", "/api/app/theme", c.body);
    EXPECT_EQ(res.status, c.status) << c.body;
    EXPECT_EQ(s->loadAppState().theme, c.stored) << c.body;
  }
  auto res = call(*s, "POST", "/api/app/theme", R"({"theme": "dark"})");
  EXPECT_EQ(core::json::parse(res.body)->at("error"), "This appearance isn't available.");
  // Each theme change rewrote the whole file, so this shows that the other members were carried
  // along.
  EXPECT_TRUE(s->loadAppState().onboarded);
}

TEST_F(AppRoutesTest, AutosaveTakesOnlyTheListedTimes) {
  auto s = start();
  auto r = call(*s, "POST", "/api/app/autosave", R"({"seconds": 45})");
  EXPECT_EQ(r.status, 400);
  EXPECT_EQ(core::json::parse(r.body)->at("error"), "Choose one of the auto-save times.");
  // Neither starting the service nor a refused time creates the file.
  EXPECT_FALSE(fs::exists(fs::path(data_) / "app.json"));

  r = call(*s, "POST", "/api/app/autosave", R"({"seconds": 300})");
  EXPECT_EQ(r.status, 204);
  EXPECT_EQ(s->autosaveSeconds.load(), 300);
  EXPECT_EQ(s->loadAppState().autosaveSeconds, 300);
}

TEST_F(AppRoutesTest, ChoosingThePhotoApplication) {
  auto s = start();
  auto r = call(*s, "POST", "/api/app/choose-photo-app");
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.body, "{\"path\":\"\"}\n");
  EXPECT_FALSE(fs::exists(fs::path(data_) / "app.json"));

  s->pickProgram = [] { return std::string("/usr/bin/darktable"); };
  r = call(*s, "POST", "/api/app/choose-photo-app");
  EXPECT_EQ(r.body, "{\"path\":\"/usr/bin/darktable\"}\n");
  EXPECT_EQ(s->loadAppState().editor, "/usr/bin/darktable");
}

TEST_F(AppRoutesTest, ThisComputerIsMadeOnceAndKept) {
  auto s = start();
  auto [id, host] = s->thisComputer();
  EXPECT_EQ(id.size(), 32u);
  // The second call finds the id in app.json; a failed save would show up here as a different id.
  EXPECT_EQ(s->thisComputer().first, id);
  EXPECT_EQ(host, studio::hostName());
}

}  // namespace
