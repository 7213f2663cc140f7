// The photographer's main road through the service, as the window drives it: start, sign in,
// open a folder, build the album, edit, undo, save, reopen, export. Each step is here once the
// service can take it; the steps still to come are named where they will stand.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "core/json.h"
#include "desktop/start.h"
#include "studio/folders.h"
#include "studio/studio.h"

namespace {

namespace fs = std::filesystem;

class MainRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "road-XXXXXX").string();
    home_ = mkdtemp(tmpl.data());
    for (const char* v : {"HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"}) {
      const char* was = std::getenv(v);
      saved_.emplace_back(v, was ? std::optional<std::string>(was) : std::nullopt);
    }
    setenv("HOME", home_.c_str(), 1);
    setenv("XDG_DATA_HOME", (home_ + "/data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (home_ + "/cache").c_str(), 1);
    // The photos of the shoot: the sample shoot, copied where a photographer keeps photos.
    photos_ = home_ + "/Pictures/Wedding";
    fs::create_directories(photos_);
    for (auto& f : fs::directory_iterator(TV_PHOTO_TESTDATA "/shoot")) fs::copy(f.path(), photos_);
  }
  void TearDown() override {
    studio_.reset();
    for (auto& [name, value] : saved_) {
      if (value) setenv(name, value->c_str(), 1); else unsetenv(name);
    }
    fs::remove_all(home_);
  }

  studio::Response call(const std::string& method, const std::string& target, const std::string& body = {}) {
    return handler_(studio::NewRequest(method, target, body));
  }

  std::string home_;
  std::string photos_;
  std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
  std::unique_ptr<studio::Studio> studio_;
  studio::HTTPHandler handler_;
};

