#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <thread>

#include "atomicfile/atomicfile.h"
#include "studio/app_state.h"
#include "studio/open_album_testing.h"
#include "studio/plan_build.h"
#include "studio/edit/saved_album.h"

namespace studio {
namespace {

using namespace albumtest;
namespace fs = std::filesystem;

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

std::string albumText(const album::Album& a) { return album::WriteAlbum(a); }

// A fuller album than the plain fixture: texts, frames, papers and a photo with faces.
album::Album fullAlbum() {
  album::Album a = albumOf({"cover", "", "", "closing"});
  a.photos[1].Faces.push_back(photo::Face{});
  a.photos[1].Faces[0].X = 0.2;
  a.photos[1].Faces[0].W = 0.1;
  a.photos[1].Picture.assign(768, 7);
  a.spreads[1].texts.push_back(album::TextBox{.id = 1, .area = {1, 1, 5, 1}, .text = "Anna & Ben <3", .size = 24});
  a.spreads[1].background = "#F0E8DC";
  a.spreads[2].boxes[0].frame = album::BoxFrame{0.1, "#FFFFFF", 0.2};
  a.spreads[2].backdrop = album::Backdrop{.photoId = 0, .page = "left", .blur = 3};
  a.coverTitle = "Summer";
  a.style.corner = 0.1;
  return a;
}

TEST(Saving, ASavedAlbumReopensIdentical) {
  Folder dir;
  album::Album a = fullAlbum();
  // As the program writes it: free frames already show their photos whole.
  showWholePhotos(a);
  std::string path = autosavePath(dir.path() + "/data", "0123456789abcdef");
  ASSERT_TRUE(writeAlbum(path, a));
  EXPECT_EQ(readFile(path), albumText(a));
  EXPECT_FALSE(fs::exists(path + ".new"));
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);

  // Read back onto a shoot that is the album's own photo list: nothing moves.
  std::vector<photo::Photo> shoot(a.photos.begin(), a.photos.end());
  auto back = loadSavedAlbum(path, shoot);
  ASSERT_TRUE(back) << back.error().message();
  EXPECT_EQ(albumText(*back), albumText(a));

  // The folder copy is indented and reads back the same.
  auto copy = saveAlbum(dir.path(), a);
  ASSERT_TRUE(copy);
  EXPECT_EQ(*copy, dir.path() + "/tessavine-album.json");
  EXPECT_EQ(readFile(*copy), album::WriteAlbum(a, 2));
  EXPECT_FALSE(fs::exists(*copy + ".new"));
  auto fromCopy = loadSavedAlbum(*copy, shoot);
  ASSERT_TRUE(fromCopy);
  EXPECT_EQ(albumText(*fromCopy), albumText(a));
}

TEST(Saving, AnAlbumWithFreeFramesReopensShowingItsPhotosWhole) {
  struct Case {
    const char* what;
    std::string frames;
    bool whole;  // the 3:2 photo's square box is fitted again close to the photo's own shape
  };
  const Case cases[] = {{"free frames", "", true}, {"even frames keep their crops", "even", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Folder dir;
    album::Album a = albumOf({"", ""});  // square boxes round 3:2 photos
    a.spec.frames = c.frames;
    a.spec.maxCrop = 0.2;
    std::string path = dir.path() + "/album.json";
    ASSERT_TRUE(writeAlbum(path, a));
    auto back = loadSavedAlbum(path, std::vector<photo::Photo>(a.photos.begin(), a.photos.end()));
    ASSERT_TRUE(back) << back.error().message();
    EXPECT_EQ(back->spec.maxCrop, c.whole ? 0 : 0.2);
    for (const album::Spread& s : back->spreads) {
      ASSERT_EQ(s.boxes.size(), 1u);
      const album::Area& r = s.boxes[0].area;
      EXPECT_EQ(std::abs(r.width / r.height - 1.5) < 0.1, c.whole) << r.width << " x " << r.height;
    }
  }
}

TEST(Saving, AStaleTemporaryFileIsOverwrittenAndNeverRead) {
  Folder dir;
  std::string path = dir.path() + "/albums/x.json";
  fs::create_directories(dir.path() + "/albums");
  { std::ofstream(path + ".new") << "{\"spreads\": [half a write"; }
  album::Album a = albumOf({""});
  ASSERT_TRUE(writeAlbum(path, a));
  EXPECT_EQ(readFile(path), albumText(a));
  EXPECT_FALSE(fs::exists(path + ".new"));
}

TEST(Saving, AFailedWriteLeavesTheOldFile) {
  Folder dir;
  std::string path = dir.path() + "/albums/0123456789abcdef.json";
  album::Album a = albumOf({""});
  fs::create_directories(dir.path() + "/albums");
  { std::ofstream(path) << albumText(a); }
  // A limit of one byte on the files this process writes: the write fails halfway through (even
  // for a user whom no permission stops).
  struct rlimit was {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &was), 0);
  const struct rlimit tight = {1, was.rlim_max};
  auto* const onTooBig = ::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &tight), 0);
  auto s = writeAlbum(path, albumOf({"", ""}));
  ::setrlimit(RLIMIT_FSIZE, &was);
  ::signal(SIGXFSZ, onTooBig);
  ASSERT_FALSE(s);
  EXPECT_EQ(readFile(path), albumText(a));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path() + "/albums"), fs::directory_iterator()), 1);
}

