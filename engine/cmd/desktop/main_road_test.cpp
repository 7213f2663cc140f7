// The photographer's main road through the service, as the window drives it: start, sign up
// and in, open a folder, build the album, edit, undo, save, export, reopen, send it to the client.
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/json.h"
#include "desktop/start.h"
#include "photo/decode.h"
#include "secrets/keychain.h"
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
    // The sign-in token stays out of this user's own keyring.
    secrets::useKeychain(std::make_shared<secrets::FakeKeychain>());
    // The photos of the shoot: the sample shoot, copied where a photographer keeps photos.
    photos_ = home_ + "/Pictures/Wedding";
    fs::create_directories(photos_);
    for (auto& f : fs::directory_iterator(TV_PHOTO_TESTDATA "/shoot")) fs::copy(f.path(), photos_);
  }
  void TearDown() override {
    studio_.reset();
    secrets::useKeychain(nullptr);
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

  // Sign up: with no online service the account is kept on this computer and signed in at once.
  const std::string signUpForm =
      R"({"name":"Ana Reyes","studio":"Reyes Photography","email":"ana@example.com",)"
      R"("password":"Lantern-Fields-42","country":"GB","phone":"07700 900123"})";
  auto signedUp = call("POST", "/api/account/signup", signUpForm);
  ASSERT_EQ(signedUp.status, 200) << signedUp.body;
  auto account = core::json::parse(signedUp.body);
  ASSERT_TRUE(account);
  EXPECT_EQ((*account)["verified"], true);
  EXPECT_EQ((*account)["phone"], "+447700900123");
  const std::string accountID = (*account)["id"];
  EXPECT_TRUE(fs::is_regular_file(folders.data + "/accounts.json.d/" + accountID + ".json"));
  EXPECT_EQ(call("GET", "/api/album/saved").status, 200);

  // Log out and in again with the same account.
  EXPECT_EQ(call("POST", "/api/account/logout").status, 204);
  EXPECT_EQ(call("GET", "/api/album/saved").status, 401);
  auto signedIn = call("POST", "/api/account/login", R"({"email":"Ana@Example.com","password":"Lantern-Fields-42"})");
  ASSERT_EQ(signedIn.status, 200) << signedIn.body;
  EXPECT_EQ((*core::json::parse(signedIn.body))["id"], accountID);
  auto view = core::json::parse(call("GET", "/api/app").body);
  ASSERT_TRUE(view);
  EXPECT_EQ((*view)["account"]["id"], accountID);
  EXPECT_TRUE(studio_->hasAccount.load());
  // Auto-save every five minutes: within this road the folder's album is saved only when asked.
  // An auto-saved copy would be carried on by the library album made for the same folder below,
  // which then opens with nothing unsaved, so its shelf record would get no spread count.
  EXPECT_EQ(call("POST", "/api/app/autosave", R"({"seconds":300})").status, 204);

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

  // Edit: another layout for the first spread that has a choice.
  const core::json::Value builtSpreads = (*album)["spreads"];
  int64_t edited = -1;
  core::json::Value choices;
  for (size_t i = 0; i < builtSpreads.size() && edited < 0; ++i) {
    auto listed = call("GET", "/api/spreads/" + std::to_string(i) + "/layouts");
    ASSERT_EQ(listed.status, 200) << listed.body;
    choices = *core::json::parse(listed.body);
    if (choices["layouts"].size() > 1) edited = static_cast<int64_t>(i);
  }
  ASSERT_GE(edited, 0) << "no spread offers a second layout";
  const int64_t other = choices["shown"].get<int64_t>() == 0 ? 1 : 0;
  auto changed = call("POST", "/api/spreads/" + std::to_string(edited) + "/layout",
                      R"({"choice":)" + std::to_string(other) + "}");
  ASSERT_EQ(changed.status, 200) << changed.body;
  auto changedView = core::json::parse(changed.body);
  ASSERT_TRUE(changedView);
  EXPECT_NE((*changedView)["spreads"], builtSpreads);
  EXPECT_EQ((*changedView)["canUndo"], true);
  auto history = core::json::parse(call("GET", "/api/history").body);
  ASSERT_TRUE(history);
  EXPECT_EQ((*history)["done"], 1);
  ASSERT_EQ((*history)["steps"].size(), 1u);
  EXPECT_TRUE((*history)["steps"][0]["label"].get<std::string>().starts_with("Picked a layout for "))
      << (*history)["steps"][0]["label"].dump();

  // Undo it from the history: the album is as built again, and the change can be redone.
  auto undone = call("POST", "/api/history/go", R"({"to":0})");
  ASSERT_EQ(undone.status, 200) << undone.body;
  auto undoneView = core::json::parse(undone.body);
  ASSERT_TRUE(undoneView);
  EXPECT_EQ((*undoneView)["spreads"], builtSpreads);
  EXPECT_EQ((*undoneView)["canRedo"], true);
  EXPECT_EQ((*core::json::parse(call("GET", "/api/album").body))["spreads"], builtSpreads);
  EXPECT_EQ((*core::json::parse(call("GET", "/api/history").body))["done"], 0);

  // The spread tools on that spread: shuffle it, move one photo's box by hand, take another photo
  // off; then go back through the history to the album as built.
  const std::string spreadPath = "/api/spreads/" + std::to_string(edited);
  const core::json::Value& boxes = builtSpreads[static_cast<size_t>(edited)]["boxes"];
  ASSERT_GE(boxes.size(), 2u);
  const int64_t moved = boxes[0]["photoId"].get<int64_t>();
  const int64_t takenOff = boxes[1]["photoId"].get<int64_t>();
  auto shuffled = call("POST", spreadPath + "/shuffle", R"({"step":1})");
  ASSERT_EQ(shuffled.status, 200) << shuffled.body;
  auto placed = call("POST", spreadPath + "/area",
                     R"({"photoId":)" + std::to_string(moved) + R"(,"area":{"x":1,"y":1,"width":4,"height":3}})");
  ASSERT_EQ(placed.status, 200) << placed.body;
  auto placedView = core::json::parse(placed.body);
  ASSERT_TRUE(placedView);
  EXPECT_EQ((*placedView)["spreads"][static_cast<size_t>(edited)]["layoutName"], "Custom");
  auto removed = call("POST", spreadPath + "/remove", R"({"photoId":)" + std::to_string(takenOff) + "}");
  ASSERT_EQ(removed.status, 200) << removed.body;
  auto removedView = core::json::parse(removed.body);
  ASSERT_TRUE(removedView);
  for (const auto& box : (*removedView)["spreads"][static_cast<size_t>(edited)]["boxes"]) {
    EXPECT_NE(box["photoId"].get<int64_t>(), takenOff) << "the photo taken off is still on the spread";
  }
  auto toolSteps = core::json::parse(call("GET", "/api/history").body);
  ASSERT_TRUE(toolSteps);
  EXPECT_EQ((*toolSteps)["done"], 3);
  auto backAgain = call("POST", "/api/history/go", R"({"to":0})");
  ASSERT_EQ(backAgain.status, 200) << backAgain.body;
  EXPECT_EQ((*core::json::parse(backAgain.body))["spreads"], builtSpreads);

  // Words on the spread, its preview picture, a cut and a join, a copy mirrored, the spread kept as
  // a layout of one's own and the design file; then back through the history once more.
  const size_t spreadCount = builtSpreads.size();
  auto worded = call("POST", spreadPath + "/texts", R"({"text":"Our day"})");
  ASSERT_EQ(worded.status, 200) << worded.body;
  EXPECT_GT((*core::json::parse(worded.body))["textId"].get<int64_t>(), 0);
  // Faces found later re-centre the crops nobody touched, which is a new picture of the spread:
  // the picture is compared once that pass has ended.
  for (int i = 0; i < 3000; ++i) {
    auto polled = core::json::parse(call("GET", "/api/state").body);
    ASSERT_TRUE(polled);
    if (!polled->contains("facesPending")) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  auto picture = call("GET", spreadPath + "/picture");
  ASSERT_EQ(picture.status, 200) << picture.body;
  EXPECT_EQ(picture.headers.get("Content-Type"), "image/jpeg");
  EXPECT_EQ(picture.headers.get("Cache-Control"), "no-store");
  EXPECT_EQ(call("GET", spreadPath + "/picture").body, picture.body);
  std::vector<int64_t> onSpread;
  for (const auto& box : builtSpreads[static_cast<size_t>(edited)]["boxes"]) onSpread.push_back(box["photoId"].get<int64_t>());
  std::sort(onSpread.begin(), onSpread.end());
  auto beforeCut = (*core::json::parse(call("GET", "/api/album").body))["spreads"][static_cast<size_t>(edited)];
  auto cut = call("POST", spreadPath + "/split", R"({"after":)" + std::to_string(onSpread[0]) + "}");
  ASSERT_EQ(cut.status, 200) << cut.body;
  EXPECT_EQ((*core::json::parse(cut.body))["spreads"].size(), spreadCount + 1);
  auto joined = call("POST", spreadPath + "/join-next");
  ASSERT_EQ(joined.status, 200) << joined.body;
  auto joinedView = *core::json::parse(joined.body);
  ASSERT_EQ(joinedView["spreads"].size(), spreadCount);
  EXPECT_EQ(joinedView["spreads"][static_cast<size_t>(edited)]["boxes"], beforeCut["boxes"]);
  auto copied = call("POST", spreadPath + "/duplicate");
  ASSERT_EQ(copied.status, 200) << copied.body;
  ASSERT_EQ((*core::json::parse(copied.body))["spreads"].size(), spreadCount + 1);
  auto mirrored = call("POST", "/api/spreads/" + std::to_string(edited + 1) + "/flip");
  ASSERT_EQ(mirrored.status, 200) << mirrored.body;
  auto kept = call("POST", spreadPath + "/save-design", R"({"name":" Road "})");
  ASSERT_EQ(kept.status, 200) << kept.body;
  auto designs = *core::json::parse(call("GET", "/api/designs").body);
  ASSERT_EQ(designs.size(), 1u);
  EXPECT_EQ(designs[0]["name"], "Road");
  auto designFile = call("POST", "/api/album/design-file");
  ASSERT_EQ(designFile.status, 200) << designFile.body;
  const std::string designPath = (*core::json::parse(designFile.body))["path"].get<std::string>();
  EXPECT_EQ(fs::path(designPath).parent_path(), fs::path(photos_));
  EXPECT_TRUE(fs::is_regular_file(designPath));
  auto backOnceMore = call("POST", "/api/history/go", R"({"to":0})");
  ASSERT_EQ(backOnceMore.status, 200) << backOnceMore.body;
  EXPECT_EQ((*core::json::parse(backOnceMore.body))["spreads"], builtSpreads);

  // A cover put before the first spread is drawn as the colour band; the names and date typed for
  // it become its words, and another design drawn by name keeps them; then back through the history.
  auto covered = call("POST", "/api/album/cover", R"({"add":true})");
  ASSERT_EQ(covered.status, 200) << covered.body;
  auto newCover = (*core::json::parse(covered.body))["spreads"][0];
  ASSERT_EQ(newCover.value("kind", ""), "cover");
  EXPECT_EQ(newCover.value("layoutName", ""), "cover: band");
  // Whether some words of the cover hold the text, in any letter case.
  auto shows = [](core::json::Value spread, std::string want) {
    for (char& c : want) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (const auto& t : spread["texts"]) {
      std::string text = t["text"].get<std::string>();
      for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      if (text.find(want) != std::string::npos) return true;
    }
    return false;
  };
  auto coverWords = call("POST", "/api/album/cover-words", R"({"names":"Clara & Dan","date":"2 May 2026"})");
  ASSERT_EQ(coverWords.status, 200) << coverWords.body;
  auto coverView = *core::json::parse(coverWords.body);
  EXPECT_EQ(coverView["names"], "Clara & Dan");
  EXPECT_TRUE(shows(coverView["spreads"][0], "Clara & Dan")) << coverView["spreads"][0]["texts"].dump();
  auto redesigned = call("POST", "/api/spreads/0/design", R"({"design":"polaroid","fresh":false})");
  ASSERT_EQ(redesigned.status, 200) << redesigned.body;
  auto cover = (*core::json::parse(redesigned.body))["spreads"][0];
  EXPECT_EQ(cover["layoutName"], "cover: polaroid");
  EXPECT_TRUE(shows(cover, "2 May 2026")) << cover["texts"].dump();
  EXPECT_FALSE(cover["boxes"].empty());
  auto backFromCover = call("POST", "/api/history/go", R"({"to":0})");
  ASSERT_EQ(backFromCover.status, 200) << backFromCover.body;
  EXPECT_EQ((*core::json::parse(backFromCover.body))["spreads"], builtSpreads);

  // A full spread laid as taped prints, then back to the album as built.
  bool tapedOne = false;
  for (size_t i = 0; i < builtSpreads.size() && !tapedOne; ++i) {
    const core::json::Value& sp = builtSpreads[i];
    if (sp.contains("kind") || !sp.contains("boxes") || sp["boxes"].empty()) continue;
    auto taped = call("POST", "/api/spreads/" + std::to_string(i) + "/design", R"({"design":"taped"})");
    ASSERT_EQ(taped.status, 200) << taped.body;
    EXPECT_EQ((*core::json::parse(taped.body))["spreads"][i]["design"], "taped");
    ASSERT_EQ(call("POST", "/api/history/go", R"({"to":0})").status, 200);
    tapedOne = true;
  }
  EXPECT_TRUE(tapedOne) << "no full spread with photos to lay as prints";

  // Save the album into the photo folder.
  auto saved = call("POST", "/api/save");
  ASSERT_EQ(saved.status, 200) << saved.body;
  EXPECT_EQ((*core::json::parse(saved.body))["path"], photos_ + "/tessavine-album.json");
  EXPECT_TRUE(fs::is_regular_file(photos_ + "/tessavine-album.json"));

  // Export the print files: one JPEG a spread and the PDF of them all, beside the photos.
  auto exporting = call("POST", "/api/print-files", "{}");
  ASSERT_EQ(exporting.status, 200) << exporting.body;
  const std::string exportFolder = (*core::json::parse(exporting.body))["folder"];
  EXPECT_TRUE(exportFolder.starts_with(photos_ + "/Tessavine print files/")) << exportFolder;
  core::json::Value progress;
  for (int i = 0; i < 6000; ++i) {
    progress = *core::json::parse(call("GET", "/api/print-files").body);
    if (!progress["running"].get<bool>()) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(progress["running"], false);
  EXPECT_EQ(progress["error"], "");
  EXPECT_EQ(progress["result"], exportFolder);
  int spreadFiles = 0;
  for (auto& f : fs::directory_iterator(exportFolder)) {
    if (f.path().extension() != ".jpg") continue;
    ++spreadFiles;
    std::FILE* in = std::fopen(f.path().c_str(), "rb");
    ASSERT_NE(in, nullptr) << f.path();
    auto header = photo::ReadHeader(in);
    std::rewind(in);
    auto decoded = photo::DecodeJpegScaled(in, 8);  // every scan of the file, at an eighth
    std::fclose(in);
    ASSERT_TRUE(header) << f.path();
    EXPECT_EQ(header->format, photo::Format::jpeg) << f.path();
    EXPECT_GT(header->width, header->height) << f.path();  // a spread: two pages side by side
    EXPECT_TRUE(decoded) << f.path() << ": " << decoded.error().message();
  }
  EXPECT_EQ(spreadFiles, static_cast<int>(builtSpreads.size()));
  std::ifstream pdfFile(exportFolder + "/album.pdf", std::ios::binary);
  ASSERT_TRUE(pdfFile) << "no album.pdf";
  std::stringstream pdfBytes;
  pdfBytes << pdfFile.rdbuf();
  const std::string pdf = pdfBytes.str();
  EXPECT_TRUE(pdf.starts_with("%PDF-"));
  EXPECT_NE(pdf.find("%%EOF", pdf.size() > 16 ? pdf.size() - 16 : 0), std::string::npos);
  EXPECT_NE(pdf.find("/Count " + std::to_string(builtSpreads.size()) + " "), std::string::npos);
  if (std::system("command -v qpdf >/dev/null") == 0) {
    EXPECT_EQ(std::system(("qpdf --check '" + exportFolder + "/album.pdf' >/dev/null").c_str()), 0);
  }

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

  // Send the album to the client: with no online service the round is kept on this computer and
  // the client proof page reads it from here, notes it and approves it; the library follows.
  auto sending = call("POST", "/api/proof/send");
  ASSERT_EQ(sending.status, 202) << sending.body;
  core::json::Value proofView;
  for (int i = 0; i < 6000; ++i) {
    proofView = *core::json::parse(call("GET", "/api/proof").body);
    if (!proofView["sending"]["running"].get<bool>()) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(proofView["sending"]["running"], false);
  EXPECT_EQ(proofView["sending"]["error"], "");
  EXPECT_EQ(proofView["sending"]["result"], "");
  EXPECT_EQ(proofView["status"], "waiting for the client");
  EXPECT_EQ(proofView["albumName"], "Ana & Leo");
  EXPECT_FALSE(proofView.contains("clientLink"));
  ASSERT_EQ(proofView["rounds"].size(), 1u);
  const size_t roundSpreads = proofView["round"]["spreads"].get<size_t>();
  ASSERT_GT(roundSpreads, 0u);
  EXPECT_EQ(proofView["round"]["labels"].size(), roundSpreads);
  const std::string roundFolder = folders.data + "/proofs/" + albumID + "/round-1";
  for (size_t i = 1; i <= roundSpreads; ++i) {
    const std::string name = (i < 10 ? "spread-0" : "spread-") + std::to_string(i) + ".jpg";
    EXPECT_TRUE(fs::is_regular_file(roundFolder + "/" + name)) << name;
    EXPECT_TRUE(fs::is_regular_file(roundFolder + "/small/" + name)) << name;
  }
  auto roundPicture = call("GET", "/api/proof/rounds/1/spreads/0?size=small");
  ASSERT_EQ(roundPicture.status, 200) << roundPicture.body;
  EXPECT_EQ(roundPicture.headers.get("Content-Type"), "image/jpeg");
  auto proofLibrary = *core::json::parse(call("GET", "/api/projects").body);
  EXPECT_EQ(proofLibrary[0]["status"], "with client");

  auto noted = call("POST", "/api/proof/notes", R"({"spread":0,"x":0.4,"y":0.6,"text":"A little warmer?","from":"client"})");
  ASSERT_EQ(noted.status, 200) << noted.body;
  EXPECT_EQ((*core::json::parse(noted.body))["notes"][0]["spreadKey"], proofView["round"]["keys"][0]);
  auto approved = call("POST", "/api/proof/approve", R"({"name":" Ana Reyes "})");
  ASSERT_EQ(approved.status, 200) << approved.body;
  EXPECT_EQ((*core::json::parse(approved.body))["round"]["approvedBy"], "Ana Reyes");
  auto approvedLibrary = *core::json::parse(call("GET", "/api/projects").body);
  EXPECT_EQ(approvedLibrary[0]["status"], "approved");

  // Something looked wrong: a report from Help needs the online service, which this computer has
  // not, so the page keeps the words and nothing is stored; crash reports are asked about first.
  auto report = call("POST", "/api/problem", R"({"text":"The cover went blank","withSteps":true})");
  EXPECT_EQ(report.status, 409) << report.body;
  EXPECT_EQ((*core::json::parse(report.body))["error"], "Log in to send a report.");
  auto crashes = call("GET", "/api/crash-reports");
  ASSERT_EQ(crashes.status, 200) << crashes.body;
  EXPECT_EQ((*core::json::parse(crashes.body))["automatic"], false);

  // Keep the albums online: with no online service the chosen mode is kept and nothing is sent;
  // the answer says where the app that keeps albums online comes from, and the shelf shows no
  // online state.
  auto syncChosen = call("POST", "/api/sync", R"({"mode":"auto"})");
  ASSERT_EQ(syncChosen.status, 200) << syncChosen.body;
  auto syncView = *core::json::parse(syncChosen.body);
  EXPECT_EQ(syncView["mode"], "auto");
  EXPECT_EQ(syncView["state"], "notYet");
  EXPECT_EQ(syncView["message"], "Keeping albums online needs the Tessavine app from tessavine.com.");
  EXPECT_EQ(call("POST", "/api/sync", R"({"mode":"Auto"})").status, 400);
  EXPECT_EQ((*core::json::parse(call("GET", "/api/sync").body))["mode"], "auto");
  auto syncedLibrary = *core::json::parse(call("GET", "/api/projects").body);
  EXPECT_FALSE(syncedLibrary[0].contains("online"));

  // Updates with no online service: the mode is kept, there is nothing to install and the bell
  // has no news to fetch.
  EXPECT_EQ(call("POST", "/api/update/mode", R"({"mode":"ask"})").status, 400);
  auto updateMode = call("POST", "/api/update/mode", R"({"mode":"auto"})");
  ASSERT_EQ(updateMode.status, 200) << updateMode.body;
  EXPECT_EQ((*core::json::parse(updateMode.body))["mode"], "auto");
  auto install = call("POST", "/api/update/install");
  EXPECT_EQ(install.status, 409);
  EXPECT_EQ((*core::json::parse(install.body))["error"], "No new version is available yet.");
  auto bell = *core::json::parse(call("GET", "/api/notices").body);
  EXPECT_EQ(bell["notices"], core::json::Value::array());
  EXPECT_EQ(bell["unseen"], 0);

  // On the review board the photographer ticks the client's note done.
  auto ticked = call("POST", "/api/proof/notes/1/done", R"({"done":true})");
  ASSERT_EQ(ticked.status, 200) << ticked.body;
  EXPECT_EQ((*core::json::parse(ticked.body))["notes"][0]["done"], true);
  // Every file the client page names is served with it.
  const std::string clientPage = call("GET", "/proof.html").body;
  const std::regex named(R"re((?:href|src)="(/[^"]+)")re");
  int files = 0;
  for (auto it = std::sregex_iterator(clientPage.begin(), clientPage.end(), named); it != std::sregex_iterator(); ++it) {
    ++files;
    EXPECT_EQ(call("GET", (*it)[1].str()).status, 200) << (*it)[1].str();
  }
  EXPECT_GE(files, 6);

  // Order a print of the approved album: with no online service nothing goes out, the order is
  // refused with the reason, the price list is closed and there are no orders to follow.
  auto ordered = call("POST", "/api/orders", R"({"kind":"brovel","source":"album","projectId":")" + albumID + R"("})");
  EXPECT_EQ(ordered.status, 409) << ordered.body;
  EXPECT_EQ((*core::json::parse(ordered.body))["error"], "An internet connection is required to place an order.");
  EXPECT_EQ(*core::json::parse(call("GET", "/api/orders/prices").body), core::json::Value({{"open", false}}));
  EXPECT_EQ(*core::json::parse(call("GET", "/api/orders").body), core::json::Value::array());
  EXPECT_FALSE(fs::exists(folders.data + "/outgoing")) << "no design file for an order that never went";

  // A client's selection: with no selection service set nothing is sent or opened, the link
  // waits for a connection that cannot be made, and dismissing it empties it.
  auto galvoren = *core::json::parse(call("GET", "/api/galvoren").body);
  EXPECT_EQ(galvoren, core::json::Value({{"account", ""}, {"connected", false}, {"connecting", false}, {"problem", ""}}));
  auto connecting = call("POST", "/api/galvoren/connect");
  EXPECT_EQ(connecting.status, 500);
  EXPECT_EQ((*core::json::parse(connecting.body))["error"], "Couldn't connect to Galvoren. Try again.");
  EXPECT_EQ(call("POST", "/api/galvoren/choose").status, 409);
  studio_->selectionWait.ReceiveLink("tessavine://selection/0123456789abcdef01234567");
  EXPECT_EQ((*core::json::parse(call("GET", "/api/selection/pending").body))["state"], "needsConnection");
  EXPECT_EQ(call("POST", "/api/selection/download", "{}").status, 409);
  EXPECT_EQ(call("POST", "/api/selection/dismiss").status, 200);
  EXPECT_EQ((*core::json::parse(call("GET", "/api/selection/pending").body))["state"], "");
  EXPECT_EQ(call("POST", "/api/galvoren/disconnect").status, 200);
  EXPECT_FALSE(fs::exists(folders.data + "/galvoren.json"));
}

}  // namespace