TEST_F(MainRoad, AsFarAsAPhotographerGetsToday) {
  // Start: the folders the program finds for this user, and the service over them.
  studio::Folders folders = desktop::usableFolders(studio::DefaultFolders());
  EXPECT_EQ(folders.data, home_ + "/data/Tessavine/data");
  EXPECT_EQ(folders.cacheRoot, home_ + "/cache/Tessavine/thumbnails");
  studio_ = studio::New(folders.cacheRoot, folders.data);
  handler_ = studio_->Handler();

  // The client page is served without signing in.
  EXPECT_EQ(call("GET", "/proof.html").status, 200);

  // Before signing in, the album calls are refused.
  auto refused = call("GET", "/api/album/saved");
  EXPECT_EQ(refused.status, 401);
  auto said = core::json::parse(refused.body);
  ASSERT_TRUE(said);
  EXPECT_EQ((*said)["error"], "Log in to continue.");
  // An export asked for before signing in meets the same gate before its own refusals.
  auto exportRefused = call("POST", "/api/print-files", "{}");
  EXPECT_EQ(exportRefused.status, 401);
  auto exportSaid = core::json::parse(exportRefused.body);
  ASSERT_TRUE(exportSaid);
  EXPECT_EQ((*exportSaid)["error"], "Log in to continue.");

  // Sign in. Stand-in until accounts land: the signed-in flag is set the way the service's own
  // tests set it, and this step becomes a sign-in with a local account.
  studio_->hasAccount.store(true);

  // Open the photo folder: the scan reads it in the background while the window polls the state.
  auto opened = call("POST", "/api/folder/open", R"({"folder":")" + photos_ + R"("})");
  EXPECT_EQ(opened.status, 202);
  core::json::Value state;
  for (int i = 0; i < 3000; ++i) {
    auto polled = core::json::parse(call("GET", "/api/state").body);
    ASSERT_TRUE(polled);
    state = *polled;
    if (!state["scan"]["running"].get<bool>()) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_FALSE(state["scan"]["running"].get<bool>());
  EXPECT_EQ(state["scan"]["error"], "");
  EXPECT_EQ(state["scan"]["result"], photos_);
  EXPECT_EQ(state["folder"], photos_);
  const int64_t count = std::distance(fs::directory_iterator(photos_), fs::directory_iterator{}) - 1;  // LICENCE.txt
  EXPECT_EQ(state["photoCount"], count);
  EXPECT_GT(state["recommended"]["guidelines"]["spreads"]["min"].get<int64_t>(), 0);
  auto thumb = call("GET", "/api/photos/0/thumb");
  EXPECT_EQ(thumb.status, 200);
  EXPECT_EQ(thumb.headers.get("Content-Type"), "image/jpeg");

  // Plan the album from the recommended guidelines, then build it as planned.
  const core::json::Value guidelines = state["recommended"]["guidelines"];
  auto planned = call("POST", "/api/plan", guidelines.dump());
  ASSERT_EQ(planned.status, 200) << planned.body;
  auto plan = core::json::parse(planned.body);
  ASSERT_TRUE(plan);
  EXPECT_EQ((*plan)["photosAvailable"], count);
  ASSERT_TRUE((*plan)["canBuild"].get<bool>()) << planned.body;
  core::json::Value buildBody = core::json::Value::object();
  buildBody["guidelines"] = guidelines;
  auto built = call("POST", "/api/build", buildBody.dump());
  ASSERT_EQ(built.status, 200) << built.body;
  auto album = core::json::parse(built.body);
  ASSERT_TRUE(album);
  EXPECT_EQ((*album)["spreads"].size(), (*plan)["spreads"].get<size_t>());
  for (const auto& id : (*album)["usedIds"]) {
    EXPECT_GE(id.get<int64_t>(), 0);
    EXPECT_LT(id.get<int64_t>(), count);
  }
  auto again = core::json::parse(call("GET", "/api/album").body);
  ASSERT_TRUE(again);
  EXPECT_EQ(*again, *album);

  // Save the album into the photo folder.
  auto saved = call("POST", "/api/save");
  ASSERT_EQ(saved.status, 200) << saved.body;
  EXPECT_EQ((*core::json::parse(saved.body))["path"], photos_ + "/tessavine-album.json");
  EXPECT_TRUE(fs::is_regular_file(photos_ + "/tessavine-album.json"));

  // Make the shoot a library album, then close it and open it again from the library.
  auto waitForScan = [&] {
    for (int i = 0; i < 3000; ++i) {
      auto polled = core::json::parse(call("GET", "/api/state").body);
      if (polled && !(*polled)["scan"]["running"].get<bool>()) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ADD_FAILURE() << "the scan never ended";
  };
  core::json::Value newAlbum = core::json::Value::object();
  newAlbum["name"] = "Ana & Leo";
  newAlbum["folder"] = photos_;
  newAlbum["spreads"] = 1;  // the sample shoot has three photos
  auto created = call("POST", "/api/projects", newAlbum.dump());
  ASSERT_EQ(created.status, 200) << created.body;
  auto createdView = core::json::parse(created.body);
  ASSERT_TRUE(createdView);
  const std::string albumID = (*createdView)["id"];
  waitForScan();
  EXPECT_EQ(call("POST", "/api/album/save-now").status, 200);
  auto library = core::json::parse(call("GET", "/api/projects").body);
  ASSERT_TRUE(library);
  ASSERT_EQ(library->size(), 1u);
  EXPECT_EQ((*library)[0]["name"], "Ana & Leo");
  EXPECT_GT((*library)[0]["spreads"].get<int64_t>(), 0);
  EXPECT_EQ(call("POST", "/api/close").status, 204);
  auto reopened = call("POST", "/api/projects/" + albumID + "/open");
  ASSERT_EQ(reopened.status, 200) << reopened.body;
  waitForScan();
  auto reopenedState = core::json::parse(call("GET", "/api/state").body);
  ASSERT_TRUE(reopenedState);
  EXPECT_EQ((*reopenedState)["projectId"], albumID);
  EXPECT_EQ((*reopenedState)["hasAlbum"], true);

  // Still to come, each with its own issue: edit a spread; undo; export the print files.
}

}  // namespace