// Both writers, each beside a link planted at its file's name with ".new" added.
TEST(Saving, AWriteNeverGoesThroughALink) {
  Folder dir;
  std::string victim = dir.path() + "/victim";
  album::Album a = albumOf({"", ""});
  struct Case {
    std::string path;
    std::function<core::Status()> write;
  } cases[] = {
      {dir.path() + "/data/albums/0123456789abcdef.json",
       [&] { return writeAlbum(dir.path() + "/data/albums/0123456789abcdef.json", a); }},
      {dir.path() + "/photos/tessavine-album.json",
       [&]() -> core::Status {
         if (auto r = saveAlbum(dir.path() + "/photos", a); !r) return core::fail(r.error());
         return {};
       }},
  };
  for (const auto& c : cases) {
    { std::ofstream(victim) << "precious"; }
    fs::create_directories(fs::path(c.path).parent_path());
    fs::create_symlink(victim, c.path + ".new");
    ASSERT_TRUE(c.write()) << c.path;
    EXPECT_EQ(readFile(victim), "precious") << c.path;
    EXPECT_TRUE(loadSavedAlbum(c.path, {})) << c.path;
    EXPECT_FALSE(fs::is_symlink(fs::path(c.path))) << c.path;
  }
}

mode_t modeOf(const std::string& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  return st.st_mode & 07777;
}

// Folders that exist keep the photographer's mode; the ones a save makes get theirs, and the data
// folder is private whoever makes it first.
TEST(Saving, FolderModes) {
  {
    Folder dir;
    std::string photos = dir.path() + "/photos";
    fs::create_directories(photos);
    ::chmod(photos.c_str(), 0750);
    ASSERT_TRUE(saveAlbum(photos, albumOf({""})));
    EXPECT_EQ(modeOf(photos), 0750u);
  }
  {
    Service svc;
    svc.open(albumOf({"", ""}));
    std::string data = svc.dir.path() + "/data";
    // The account store and the token secret made it private at start; taken away, the save
    // makes it again, just as private.
    EXPECT_EQ(modeOf(data), 0700u);
    fs::remove_all(data);
    svc.post("/api/spreads/new", R"({"after": 0})");
    ASSERT_EQ(svc.post("/api/album/save-now").body, "{}\n");
    EXPECT_EQ(modeOf(data), 0700u);
    EXPECT_EQ(modeOf(data + "/albums"), 0755u);

    ::chmod((data + "/albums").c_str(), 0700);
    ::chmod(data.c_str(), 0750);
    svc.post("/api/spreads/new", R"({"after": 0})");
    ASSERT_EQ(svc.post("/api/album/save-now").body, "{}\n");
    EXPECT_EQ(modeOf(data + "/albums"), 0700u);
    EXPECT_EQ(modeOf(data), 0750u);
  }
}

