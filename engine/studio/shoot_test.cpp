/*
 * Tests opening, reading, stopping and remembering a folder of photos, along with the thumbnails,
 * previews, folder pickers and cover date that go with it. Many tests send requests through the
 * service's handler: an open request starts a background scan, the state is polled until that scan
 * ends, and the session is then checked through the state or under its lock. Others call the
 * thumbnail cache, the tray writers and the shoot memory directly on temporary folders. The memory
 * tests share a fixture whose photo files hold plain text, so they pass only while nothing tries
 * to decode them.
 */
#include "studio/shoot.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "photo/scan_testing.h"
#include "picture/picture.h"
#include "studio/saving.h"
#include "studio/studio.h"
#include "studio/testing.h"
#include "thumbs/thumbs.h"

namespace studio {
namespace {

namespace fs = std::filesystem;
namespace pt = photo::testing;
using core::json::Value;

// A service past the sign-in gate, with its handler.
struct Service {
  testing::TestStudio t;
  HTTPHandler h;
  Service() {
    // Set before a request is made; without it the sign-in gate would stand in front of the calls
    // below.
    t->hasAccount.store(true);
    h = t->Handler();
  }
  Studio& s() { return *t.s; }
  const std::string& dir() { return t.dir.path(); }
  Response call(const std::string& method, const std::string& target, const std::string& body = {}) {
    return h(NewRequest(method, target, body));
  }
  Value state() { return core::json::parse(call("GET", "/api/state").body).value(); }
  // Polls the state until the scan has ended.
  Value scanEnded() {
    // Gives up after 3000 polls 20 ms apart, so a scan that hangs fails the test after a minute or
    // a little more instead of blocking the run.
    for (int i = 0; i < 3000; ++i) {
      Value v = state();
      if (!v["scan"]["running"].get<bool>()) return v;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ADD_FAILURE() << "the scan never ended";
    // The state is returned even after the failure, so the caller's own expectations still run and
    // show where the scan stood.
    return state();
  }
  std::string folder(const std::string& name) {
    std::string f = dir() + "/" + name;
    // Makes missing parents too, and accepts a folder that is there already, so a nested name such
    // as "shoots/wedding" works.
    fs::create_directories(f);
    return f;
  }
};

std::string errorOf(const Response& r) { return core::json::parse(r.body).value()["error"].get<std::string>(); }

void writeJPEG(const std::string& path, int w, int h, const pt::Exif* exif = nullptr) {
  pt::write_file(path, pt::jpeg_bytes(pt::busy(w, h), exif));
}

// Moves the time on from the file's present one, not from the clock. A rewrite within the same
// clock tick could otherwise leave the time unchanged and the change unseen.
void touchLater(const std::string& path, int seconds) {
  auto t = fs::last_write_time(path);
  fs::last_write_time(path, t + std::chrono::seconds(seconds));
}

TEST(OpenFolder, RefusesAnEmptyFolderAndASecondOpenWhileReading) {
  Service svc;
  Response empty = svc.call("POST", "/api/folder/open", R"({"folder":""})");
  EXPECT_EQ(empty.status, 400);
  EXPECT_EQ(errorOf(empty), "Choose a folder of photos first.");

  // Shared with the job's thread, hence atomic. The job holds it by reference, so the test has to
  // wait for the job to end before this goes out of scope; scanEnded at the end does that.
  std::atomic<bool> release{false};
  ASSERT_TRUE(svc.s().scan.start([&](const Report&) -> core::Result<std::string> {
    while (!release.load()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return std::string("the first job");
  }));
  // The folder exists, so the refusal can be put down to the running job and not to the path.
  Response busy = svc.call("POST", "/api/folder/open", R"({"folder":")" + svc.folder("any") + R"("})");
  EXPECT_EQ(busy.status, 409);
  EXPECT_EQ(errorOf(busy), "Photos are still being read. Wait for that to finish.");
  EXPECT_TRUE(svc.s().scan.running());
  release = true;
  EXPECT_EQ(svc.scanEnded()["scan"]["result"], "the first job");
}

TEST(OpenFolder, ReadsTheFolderIntoTheSession) {
  Service svc;
  std::string f = svc.folder("shoot");
  for (int i = 0; i < 3; ++i) writeJPEG(f + "/p" + std::to_string(i) + ".jpg", 640, 480);
  // Stands beside the photos to show that the count of 3 goes by photo files, not by everything in
  // the folder.
  pt::write_file(f + "/notes.txt", "not a photo");

  Response r = svc.call("POST", "/api/folder/open", R"({"folder":")" + f + R"(","sizeName":"10x10"})");
  // The answer comes before the reading is done and carries no body; the outcome is found by
  // polling the state.
  EXPECT_EQ(r.status, 202);
  EXPECT_TRUE(r.body.empty());
  Value v = svc.scanEnded();
  EXPECT_EQ(v["scan"]["result"], f);
  EXPECT_EQ(v["scan"]["error"], "");
  EXPECT_EQ(v["folder"], f);
  EXPECT_EQ(v["photoCount"], 3);
  EXPECT_EQ(v["recommended"], guide::ToJSON(guide::Recommend(3, "10x10")));
  EXPECT_EQ(v["guidelines"]["sizeName"], "10x10");
  EXPECT_EQ(v["shootKey"].get<std::string>().size(), 16u);

  // The same folder opened again is a new shoot with a key of its own.
  std::string first = v["shootKey"];
  ASSERT_EQ(svc.call("POST", "/api/folder/open", R"({"folder":")" + f + R"("})").status, 202);
  EXPECT_NE(svc.scanEnded()["shootKey"], first);
}

TEST(OpenFolder, AFolderThatCannotBeReadEndsWithTheReasonAndKeepsTheSession) {
  Service svc;
  // A folder without photos is still accepted with 202. The failure is known only once the job has
  // looked, so it arrives as the scan's error, and the session's folder stays empty as it was.
  std::string none = svc.folder("no-photos");
  ASSERT_EQ(svc.call("POST", "/api/folder/open", R"({"folder":")" + none + R"("})").status, 202);
  Value v = svc.scanEnded();
  EXPECT_EQ(v["scan"]["error"], "no JPEG or PNG photos in " + none);
  EXPECT_EQ(v["scan"]["result"], "");
  EXPECT_EQ(v["folder"], "");
}

// Real photos beside two that are not whole: the first 5 kB of a photo, and a file holding only a
// photo's EXIF block. Neither enters the shoot, and the state names both.
TEST(OpenFolder, FilesThatAreNotWholePhotosAreNamedAndLeftOut) {
  Service svc;
  const std::string photos = std::string(TV_TEST_DIR) + "/../photo/testdata";
  std::string f = svc.folder("damaged");
  for (std::string name : {"astronaut.jpg", "chelsea.jpg"}) fs::copy_file(photos + "/shoot/" + name, f + "/" + name);
  auto bytesOf = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  pt::write_file(f + "/coffee-cut.jpg", bytesOf(photos + "/shoot/coffee.jpg").substr(0, 5000));
  // The start marker and the first segment, the EXIF block, of a camera's photo.
  const std::string camera = bytesOf(photos + "/camera_offsets.jpg");
  // Offsets 2 and 3 must hold the marker of an EXIF segment; otherwise the next two bytes would
  // not be the length read below.
  ASSERT_EQ(camera.substr(2, 2), "\xFF\xE1");
  // The length is big-endian and counts its own two bytes but not the marker. Bytes 0x12 0x34
  // would give 4660, and the piece kept would be 4 + 4660 = 4664 bytes: start marker, segment
  // marker and segment.
  const size_t app1 = (static_cast<uint8_t>(camera[4]) << 8) | static_cast<uint8_t>(camera[5]);
  pt::write_file(f + "/exif-only.jpg", camera.substr(0, 4 + app1));

  ASSERT_EQ(svc.call("POST", "/api/folder/open", R"({"folder":")" + f + R"("})").status, 202);
  Value v = svc.scanEnded();
  EXPECT_EQ(v["scan"]["error"], "");
  EXPECT_EQ(v["photoCount"], 2);
  EXPECT_EQ(v["leftOut"], Value::array({"coffee-cut.jpg", "exif-only.jpg"}));
  std::vector<std::string> shown;
  const Value photoList = core::json::parse(svc.call("GET", "/api/photos").body).value();
  for (const auto& p : photoList) shown.push_back(p["name"]);
  // Sorted here so that the check does not depend on the order in which the photos are listed.
  std::sort(shown.begin(), shown.end());
  EXPECT_EQ(shown, (std::vector<std::string>{"astronaut.jpg", "chelsea.jpg"}));

  // The peek counts the folder's photo files by name; the preview has no picture for the two.
  Value peek = core::json::parse(svc.call("POST", "/api/folder/peek", R"({"folder":")" + f + R"("})").body).value();
  // Peek does not open the files, so the two damaged ones count here although the shoot holds 2.
  EXPECT_EQ(peek["photos"], 4);
  const std::vector<int> statuses = {200, 200, 404, 404};  // astronaut, chelsea, coffee-cut, exif-only
  for (size_t i = 0; i < statuses.size(); ++i) {
    Response r = svc.call("GET", "/api/folder/preview?folder=" + escapeQuery(f) + "&at=" + std::to_string(i));
    EXPECT_EQ(r.status, statuses[i]) << i;
  }

  // A folder read again with nothing left out says so.
  fs::remove(f + "/coffee-cut.jpg");
  fs::remove(f + "/exif-only.jpg");
  ASSERT_EQ(svc.call("POST", "/api/folder/open", R"({"folder":")" + f + R"("})").status, 202);
  // The key is absent when nothing was left out, rather than present with an empty list.
  EXPECT_FALSE(svc.scanEnded().contains("leftOut"));
}

TEST(State, FreshServiceInKeyOrder) {
  Service svc;
  Value v = svc.state();
  std::vector<std::string> keys;
  for (auto& [k, _] : v.items()) keys.push_back(k);
  // The order is compared as well as the names, so moving a key in the state breaks this test. A
  // fresh service has no "leftOut" key.
  EXPECT_EQ(keys, (std::vector<std::string>{"folder", "teamOrder", "shootKey", "photoCount", "scan", "guidelines",
                                            "recommended", "hasAlbum", "savedAlbum", "projectId", "photoAI"}));
  EXPECT_EQ(v["folder"], "");
  EXPECT_EQ(v["photoCount"], 0);
  EXPECT_EQ(v["guidelines"]["sizeName"], "12x12");
  EXPECT_EQ(v["photoAI"]["stage"], "");
  EXPECT_EQ(v["photoAI"]["looked"], 0);
}

TEST(State, TeamOrderMarkInTheFolder) {
  Service svc;
  std::string f = svc.folder("team");
  EXPECT_FALSE(isTeamOrder(f));
  EXPECT_FALSE(isTeamOrder(""));
  // Made as a directory although the name ends in .txt: an entry of that name is enough to mark
  // the folder.
  fs::create_directories(f + "/Tessavine order.txt");
  EXPECT_TRUE(isTeamOrder(f));
}

TEST(StopScan, EndsTheJobEmptyAndKeepsThePreviousSession) {
  Service svc;
  // Stopping with no job running is not an error and answers an empty object.
  EXPECT_EQ(svc.call("POST", "/api/scan/stop").body, "{}\n");

  std::string small = svc.folder("small");
  writeJPEG(small + "/a.jpg", 320, 240);
  svc.call("POST", "/api/folder/open", R"({"folder":")" + small + R"("})");
  std::string key = svc.scanEnded()["shootKey"];

  std::string big = svc.folder("big");
  // Sixty larger photos give the job enough work to be still reading when the stop request comes.
  for (int i = 0; i < 60; ++i) writeJPEG(big + "/b" + std::to_string(i) + ".jpg", 1200, 900);
  ASSERT_EQ(svc.call("POST", "/api/folder/open", R"({"folder":")" + big + R"("})").status, 202);
  EXPECT_EQ(svc.call("POST", "/api/scan/stop").status, 200);
  // Read once, without polling: the stop request has to return only after the job has ended, or
  // running could still be true here.
  Value v = svc.state();
  EXPECT_FALSE(v["scan"]["running"].get<bool>());
  // A stopped job leaves neither a result nor an error, which sets it apart from both a finished
  // and a failed one. The folder and key below are those of the small shoot, so a partly read
  // folder does not replace the session.
  EXPECT_EQ(v["scan"]["result"], "");
  EXPECT_EQ(v["scan"]["error"], "");
  EXPECT_EQ(v["folder"], small);
  EXPECT_EQ(v["shootKey"], key);
}

// ---- thumbnails ----

// The served copy, decoded.
picture::RGBA servedPicture(Service& svc, const Response& r) {
  // Goes through a file because the decoder takes a path. The same file is overwritten by the next
  // call, so the decoded picture is what callers keep.
  std::string path = svc.dir() + "/served.jpg";
  pt::write_file(path, r.body);
  auto p = thumbs::Decode(path);
  EXPECT_TRUE(p);
  return picture::toRGBA(*p);
}

TEST(Thumb, EveryOrientationUprightAndNeverEnlarged) {
  Service svc;
  std::string f = svc.folder("turns");
  // Stored 400 × 200: the left half red, the right half blue.
  photo::Image stored = pt::painted(400, 200, [](int x, int, uint8_t* p) {
    p[0] = x < 200 ? 230 : 20, p[1] = 20, p[2] = x < 200 ? 20 : 230;
  });
  for (int o = 1; o <= 8; ++o) {
    pt::Exif exif;
    exif.orientation = o;
    pt::write_file(f + "/f" + std::to_string(o) + ".jpg", pt::jpeg_bytes(stored, &exif, 92));
  }
  svc.call("POST", "/api/folder/open", R"({"folder":")" + f + R"("})");
  ASSERT_EQ(svc.scanEnded()["photoCount"], 8);

  struct Case {
    int orientation;
    bool portrait;
    double redX, redY;  // where the red half lies on the upright copy, in fractions
  };
  // Orientations 1 and 2, 3 and 4, 5 and 6, and 7 and 8 expect the same place for red, so a copy
  // is turned but not mirrored. For 6 the stored left edge becomes the top, which puts the middle
  // of the red half at a quarter of the height; for 8 it becomes the bottom, at three quarters.
  const Case cases[] = {{1, false, 0.25, 0.5}, {2, false, 0.25, 0.5}, {3, false, 0.75, 0.5}, {4, false, 0.75, 0.5},
                        {5, true, 0.5, 0.25},  {6, true, 0.5, 0.25},  {7, true, 0.5, 0.75},  {8, true, 0.5, 0.75}};
  std::vector<photo::Photo> shoot;
  {
    // The lock is held just for the copy and released before the requests below are made.
    std::lock_guard lock(svc.s().mu);
    shoot = svc.s().sess.shoot;
  }
  for (const Case& c : cases) {
    // IDs are looked up by file name, so the test does not assume that the scan numbers photos in
    // name order. If no name matches, -1 remains and the assertion stops the test.
    int64_t id = -1;
    for (const auto& p : shoot) {
      if (fs::path(p.Path).filename() == "f" + std::to_string(c.orientation) + ".jpg") id = p.ID;
    }
    ASSERT_GE(id, 0);
    // The stored long side is 400. The tray copy shrinks it to 360, the spread copy has room for
    // 1600 and leaves it at 400, and "SPREAD" in capitals is not recognised and gets the tray
    // size.
    for (auto [query, longSide] : {std::pair{"", 360}, {"?size=spread", 400}, {"?size=SPREAD", 360}}) {
      Response r = svc.call("GET", "/api/photos/" + std::to_string(id) + "/thumb" + query);
      ASSERT_EQ(r.status, 200) << c.orientation << query;
      EXPECT_EQ(r.headers.get("Cache-Control"), "max-age=86400");
      picture::RGBA pic = servedPicture(svc, r);
      // The stored picture is twice as wide as high, so an upright portrait tray copy is 180 × 360
      // and a landscape one 360 × 180.
      EXPECT_EQ(pic.width(), c.portrait ? longSide / 2 : longSide) << "orientation " << c.orientation << query;
      EXPECT_EQ(pic.height(), c.portrait ? longSide : longSide / 2) << "orientation " << c.orientation << query;
      // Samples the middle of the red half, far from the colour edge. The limits of 150 and 100
      // leave room for JPEG losses around the painted 230 and 20.
      const uint8_t* red = pic.at(int(c.redX * pic.width()), int(c.redY * pic.height()));
      EXPECT_GT(red[0], 150) << "orientation " << c.orientation << query;
      EXPECT_LT(red[2], 100) << "orientation " << c.orientation << query;
    }
  }
}

TEST(Thumb, UnknownIdAndCopiesOfPhotos) {
  Service svc;
  // No shoot is open yet, so even number 0 is unknown. Text that is not a number is refused with
  // 400, and the list of photos is an empty array rather than an error.
  EXPECT_EQ(errorOf(svc.call("GET", "/api/photos/0/thumb")), "There is no photo with that number.");
  EXPECT_EQ(svc.call("GET", "/api/photos/x/thumb").status, 400);
  EXPECT_EQ(svc.call("GET", "/api/photos").body, "[]\n");

  std::string f = svc.folder("pair");
  writeJPEG(f + "/a.jpg", 300, 200);
  writeJPEG(f + "/b.jpg", 200, 300);
  svc.call("POST", "/api/folder/open", R"({"folder":")" + f + R"("})");
  svc.scanEnded();
  {
    std::lock_guard lock(svc.s().mu);
    auto a = std::make_shared<album::Album>();
    // The shoot has photos 0 and 1 only; the copy gets number 2 and exists just in the design's
    // own list of photos.
    photo::Photo copy = svc.s().sess.shoot[1];
    copy.ID = 2;
    // CopyOf holds the repeated photo's ID plus one, so 2 points at photo 1.
    copy.CopyOf = 2;  // repeats photo 1
    // The IDs match the positions in this list: 0, 1 and 2. Number 3 is then the first one past
    // the end.
    a->photos = std::vector<photo::Photo>{svc.s().sess.shoot[0], svc.s().sess.shoot[1], copy};
    svc.s().sess.design = a;
  }
  // The same bytes are expected because the copy and photo 1 have the same file path.
  EXPECT_EQ(svc.call("GET", "/api/photos/2/thumb").body, svc.call("GET", "/api/photos/1/thumb").body);
  EXPECT_EQ(errorOf(svc.call("GET", "/api/photos/3/thumb")), "There is no photo with that number.");
}

TEST(Thumb, MissingPhotoServedOnlyFromTheCache) {
  Service svc;
  std::string f = svc.folder("gone");
  writeJPEG(f + "/a.jpg", 300, 200);
  svc.call("POST", "/api/folder/open", R"({"folder":")" + f + R"("})");
  svc.scanEnded();
  photo::Photo missing;
  {
    std::lock_guard lock(svc.s().mu);
    // Keeps the path of photo 0, whose tray copy is in the cache after the scan. The file itself
    // stays on disk, so it is the Missing mark that decides what happens below.
    missing = svc.s().sess.shoot[0];
    missing.ID = 1;
    missing.Missing = true;
    auto a = std::make_shared<album::Album>();
    a->photos = std::vector<photo::Photo>{svc.s().sess.shoot[0], missing};
    svc.s().sess.design = a;
  }
  Response cached = svc.call("GET", "/api/photos/1/thumb");
  EXPECT_EQ(cached.status, 200);
  // Unlike the day-long caching of a photo that is there, this answer must not be kept by the
  // browser.
  EXPECT_EQ(cached.headers.get("Cache-Control"), "no-store");
  // No spread copy is expected in the cache, and for a missing photo none is made, so the request
  // ends in an error.
  Response none = svc.call("GET", "/api/photos/1/thumb?size=spread");
  EXPECT_EQ(errorOf(none), "This photo is no longer in the album's folder.");
}

TEST(ThumbCache, RemadeWhenThePhotoChangesAndStaleWhenItCannotBeRead) {
  testing::TempDir dir;
  thumbCache cache{dir.path() + "/cache"};
  std::string photoPath = dir.path() + "/p.jpg";
  writeJPEG(photoPath, 800, 600);
  photo::Photo p;
  p.Path = photoPath;

  auto first = cache.ensure(dir.path(), 360, p);
  ASSERT_TRUE(first) << first.error().message();
  EXPECT_EQ(*first, cache.path(dir.path(), photoPath, 360));
  // A path ends in the short hashes of the folder and of the photo.
  EXPECT_EQ(*first, dir.path() + "/cache/" + shortHash(dir.path()) + "/360/" + shortHash(photoPath) + ".jpg");

  // The new picture is portrait: fitted into 360, 400 × 600 becomes 240 × 360. A width of 240
  // therefore proves that the copy was remade, since the old one was 360 wide.
  writeJPEG(photoPath, 400, 600);
  touchLater(photoPath, 5);
  // Checks the setup first: if the copy did not count as out of date, the next step would prove
  // nothing.
  ASSERT_TRUE(outOfDate(*first, photoPath));
  ASSERT_TRUE(cache.ensure(dir.path(), 360, p));
  EXPECT_EQ(picture::boundsOf(*thumbs::Decode(*first)).dx(), 240);

  // The photo is newer than its copy again but cannot be decoded, so the old copy is handed back
  // instead of an error.
  pt::write_file(photoPath, "no longer a photo");
  touchLater(photoPath, 10);
  auto stale = cache.ensure(dir.path(), 360, p);
  ASSERT_TRUE(stale);
  EXPECT_EQ(picture::boundsOf(*thumbs::Decode(*stale)).dx(), 240);

  // Without a stale copy the tray size is shrunk from the spread copy.
  fs::remove(*first);
  writeJPEG(dir.path() + "/big.jpg", 1000, 500);
  // Puts a 1000 × 500 picture in the spread copy's place while the photo stays unreadable. A width
  // of 360 below can then only come from this file. The copy makes no directories, so the cache
  // must have made its 1600 folder by now.
  fs::copy_file(dir.path() + "/big.jpg", cache.path(dir.path(), photoPath, 1600));
  auto shrunk = cache.ensure(dir.path(), 360, p);
  ASSERT_TRUE(shrunk) << shrunk.error().message();
  EXPECT_EQ(picture::boundsOf(*thumbs::Decode(*shrunk)).dx(), 360);
  // With neither a readable photo nor a cached copy to fall back on, the call returns an error.
  EXPECT_FALSE(cache.ensure(dir.path(), 1600, photo::Photo{.Path = dir.path() + "/nothing.jpg"}));
}

TEST(ThumbCache, CopyOfAPhotoFromTheFutureKeepsItsTime) {
  testing::TempDir dir;
  thumbCache cache{dir.path() + "/cache"};
  std::string photoPath = dir.path() + "/p.jpg";
  writeJPEG(photoPath, 500, 300);
  // A year ahead, as from a camera with a wrong clock. A copy stamped with the present time would
  // look older than its photo and be remade on each request, so it takes over the photo's time
  // instead.
  touchLater(photoPath, 3600 * 24 * 365);
  auto copy = cache.ensure(dir.path(), 360, photo::Photo{.Path = photoPath});
  ASSERT_TRUE(copy);
  EXPECT_EQ(fs::last_write_time(*copy), fs::last_write_time(photoPath));
  EXPECT_FALSE(outOfDate(*copy, photoPath));
}

// More photos than the writers have room for: a reader waits rather than a copy being dropped,
// and once finish returns every photo has both copies, turned upright from the picture taken over.
TEST(TrayWriters, EveryCopyWrittenByFinish) {
  testing::TempDir dir;
  thumbCache cache{dir.path() + "/cache"};
  std::vector<photo::Photo> photos;
  {
    trayWriters out(cache, dir.path(), 1);
    for (int i = 0; i < 5; ++i) {
      photo::Photo p;
      p.Path = dir.path() + "/p" + std::to_string(i) + ".jpg";
      // The file is just 40 × 30 while the picture handed over is 2000 × 1000. Copies of 360 and
      // 1600 can therefore not have been made from the file.
      writeJPEG(p.Path, 40, 30);
      // Photos 0, 2 and 4 stand upright as they are; 1 and 3 need a quarter turn.
      p.TurnClockwise = i % 2 == 0 ? 0 : 90;
      photo::Image look(2000, 1000);
      out.put(p, std::move(look));
      EXPECT_EQ(look.pix.data(), nullptr) << "the picture is taken over, not copied";
      photos.push_back(p);
    }
    // The copies are written in the background, so the files may be read only after this returns.
    out.finish();
    for (const auto& p : photos) {
      for (int size : {kTraySize, kSpreadSize}) {
        auto copy = thumbs::Decode(cache.path(dir.path(), p.Path, size));
        ASSERT_TRUE(copy) << p.Path << " " << size;
        const auto b = picture::boundsOf(*copy);
        const bool upright = p.TurnClockwise == 90;
        // After a quarter turn the long side is the height: the 2000 × 1000 picture gives a spread
        // copy of 800 × 1600 and a tray copy of 180 × 360.
        EXPECT_EQ(upright ? b.dy() : b.dx(), size) << p.Path;
        EXPECT_EQ(upright ? b.dx() : b.dy(), size / 2) << p.Path;
      }
    }
  }
}

TEST(ShortHash, FirstSixteenDigitsOfTheDigest) {
  EXPECT_EQ(shortHash(""), "da39a3ee5e6b4b0d");
  // The start of the well-known SHA-1 digest of "abc": 16 hex digits are 8 of its 20 bytes. Cached
  // copies and shoot memories are filed under these names, so another hash would orphan the stored
  // ones.
  EXPECT_EQ(shortHash("abc"), "a9993e364706816a");
  // The path is hashed as written; the same folder with a slash at the end gets a different name.
  EXPECT_NE(shortHash("/photos/shoot"), shortHash("/photos/shoot/"));
}

// ---- shoot memory ----

struct Memory : ::testing::Test {
  // Has to stay above folder, whose initialiser reads the directory from it; members are set up in
  // the order they are declared.
  testing::TestStudio t;
  std::string folder = t.dir.path() + "/shoot";
  std::vector<photo::Photo> photos;
  void SetUp() override {
    fs::create_directories(folder);
    // The capitals in "b.JPG" check that the extension is matched whatever its case.
    for (std::string name : {"a.jpg", "b.JPG", "c.png"}) {
      pt::write_file(folder + "/" + name, "bytes of " + name);
      // The list's size before the push is the ID, so IDs run 0, 1, 2 and equal the positions.
      photos.push_back(photo::Photo{.ID = int64_t(photos.size()), .Path = folder + "/" + name});
    }
  }
  // The stamps are taken at the moment of the call. Files have to be written before it, and what
  // changes afterwards is what can make the memory invalid.
  void remember() { rememberShoot(*t.s, folder, folderStamps(folder).value(), photos); }
};

TEST_F(Memory, ChangesThatMakeItInvalidAndThoseThatDoNot) {
  struct Case {
    std::string name;
    std::function<void(const std::string&)> change;
    bool valid;
  };
  // The memory holds as long as the photo files keep their names, sizes and times. Other files,
  // the album's own copy and a directory called "more.jpg" do not count as photos and leave it
  // valid.
  const std::vector<Case> cases = {
      {"nothing", [](const std::string&) {}, true},
      {"text file added", [](const std::string& f) { pt::write_file(f + "/notes.txt", "x"); }, true},
      {"subfolder", [](const std::string& f) { fs::create_directories(f + "/more.jpg"); }, true},
      {"album copy", [](const std::string& f) { pt::write_file(f + "/" + kFolderCopyName, "{}"); }, true},
      {"photo added", [](const std::string& f) { pt::write_file(f + "/d.jpeg", "new"); }, false},
      {"photo removed", [](const std::string& f) { fs::remove(f + "/b.JPG"); }, false},
      {"photo renamed", [](const std::string& f) { fs::rename(f + "/a.jpg", f + "/z.jpg"); }, false},
      {"size changed", [](const std::string& f) { pt::write_file(f + "/a.jpg", "other bytes, longer"); }, false},
      {"time changed", [](const std::string& f) { touchLater(f + "/c.png", 2); }, false},
  };
  for (const Case& c : cases) {
    // Each case starts from a fresh folder. The list is cleared because SetUp, called here by
    // hand, adds to it and would leave six photos after the second round.
    fs::remove_all(folder);
    photos.clear();
    SetUp();
    remember();
    c.change(folder);
    auto got = rememberedShootFor(*t.s, folder);
    EXPECT_EQ(got.has_value(), c.valid) << c.name;
    if (got && c.valid) {
      // A valid memory has to give back the same photos field by field, so this also covers the
      // way they are written and read.
      EXPECT_EQ(*got, photos) << c.name;
    }
  }
}

TEST_F(Memory, FileFormModeAndVersion) {
  remember();
  std::string path = shootMemoryPath(*t.s, folder);
  EXPECT_EQ(path, t->data + "/shoots/" + shortHash(folder) + ".json");
  EXPECT_NE(path, shootMemoryPath(*t.s, folder + "/"));
  struct stat st{};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  std::ifstream in(path);
  std::string text((std::istreambuf_iterator<char>(in)), {});
  // Fixes the beginning of the stored text, with the version first and the file stamps after it.
  EXPECT_TRUE(text.starts_with(R"({"version":11,"files":{"a.jpg":{"size":)")) << text.substr(0, 80);

  Value v = core::json::parse(text).value();
  // One version below and one above 11 are both refused: the number has to match exactly, and a
  // newer file is not read on trust.
  for (int version : {10, 12}) {
    v["version"] = version;
    pt::write_file(path, core::json::dump(v));
    EXPECT_FALSE(rememberedShootFor(*t.s, folder)) << version;
  }
  // The right version is put back so that the empty shoot is the one reason for the refusal.
  v["version"] = 11;
  v["shoot"] = Value::array();
  pt::write_file(path, core::json::dump(v));
  EXPECT_FALSE(rememberedShootFor(*t.s, folder));
  // Damaged text counts as nothing remembered, so the folder would be read again rather than the
  // opening failing.
  pt::write_file(path, "{not json");
  EXPECT_FALSE(rememberedShootFor(*t.s, folder));
}

TEST(Stamps, CompareInstantsNotText) {
  auto utc = core::parse_rfc3339("2025-06-14T10:00:00.5Z").value();
  // 12:00 at two hours east of UTC is the same instant as 10:00 UTC, and the extra zeros change
  // nothing. The third time is one nanosecond later, which is enough to differ.
  auto east = core::parse_rfc3339("2025-06-14T12:00:00.500000000+02:00").value();
  auto later = core::parse_rfc3339("2025-06-14T10:00:00.500000001Z").value();
  fileStamps a = {{"a.jpg", {10, utc}}};
  EXPECT_TRUE(sameStamps(a, {{"a.jpg", {10, east}}}));
  EXPECT_FALSE(sameStamps(a, {{"a.jpg", {10, later}}}));
  EXPECT_FALSE(sameStamps(a, {{"a.jpg", {11, utc}}}));
  EXPECT_FALSE(sameStamps(a, {{"b.jpg", {10, utc}}}));
  // One more file on either side makes the stamps differ, even when those in common agree.
  EXPECT_FALSE(sameStamps(a, {{"a.jpg", {10, utc}}, {"b.jpg", {10, utc}}}));
}

// ---- remembered shoots of library albums ----

TEST_F(Memory, LibraryAlbumOpensFromItsMemoryWithoutReading) {
  if (photoAIHereAndWorking()) GTEST_SKIP() << "the photo AI works here: a memory nobody looked at is read again";
  auto [record, saved] = t->library->Create("Ana & Ben", "", folder, "12x12");
  // The photo files hold no pictures: any decoding would fail the opening.
  EXPECT_FALSE(openRemembered(*t.s, folder, record.id));
  remember();
  ASSERT_TRUE(openRemembered(*t.s, folder, record.id));
  {
    std::lock_guard lock(t->mu);
    EXPECT_EQ(t->sess.shoot, photos);
    EXPECT_EQ(t->sess.projectID, record.id);
    EXPECT_EQ(t->sess.designNames, "Ana & Ben");
  }
  // A new time on a single photo is enough to make the memory unusable for the whole album.
  touchLater(folder + "/a.jpg", 3);
  EXPECT_FALSE(openRemembered(*t.s, folder, record.id));
}

// Files the folder's reading left out are still there, unchanged, when an album opens from the
// folder's memory: they are named again, as the reading named them.
TEST_F(Memory, AlbumOpenedFromItsMemoryNamesTheFilesTheReadingLeftOut) {
  if (photoAIHereAndWorking()) GTEST_SKIP() << "the photo AI works here: a memory nobody looked at is read again";
  pt::write_file(folder + "/cut.jpg", "the first bytes of a photo");
  pt::write_file(folder + "/exif-only.JPG", "a header and no picture");
  // The two extra files are in the stamps but not in the list of photos. That difference is what
  // tells which files the reading left out.
  remember();
  auto [record, saved] = t->library->Create("Ana & Ben", "", folder, "12x12");
  ASSERT_TRUE(openRemembered(*t.s, folder, record.id));
  std::lock_guard lock(t->mu);
  EXPECT_EQ(t->sess.shoot, photos);
  EXPECT_EQ(stateView(*t.s)["leftOut"], Value::array({"cut.jpg", "exif-only.JPG"}));
}

TEST_F(Memory, AlbumUsingAShareIsScoredFromItsMemory) {
  if (photoAIHereAndWorking()) GTEST_SKIP() << "the photo AI works here: a memory nobody looked at is read again";
  photos.clear();
  for (int i = 0; i < 400; ++i) {
    // Padded to three digits so that the names sort in the same order as the numbers.
    std::string name = fmt::format("p{:03d}.jpg", i);
    pt::write_file(folder + "/" + name, "x");
    photos.push_back(photo::Photo{.ID = i, .Path = folder + "/" + name, .HasTime = true});
    photos.back().TakenAt = core::Time::from_civil(2025, 6, 14, 10, 0, i % 60, 0, 0);
  }
  // Clears away the three photos made by SetUp. "cut.jpg" does not begin with "p" either, so it
  // has to be written after this loop.
  for (const auto& e : fs::directory_iterator(folder)) {
    if (!e.path().filename().string().starts_with("p")) fs::remove(e.path());
  }
  pt::write_file(folder + "/cut.jpg", "the first bytes of a photo");
  remember();
  auto [record, saved] = t->library->Create("Ana", "", folder, "12x12");
  // The album uses 50 of the 400 photos, and none has a score yet, so there is a choice to make
  // before it can open.
  ASSERT_TRUE(t->library->Update(record.id, [](projects::Project& p) { p.use = 50; }));

  std::atomic<int> scoredWhileChoosing{0};
  t->afterShoot.beautyToFetch = [] { return int64_t{0}; };
  // Stands in for the real scorer: it gives each photo it receives 0.5, reports progress and
  // counts the photos handled while the job is in its "choosing" stage.
  t->afterShoot.beautyScorer = [&](const std::vector<photo::Photo>& ps, const photo::lookProvider&, int,
                                   const std::function<void(int, int)>& progress, const std::function<bool()>&) {
    std::vector<photo::Photo> out = ps;
    for (size_t i = 0; i < out.size(); ++i) {
      if (t->scan.progress().stage == "choosing") ++scoredWhileChoosing;
      out[i].Beauty = 0.5f;
      progress(int(i + 1), int(out.size()));
    }
    return std::pair{out, std::optional<core::Error>()};
  };
  EXPECT_FALSE(openRemembered(*t.s, folder, record.id));  // scoring needs the job
  ASSERT_TRUE(startScan(*t.s, folder, record.id));
  while (t->scan.running()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  jobProgress done = t->scan.progress();
  EXPECT_EQ(done.result, folder);
  EXPECT_EQ(done.stage, "");
  EXPECT_GE(scoredWhileChoosing.load(), 50);
  std::lock_guard lock(t->mu);
  int scored = 0;
  for (const auto& p : t->sess.shoot) scored += p.Beauty > 0;
  // Equal numbers mean that no photo was scored twice, nor outside the choosing stage.
  EXPECT_EQ(scored, scoredWhileChoosing.load());
  EXPECT_EQ(t->sess.designDate, "14 JUNE 2025");
  EXPECT_EQ(t->sess.leftOut, std::vector<std::string>{"cut.jpg"});
  // The scores were remembered: the next opening has nothing to choose.
  auto again = rememberedShootFor(*t.s, folder);
  ASSERT_TRUE(again);
  // The scores now in the memory settle the choice, so the album could open next time without a
  // job.
  EXPECT_EQ(choosesFrom(*t.s, record.id, *again), 0);
}

TEST(ChoosesFrom, OnlyAlbumsUsingAShareOfUnscoredPhotos) {
  testing::TestStudio t;
  std::vector<photo::Photo> ten(10);
  auto [record, saved] = t->library->Create("A", "", "/p", "12x12");
  struct Case {
    int use;
    float firstBeauty;
    int64_t want;
  };
  // No choice is needed when use is 0, equals the 10 photos or exceeds them. With 4 of 10 the
  // answer is 4, but a single scored photo brings it back to 0.
  for (const Case& c : std::vector<Case>{{0, 0, 0}, {10, 0, 0}, {12, 0, 0}, {4, 0, 4}, {4, 0.3f, 0}}) {
    ASSERT_TRUE(t->library->Update(record.id, [&](projects::Project& p) { p.use = c.use; }));
    ten[0].Beauty = c.firstBeauty;
    EXPECT_EQ(choosesFrom(*t.s, record.id, ten), c.want) << c.use << " " << c.firstBeauty;
  }
  // Without an album there is no share to choose for.
  EXPECT_EQ(choosesFrom(*t.s, "", ten), 0);
}

// ---- peek, preview and pickers ----

TEST(Peek, CountsPhotoFilesAndTheShareUsed) {
  Service svc;
  std::string f = svc.folder("peek");
  pt::write_file(f + "/a.JPG", "x");
  pt::write_file(f + "/b.png", "x");
  pt::write_file(f + "/c.txt", "x");
  fs::create_directories(f + "/d.jpg");
  // Sorted by name; the text file and the directory named like a photo are left out. A folder that
  // does not exist gives an empty list, not an error.
  EXPECT_EQ(photoFiles(f), (std::vector<std::string>{"a.JPG", "b.png"}));
  EXPECT_TRUE(photoFiles(f + "/nowhere").empty());

  std::string many = svc.folder("many");
  for (int i = 0; i < 120; ++i) pt::write_file(fmt::format("{}/{:03d}.jpg", many, i), "x");
  // A share of 80 is taken as it is, 200 is cut down to the 120 photos there are, and 0 means all
  // 120.
  for (auto [use, want] : {std::pair{80, 80}, {200, 120}, {0, 120}}) {
    // The folder is sent with a space on each side and must still be found, so the request's path
    // is trimmed.
    Response r = svc.call("POST", "/api/folder/peek",
                          fmt::format(R"({{"folder":" {} ","use":{},"sizeName":"12x12"}})", many, use));
    ASSERT_EQ(r.status, 200);
    Value v = core::json::parse(r.body).value();
    EXPECT_EQ(v["photos"], 120);
    EXPECT_EQ(v["using"], want) << use;
    EXPECT_EQ(v["suggestedSpreads"], guide::SuggestSpreads(want, "12x12"));
    EXPECT_EQ(v["advice"], guide::ToJSON(guide::Advise(want, guide::SuggestSpreads(want, "12x12"), "12x12", 0, 0)));
  }
}

TEST(Preview, ServesOneRegularPhotoOfTheFolder) {
  Service svc;
  std::string f = svc.folder("preview");
  writeJPEG(f + "/a.jpg", 800, 400);
  // A directory is not listed, so position 0 is a.jpg, 1 is c.jpg and 2 is already past the end.
  fs::create_directories(f + "/b.jpg");
  pt::write_file(f + "/c.jpg", "not a picture");
  auto at = [&](const std::string& q) { return svc.call("GET", "/api/folder/preview?folder=" + escapeQuery(f) + q); };
  Response r = at("&at=0");
  ASSERT_EQ(r.status, 200);
  EXPECT_EQ(r.headers.get("Cache-Control"), "max-age=3600");
  EXPECT_EQ(servedPicture(svc, r).width(), 360);
  // Past the end, negative, not a number and not given at all share one answer. Position 1 does
  // exist but cannot be decoded, which is a different error.
  for (std::string q : {"&at=2", "&at=-1", "&at=x", ""}) EXPECT_EQ(errorOf(at(q)), "There is no photo there.") << q;
  EXPECT_EQ(errorOf(at("&at=1")), "That photo could not be opened.");
}

TEST(Pickers, ShellPickerStartsBesideTheNewestAlbum) {
  Service svc;
  std::string parent = svc.folder("shoots");
  std::string shoot = svc.folder("shoots/wedding");
  std::string started = "unset";
  // Replaces the system's dialog, so the test can see where the picker was told to start.
  svc.s().pickFolder = [&](const std::string& start) {
    started = start;
    return std::string("/chosen");
  };
  EXPECT_EQ(svc.call("POST", "/api/folder/choose").body, R"({"folder":"/chosen"})" "\n");
  // With no album in the library there is no place to suggest, and the start is left empty.
  EXPECT_EQ(started, "");
  svc.s().library->Create("A", "", shoot, "12x12");
  svc.call("POST", "/api/folder/choose");
  // The start is the folder that holds the album's shoot, not the shoot itself, so its neighbours
  // are in view.
  EXPECT_EQ(started, parent);
  svc.s().pickPicture = [] { return std::string("/lab.png"); };
  EXPECT_EQ(chooseImage(svc.s()), "/lab.png");
}

TEST(Pickers, DialogOutputMadeIntoAPath) {
  EXPECT_EQ(pickedPath(" /home/ana/shoot/\n", true), "/home/ana/shoot");
  // At most one slash is taken off the end, and only for a folder: with false the slash stays. The
  // root keeps its slash, since removing it would leave nothing, and a bare line end gives an
  // empty path.
  EXPECT_EQ(pickedPath("/home/ana/shoot//\n", true), "/home/ana/shoot/");
  EXPECT_EQ(pickedPath("/home/ana/cover.png/\n", false), "/home/ana/cover.png/");
  EXPECT_EQ(pickedPath("/\n", true), "/");
  EXPECT_EQ(pickedPath("\n", true), "");
}

// ---- cover words ----

TEST(ShootDate, TheDayWithMostPhotosFirstToReachIt) {
  auto at = [](int month, int day) {
    photo::Photo p;
    p.HasTime = true;
    p.TakenAt = core::Time::from_civil(2025, month, day, 12, 0, 0, 0, 0);
    return p;
  };
  EXPECT_EQ(shootDate({}), "");
  // A photo without a capture time does not count towards a day, so the date is empty here too.
  EXPECT_EQ(shootDate({photo::Photo{}}), "");
  // Both days reach two photos; the first of July got there first.
  EXPECT_EQ(shootDate({at(6, 14), at(7, 1), at(7, 1), at(6, 14)}), "1 JULY 2025");
  EXPECT_EQ(shootDate({at(6, 14), at(6, 14), at(7, 1), at(7, 1)}), "14 JUNE 2025");
  EXPECT_EQ(shootDate({at(6, 14), at(7, 1), at(7, 1)}), "1 JULY 2025");
}

}  // namespace
}  // namespace studio
