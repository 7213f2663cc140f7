// The lab's cover guide: POST /api/album/cover-guide and GET /api/album/cover-guide/image.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/home_testing.h"
#include "studio/open_album_testing.h"

namespace studio {
namespace {

using namespace albumtest;
namespace fs = std::filesystem;

// The call matters for its effect, not for the pointer: as an initialiser at namespace scope it
// has run before the first test starts a service.
[[maybe_unused]] auto* home = coretest::useTemporaryHome("tv-cover-guide");

// The words are joined on as a second string because a hex escape runs on through hex digits: in
// one literal the a of "a lab" would be read as part of \xE0.
const std::string kJPEG = std::string("\xFF\xD8\xFF\xE0", 4) + "a lab template";
const std::string kPNG = std::string("\x89PNG\r\n\x1A\n", 8) + "a lab template";

void writeFile(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

struct guideAlbum : Service {
  guideAlbum() { open(albumOf({"cover", ""})); }
  album::CoverGuide guide() { return albumNow().cover; }
  // Puts the guide straight into the open album, past the route, so it leaves no undo label and
  // any label a test then sees comes from its request.
  void setGuide(double spine, std::string image) {
    std::lock_guard lock(s->mu);
    s->sess.design->cover = album::CoverGuide{.spine = spine, .image = std::move(image)};
  }
};

// A request always sets the spine: 7.5 comes down to 4, -1 goes up to 0, and a body without a
// spine turns the 1 set beforehand into 0. The image stays, as no row asks to choose or clear. The
// "Spine" row shows that keys match whatever their case.
TEST(CoverGuide, TheSpineIsHeldBetweenNoneAndFourInches) {
  struct tried {
    std::string body;
    double spine;
  };
  for (const tried& c : std::vector<tried>{{R"({"spine":7.5})", 4},
                                           {R"({"spine":-1})", 0},
                                           {R"({"Spine":0.75})", 0.75},
                                           {R"({})", 0}}) {
    SCOPED_TRACE(c.body);
    guideAlbum svc;
    svc.setGuide(1, "/lab/guide.jpg");
    const Response res = svc.post("/api/album/cover-guide", c.body);
    ASSERT_EQ(res.status, 200) << res.body;
    EXPECT_EQ(svc.guide().spine, c.spine);
    EXPECT_EQ(svc.guide().image, "/lab/guide.jpg");
    // A spine of 0 is checked on the album alone, not in the answer's JSON.
    if (c.spine != 0) {
      EXPECT_EQ(bodyOf(res)["cover"]["spine"], c.spine);
    }
    EXPECT_EQ(svc.labels().back(), "Lab cover template");
  }
}

// A chosen picture wins over clearing, and a cancelled picker leaves clearing to do its work or,
// without it, keeps the old image. The last two rows give the picker an answer too, so an unasked
// call would show in the image as well as in the count.
TEST(CoverGuide, ThePickerChoosesKeepsOrTheImageIsCleared) {
  struct tried {
    std::string name;
    std::string body;
    std::string picked;  // what the picker answers; empty: cancelled
    std::string image;   // the guide's image afterwards
    int pickerCalls;
  };
  const std::vector<tried> cases = {
      {"chosen", R"({"choose":true})", "/lab/new.png", "/lab/new.png", 1},
      {"cancelled", R"({"choose":true})", "", "/lab/old.jpg", 1},
      {"cancelled while clearing", R"({"choose":true,"clear":true})", "", "", 1},
      {"chosen while clearing", R"({"choose":true,"clear":true})", "/lab/new.png", "/lab/new.png", 1},
      {"cleared", R"({"clear":true})", "/lab/new.png", "", 0},
      {"neither", R"({"spine":1})", "/lab/new.png", "/lab/old.jpg", 0},
  };
  for (const tried& c : cases) {
    SCOPED_TRACE(c.name);
    guideAlbum svc;
    svc.setGuide(0, "/lab/old.jpg");
    int calls = 0;
    svc.s->pickPicture = [&] {
      ++calls;
      return c.picked;
    };
    const Response res = svc.post("/api/album/cover-guide", c.body);
    ASSERT_EQ(res.status, 200) << res.body;
    EXPECT_EQ(svc.guide().image, c.image);
    EXPECT_EQ(calls, c.pickerCalls);
  }
}

// The picker is open without the album lock: the album can be edited meanwhile, but an answer for
// an album that is no longer open goes nowhere.
TEST(CoverGuide, AnotherAlbumOpenedWhileThePickerIsOpenIsLeftAlone) {
  guideAlbum svc;
  svc.s->pickPicture = [&] {
    album::Album other = albumOf({"cover", "", ""});
    // Opening under another id while the handler waits makes openAlbumOf differ from what it
    // noted, which gives the 409.
    svc.open(other, "fedcba9876543210");
    return std::string("/lab/new.png");
  };
  const Response res = svc.post("/api/album/cover-guide", R"({"choose":true,"spine":2})");
  EXPECT_EQ(res.status, 409);
  EXPECT_EQ(errorOf(res), "The album has been closed.");
  // Neither the spine of 2 nor the picture reached the new album, and the handler returned before
  // remember, so there is no undo step either.
  EXPECT_EQ(svc.guide(), album::CoverGuide{});
  EXPECT_TRUE(svc.labels().empty());

  guideAlbum same;
  same.s->pickPicture = [&] {
    EXPECT_TRUE(same.s->mu.try_lock()) << "the album lock is held while the picker is open";
    // Given back at once, because the handler takes the lock again as soon as the picker returns.
    same.s->mu.unlock();
    return std::string("/lab/new.png");
  };
  ASSERT_EQ(same.post("/api/album/cover-guide", R"({"choose":true})").status, 200);
  EXPECT_EQ(same.guide().image, "/lab/new.png");

  Service none;
  EXPECT_EQ(none.post("/api/album/cover-guide", R"({"spine":1})").status, 404);
  EXPECT_EQ(none.get("/api/album/cover-guide/image").status, 404);
}

// Both the name and the bytes must pass: cover.tif holds JPEG bytes and words.jpg has a good
// ending, yet each is refused. Links are refused as the file itself or as a folder on the way, and
// so are relative paths and paths with "..", even where they lead to a picture that is served
// under its plain path.
TEST(CoverGuide, OnlyAPlainPictureFileIsServed) {
  Folder files;
  const std::string d = files.path();
  fs::create_directories(d + "/real");
  writeFile(d + "/COVER.JPG", kJPEG);
  writeFile(d + "/guide.jpeg", kJPEG);
  writeFile(d + "/guide.png", kPNG);
  writeFile(d + "/named.png", kJPEG);
  writeFile(d + "/cover.tif", kJPEG);
  writeFile(d + "/words.jpg", "not a picture at all");
  writeFile(d + "/real/guide.jpg", kJPEG);
  fs::create_symlink(d + "/COVER.JPG", d + "/link.jpg");
  fs::create_directory_symlink(d + "/real", d + "/linked");
  // A plain open of a fifo for reading waits for a writer, and none comes here, so a reader that
  // opened it that way would hang the test instead of failing it.
  ASSERT_EQ(::mkfifo((d + "/fifo.jpg").c_str(), 0600), 0);
  fs::create_directories(d + "/folder.jpg");

  struct tried {
    std::string image;
    int status;
    std::string type;
  };
  const std::vector<tried> cases = {
      {d + "/COVER.JPG", 200, "image/jpeg"},
      {d + "/guide.jpeg", 200, "image/jpeg"},
      {d + "/guide.png", 200, "image/png"},
      {d + "/named.png", 200, "image/jpeg"},  // the bytes say what it is
      {d + "/real/guide.jpg", 200, "image/jpeg"},
      {d + "/cover.tif", 404, ""},
      {d + "/words.jpg", 404, ""},
      {d + "/link.jpg", 404, ""},
      {d + "/linked/guide.jpg", 404, ""},
      {d + "/real/../COVER.JPG", 404, ""},
      {d + "/fifo.jpg", 404, ""},
      {d + "/folder.jpg", 404, ""},
      {d + "/missing.jpg", 404, ""},
      {"COVER.JPG", 404, ""},
      {"", 404, ""},
  };
  for (const tried& c : cases) {
    SCOPED_TRACE(c.image);
    guideAlbum svc;
    svc.setGuide(0, c.image);
    const Response res = svc.get("/api/album/cover-guide/image");
    EXPECT_EQ(res.status, c.status);
    if (c.status == 200) {
      EXPECT_EQ(res.headers.get("Content-Type"), c.type);
      EXPECT_EQ(res.body, c.type == "image/png" ? kPNG : kJPEG);
      EXPECT_FALSE(res.headers.get("Last-Modified").empty());
    } else {
      // Every refusal reads the same, so the answer doesn't tell a missing file from a refused
      // one.
      EXPECT_EQ(res.body, "404 page not found\n");
    }
  }
}

TEST(CoverGuide, ThePictureIsServedInRanges) {
  Folder files;
  writeFile(files.path() + "/guide.jpg", kJPEG);
  guideAlbum svc;
  svc.setGuide(0, files.path() + "/guide.jpg");
  Request r = NewRequest("GET", "/api/album/cover-guide/image");
  // Both ends of a byte range count, so 0-3 is four bytes, the same as substr(0, 4).
  r.headers.set("Range", "bytes=0-3");
  const Response part = svc.handler(r);
  EXPECT_EQ(part.status, 206);
  EXPECT_EQ(part.body, kJPEG.substr(0, 4));
}

}  // namespace
}  // namespace studio