// Runs `save` in a child process again and again, kills it at a moment of chance, and gives
// what the file holds then.
template <class Save>
std::string killWhileSaving(const std::string& path, std::mt19937& chance, Save save) {
  pid_t child = fork();
  if (child < 0) return "fork failed";
  if (child == 0) {
    for (int i = 0;; ++i) {
      if (!save(i)) _exit(3);
    }
  }
  std::this_thread::sleep_for(std::chrono::microseconds(3000 + chance() % 30000));
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  if (!WIFSIGNALED(status)) return "the saving loop ended by itself";
  return readFile(path);
}

// A process killed at any moment of saving leaves the whole old album or the whole new one.
TEST(Saving, AKilledSaveNeverLeavesATruncatedFile) {
  Folder dir;
  std::string path = dir.path() + "/albums/0123456789abcdef.json";
  std::mt19937 chance(7);

  // Whole albums, encoding included.
  album::Album small = albumOf({"", ""});
  album::Album big = albumOf(std::vector<std::string>(60, ""));
  for (auto& p : big.photos) p.Picture.assign(768, 200);
  std::string smallText = albumText(small), bigText = albumText(big);
  ASSERT_TRUE(writeAlbum(path, small));
  for (int round = 0; round < 10; ++round) {
    std::string text = killWhileSaving(path, chance, [&](int i) { return bool(writeAlbum(path, i % 2 ? small : big)); });
    ASSERT_TRUE(text == smallText || text == bigText) << "round " << round << ": " << text.size() << " bytes";
    ASSERT_TRUE(loadSavedAlbum(path, {}));
  }

  // The file write alone, with large texts, so that most kills land inside a write.
  std::string a(2 << 20, 'a'), b(3 << 19, 'b');
  ASSERT_TRUE(atomicfile::Write(path, a, 0644));
  for (int round = 0; round < 20; ++round) {
    std::string text = killWhileSaving(path, chance, [&](int i) { return bool(atomicfile::Write(path, i % 2 ? a : b, 0644)); });
    ASSERT_TRUE(text == a || text == b) << "round " << round << ": " << text.size() << " bytes";
  }
}

TEST(Saving, TheNewestSavedAlbum) {
  Service svc;
  std::string folder = svc.dir.path() + "/shoot";
  fs::create_directories(folder);
  std::string data = svc.dir.path() + "/data";
  std::string own = autosavePath(data, "0123456789abcdef");
  std::string copy = folder + "/tessavine-album.json";
  std::string old = folder + "/corvelland-album.json";
  auto touch = [](const std::string& p, int secondsAgo) {
    fs::create_directories(fs::path(p).parent_path());
    std::ofstream(p) << "{}";
    fs::last_write_time(p, fs::file_time_type::clock::now() - std::chrono::seconds(secondsAgo));
  };
  auto latest = [&](bool hasRecord) { return svc.s->latestSavedAlbum("0123456789abcdef", folder, hasRecord); };

  EXPECT_EQ(latest(false), "");
  touch(old, 30);
  EXPECT_EQ(latest(false), old);
  EXPECT_EQ(latest(true), "");
  touch(own, 20);
  EXPECT_EQ(latest(false), own);
  touch(copy, 10);
  // A folder without a library record takes its newer folder copy; a library album never does.
  EXPECT_EQ(latest(false), copy);
  EXPECT_EQ(latest(true), own);
  // On equal times the earlier candidate wins.
  auto at = fs::last_write_time(copy);
  fs::last_write_time(own, at);
  fs::last_write_time(old, at);
  EXPECT_EQ(latest(false), own);
  EXPECT_EQ(svc.s->latestSavedAlbum("0123456789abcdef", "", false), "");
}

// A key that is not an album id never becomes part of a path; the folder's own copies still count.
TEST(Saving, TheNewestSavedAlbumOfAKeyThatIsNoId) {
  Service svc;
  std::string folder = svc.dir.path() + "/shoot";
  fs::create_directories(folder);
  std::string data = svc.dir.path() + "/data";
  fs::create_directories(data + "/albums");
  for (const char* planted : {"/escape.json", "/albums/0123456789ABCDEF.json", "/albums/0123456789abcde.json"}) {
    std::ofstream(data + planted) << "{}";
  }
  for (std::string key : {"../escape", "0123456789ABCDEF", "0123456789abcde", ""}) {
    EXPECT_EQ(svc.s->latestSavedAlbum(key, folder, true), "") << key;
    EXPECT_EQ(svc.s->latestSavedAlbum(key, folder, false), "") << key;
  }
  std::ofstream(folder + "/tessavine-album.json") << "{}";
  EXPECT_EQ(svc.s->latestSavedAlbum("../escape", folder, false), folder + "/tessavine-album.json");
}

TEST(Saving, AutoSaveWritesWithinTheIntervalAndFlipsTheSavedMark) {
  Service svc;
  svc.open(albumOf({"", ""}));
  EXPECT_EQ(svc.s->autosaveSeconds.load(), 3);
  std::string path = autosavePath(svc.dir.path() + "/data", "0123456789abcdef");
  ASSERT_EQ(svc.post("/api/spreads/new", R"({"after": 0})").status, 200);
  auto edited = std::chrono::steady_clock::now();
  EXPECT_EQ(svc.get("/api/album/saved").body, "{\"saved\":false}\n");
  while (!fs::exists(path) && std::chrono::steady_clock::now() - edited < std::chrono::seconds(6)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  auto took = std::chrono::steady_clock::now() - edited;
  ASSERT_TRUE(fs::exists(path));
  // The interval counts from the last save attempt and is looked at once a second.
  EXPECT_LE(took, std::chrono::milliseconds(4000 + 300));
  EXPECT_EQ(svc.get("/api/album/saved").body, "{\"saved\":true}\n");
  EXPECT_EQ(readFile(path), albumText(svc.albumNow()));
}

TEST(Saving, SaveNowAndItsFailure) {
  Service svc;
  // A folder without a library record saves under the hash of its path.
  svc.open(albumOf({"", ""}), "");
  {
    std::lock_guard lock(svc.s->mu);
    svc.s->sess.folder = "/photos/summer";
  }
  // Nothing unsaved: nothing written.
  EXPECT_EQ(svc.post("/api/album/save-now").body, "{}\n");
  std::string path = autosavePath(svc.dir.path() + "/data", shortHash("/photos/summer"));
  EXPECT_FALSE(fs::exists(path));

  svc.post("/api/undo");  // nothing to undo
  svc.post("/api/spreads/new", R"({"after": -1})");
  // The albums folder cannot be made: the answer says why and the album stays unsaved.
  fs::create_directories(svc.dir.path() + "/data");
  { std::ofstream(svc.dir.path() + "/data/albums") << "in the way"; }
  Response res = svc.post("/api/album/save-now");
  EXPECT_EQ(res.status, 500);
  EXPECT_EQ(errorOf(res).rfind("The album couldn't be saved: ", 0), 0u) << res.body;
  EXPECT_EQ(svc.get("/api/album/saved").body, "{\"saved\":false}\n");

  fs::remove(svc.dir.path() + "/data/albums");
  EXPECT_EQ(svc.post("/api/album/save-now").body, "{}\n");
  EXPECT_EQ(readFile(path), albumText(svc.albumNow()));
  EXPECT_EQ(svc.get("/api/album/saved").body, "{\"saved\":true}\n");
  // An undo is a change to save too.
  svc.post("/api/undo");
  EXPECT_EQ(svc.get("/api/album/saved").body, "{\"saved\":false}\n");
}

TEST(Saving, AnIdThatIsNoLibraryIdNamesNoFile) {
  Service svc;
  svc.open(albumOf({""}), "../../escape");
  svc.post("/api/spreads/new", R"({"after": 0})");
  Response res = svc.post("/api/album/save-now");
  EXPECT_EQ(res.status, 500);
  EXPECT_FALSE(fs::exists(svc.dir.path() + "/escape.json"));
}

TEST(Saving, TheIntervalComesFromTheApplicationState) {
  Folder dir;
  std::string data = dir.path() + "/data";
  ASSERT_TRUE(changeAppStateAt(data, [](appState& st) { st.autosaveSeconds = 30; }));
  auto s = New(dir.path() + "/cache", data);
  EXPECT_EQ(s->autosaveSeconds.load(), 30);
  for (int stored : {0, 5, 3, 10, 60, 300, -1}) {
    s->keepSaving(stored);
    bool listed = stored == 3 || stored == 10 || stored == 60 || stored == 300;
    EXPECT_EQ(s->autosaveSeconds.load(), listed ? stored : 3) << stored;
  }
}

}  // namespace
}  // namespace studio
