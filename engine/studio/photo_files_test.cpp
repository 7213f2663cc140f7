/*
 * Drives the photo file functions and their routes over real files in temporary folders, and
 * checks both the answers and what is left on disk. Adding photos starts with gathering the chosen
 * files, copies them into the album folder under free names, and then renumbers the open album and
 * its undo copies so that boxes keep showing the same files. The library, editing and export tests
 * start from a session or library record set up by hand. Session fields are shared with the
 * service's background jobs, so tests change them under the service's mutex and poll until a job
 * has ended before they look at its result.
 */
#include "studio/photo_files.h"
#include "studio/edit/added_photos.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "atomicfile/atomicfile.h"
#include "photo/scan.h"
#include "photo/scan_testing.h"
#include "studio/edit/album_facts.h"
#include "studio/open_album_testing.h"
#include "studio/shoot.h"
#include "studio/studio.h"

namespace studio {
namespace {

namespace fs = std::filesystem;
namespace pt = photo::testing;
using albumtest::bodyOf;
using albumtest::errorOf;

// Makes the parent folders first, so a test can name a file deep in a tree that does not exist
// yet.
void writeFile(const std::string& path, const std::string& bytes) {
  fs::create_directories(fs::path(path).parent_path());
  pt::write_file(path, bytes);
}

// Sets access and modification time alike. The odd nanoseconds matter: a copy that kept whole
// seconds alone would still differ from its source in sameTime. A failed assertion here ends this
// helper, not the test that called it.
void setTime(const std::string& path, int64_t sec) {
  struct timespec t[2] = {{sec, 123456789}, {sec, 123456789}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), t, 0), 0);
}

// A failed stat records a test failure and gives back a zero time, so the caller goes on with a
// value that matches no time set here.
struct timespec mtimeOf(const std::string& path) {
  struct stat st{};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_mtim;
}

bool sameTime(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Works on its own copy of the list. Directory listings come in no fixed order, so results
// gathered from one are sorted before they are compared.
std::vector<std::string> sorted(std::vector<std::string> v) {
  std::sort(v.begin(), v.end());
  return v;
}

// ---- gathering and copying ----

TEST(PhotoFilesIn, TakesAFoldersOwnPhotosOnceAndCountsOtherFiles) {
  // The file system under the temporary folder has to tell letter case apart, since a.jpg and
  // A.JPG are meant to be two files here.
  albumtest::Folder dir;
  const std::string f = dir.path() + "/chosen";
  for (const char* name : {"a.jpg", "A.JPG", "b.png", "notes.txt", ".DS_Store", "sub/c.jpg"}) writeFile(f + "/" + name, "x");
  writeFile(dir.path() + "/loose.jpeg", "x");
  writeFile(dir.path() + "/readme.md", "x");

  // The folder alone gives a.jpg, A.JPG and b.png. The next two paths clean to files already
  // taken, loose.jpeg is the fourth photo, and gone.jpg, which is not on disk, shows up neither as
  // a photo nor in the count.
  chosenFiles got = photoFilesIn({f, f + "/./a.jpg", f + "//b.png", dir.path() + "/loose.jpeg",
                                  dir.path() + "/readme.md", dir.path() + "/gone.jpg"});
  // Letter case makes two files here; the same file by another spelling is one.
  EXPECT_EQ(sorted(got.photos), sorted({f + "/A.JPG", f + "/a.jpg", f + "/b.png", dir.path() + "/loose.jpeg"}));
  EXPECT_EQ(got.notPhoto, 2);  // notes.txt and readme.md; the hidden file and the sub-folder are not counted
}

// The first two checks reach one folder by a link with a trailing slash and by a detour through
// its neighbour, which comparing the path text would tell apart. A folder that does not exist is
// the same as no other.
TEST(SameFolder, IsTheSameFolderOnDiskNotTheSameSpelling) {
  albumtest::Folder dir;
  fs::create_directories(dir.path() + "/Photos");
  fs::create_directories(dir.path() + "/photos");
  fs::create_directory_symlink(dir.path() + "/Photos", dir.path() + "/link");
  EXPECT_TRUE(sameFolder(dir.path() + "/Photos", dir.path() + "/link/"));
  EXPECT_TRUE(sameFolder(dir.path() + "/Photos", dir.path() + "/photos/../Photos"));
  EXPECT_FALSE(sameFolder(dir.path() + "/Photos", dir.path() + "/photos"));
  EXPECT_FALSE(sameFolder(dir.path() + "/Photos", dir.path() + "/missing"));
}

TEST(CopyIntoFolder, CopiesUnderTheFirstFreeNameKeepingTheTimeAndFindsTheCopyAgain) {
  albumtest::Folder dir;
  const std::string album = dir.path() + "/album", outside = dir.path() + "/card";
  // The two files share a name but not a size, 21 bytes against 17, so the one in the album folder
  // cannot pass for an earlier copy of the one on the card.
  writeFile(album + "/IMG_0042.JPG", "the album's own photo");
  writeFile(outside + "/IMG_0042.JPG", "a different photo");
  setTime(outside + "/IMG_0042.JPG", 1700000000);

  // The shoot already has a file called IMG_0042.JPG, yet the photo is not counted as already
  // there. A source from outside is judged by the file it matches in the folder, not by its name
  // alone.
  auto first = copyIntoFolder(album, {outside + "/IMG_0042.JPG"}, {"IMG_0042.JPG"});
  ASSERT_TRUE(first) << first.error().message();
  EXPECT_EQ(first->toRead, std::vector<std::string>{album + "/IMG_0042 (2).JPG"});
  EXPECT_EQ(first->already, 0);
  // Keeping the source's time is what makes a later add recognise this copy: size and modification
  // time are compared, not the bytes. Were the time lost, the same photo would be copied again as
  // "IMG_0042 (3).JPG".
  EXPECT_TRUE(sameTime(mtimeOf(album + "/IMG_0042 (2).JPG"), mtimeOf(outside + "/IMG_0042.JPG")));
  EXPECT_FALSE(fs::exists(album + "/IMG_0042 (2).JPG.tessavine-part"));

  // Read into the shoot, the copy is found again and nothing is copied.
  auto again = copyIntoFolder(album, {outside + "/IMG_0042.JPG"}, {"IMG_0042.JPG", "IMG_0042 (2).JPG"});
  ASSERT_TRUE(again);
  EXPECT_TRUE(again->toRead.empty());
  EXPECT_EQ(again->already, 1);
  EXPECT_FALSE(fs::exists(album + "/IMG_0042 (3).JPG"));

  // A file of the album folder itself: in the shoot it is already there, else it is read in place.
  auto inPlace = copyIntoFolder(album, {album + "/IMG_0042.JPG"}, {"IMG_0042.JPG"});
  ASSERT_TRUE(inPlace);
  EXPECT_EQ(inPlace->already, 1);
  // The shoot's names are compared with letter case here, so img_0042.jpg does not stand for
  // IMG_0042.JPG and the file is handed on to be read. Its path comes back as it was given, with
  // the "/./" still in it.
  inPlace = copyIntoFolder(album, {album + "/./IMG_0042.JPG"}, {"img_0042.jpg"});
  ASSERT_TRUE(inPlace);
  EXPECT_EQ(inPlace->toRead, std::vector<std::string>{album + "/./IMG_0042.JPG"});
}

TEST(CopyIntoFolder, AFailedCopyNamesThePhotoAndLeavesNoPart) {
  albumtest::Folder dir;
  // Neither the folder nor the source exists. The message opens with the photo's file name rather
  // than its whole path, because it is shown to the user.
  auto got = copyIntoFolder(dir.path() + "/no-such-folder", {dir.path() + "/x.jpg"}, {});
  ASSERT_FALSE(got);
  EXPECT_TRUE(got.error().message().starts_with("x.jpg couldn't be copied into the album's folder: ")) << got.error().message();

  writeFile(dir.path() + "/src/y.jpg", "bytes");
  // Copying does not create the destination's folder. The call fails and the folder is still
  // absent afterwards.
  auto st = copyPhotoFile(dir.path() + "/src/y.jpg", dir.path() + "/missing/y.jpg");
  EXPECT_FALSE(st);
  EXPECT_FALSE(fs::exists(dir.path() + "/missing"));
}

// Someone else on the computer plants a link among the photos, at the name a copy once wrote
// through, pointing at a file of the photographer's. Copying in a photo and exporting photos
// leave that file alone, and the copy is a file of its own.
TEST(CopyIntoFolder, ALinkPlantedBesideTheCopyIsNeverFollowed) {
  // One row for each way a photo is copied. They differ in who picks the copy's name and in
  // whether the copy carries the source's time, so both facts are part of the row.
  struct Case {
    const char* what;
    std::function<core::Status(const std::string& from, const std::string& folder)> copy;
    std::string made;  // the copy's name in the folder
    bool keepsTime;
  } cases[] = {
      {"adding photos",
       [](const std::string& from, const std::string& folder) -> core::Status {
         // The list of paths to read is dropped here and the error alone is passed on, so that
         // both rows can share one signature.
         auto got = copyIntoFolder(folder, {from}, {});
         if (!got) return core::fail(got.error());
         return {};
       },
       "IMG_0001.JPG", true},
      {"exporting photos",
       [](const std::string& from, const std::string& folder) {
         // The exporting copy takes the full destination path, because copyFile does not look for
         // a free name as copyIntoFolder does.
         return copyFile(from, folder + "/001 IMG_0001.JPG");
       },
       "001 IMG_0001.JPG", false},
  };
  for (const auto& c : cases) {
    albumtest::Folder dir;
    const std::string folder = dir.path() + "/album", victim = dir.path() + "/keep/notes.txt";
    const std::string from = dir.path() + "/card/IMG_0001.JPG";
    writeFile(from, "the photo");
    // A time well in the past, so that a copy stamped with the time of copying is certain to
    // differ from its source.
    setTime(from, 1700000000);
    writeFile(victim, "the photographer's own file");
    fs::create_directories(folder);
    const std::string copy = folder + "/" + c.made;
    // The link has to be there before the copy starts. Code that opened this fixed name for
    // writing would follow the link and overwrite the file it points to.
    fs::create_symlink(victim, copy + ".tessavine-part");

    ASSERT_TRUE(c.copy(from, folder)) << c.what;
    EXPECT_EQ(atomicfile::ReadWhole(victim), "the photographer's own file") << c.what;
    // The content check below would also pass through a link, so this one makes sure that the copy
    // is a regular entry of its own.
    EXPECT_FALSE(fs::is_symlink(copy)) << c.what;
    EXPECT_EQ(atomicfile::ReadWhole(copy), "the photo") << c.what;
    // One comparison serves both rows: the times must match when keepsTime is true and must differ
    // when it is false.
    EXPECT_EQ(sameTime(mtimeOf(copy), mtimeOf(from)), c.keepsTime) << c.what;
    // Besides the copy, the planted link may remain, but nothing else. A temporary left behind
    // under another name would show up here.
    for (const auto& e : fs::directory_iterator(folder))
      EXPECT_TRUE(e.path().filename() == c.made || e.path().filename() == c.made + ".tessavine-part")
          << c.what << ": " << e.path();
  }
}

TEST(PlaceFor, GivesUpAfterTenThousandNames) {
  albumtest::Folder dir;
  writeFile(dir.path() + "/in/x.jpg", "source");
  const std::string album = dir.path() + "/album/";
  fs::create_directories(album);
  // Number 1 is the plain name and the rest run from "x (2).jpg" to "x (10000).jpg", so exactly
  // kMostNames names are taken. Each holds the 5 bytes of "other" against the 6 of "source", so
  // none passes as an identical copy. "x (10001).jpg" is free but is not tried.
  for (int n = 1; n <= kMostNames; ++n)
    std::ofstream(album + (n == 1 ? std::string("x.jpg") : "x (" + std::to_string(n) + ").jpg")) << "other";
  auto got = placeFor(dir.path() + "/album", dir.path() + "/in/x.jpg");
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error().message(), "x.jpg couldn't be copied into the album's folder: no free name");
}

// ---- renumbering ----

photo::Photo shot(int64_t id, std::string path) { return albumtest::photoAt(id, std::move(path)); }

TEST(Renumbered, BoxesCopiesAndMissingPhotosFollowTheirFiles) {
  // The album over a shoot of b, c, with a copy of c and a missing photo after it.
  album::Album a = albumtest::albumOf({"", "", "", ""});
  a.photos = album::List<photo::Photo>(std::vector<photo::Photo>{shot(0, "/f/b.jpg"), shot(1, "/f/c.jpg"),
                                                                 shot(2, "/f/c.jpg"), shot(3, "/f/gone.jpg")});
  // CopyOf holds the original's number plus one: the original is photo 1, so 2 is stored. After
  // the renumbering c.jpg is photo 3 and the copy must say 4.
  a.photos[2].CopyOf = 2;
  a.photos[2].Picture = {1, 2, 3};
  a.photos[3].Missing = true;
  a.spreads[3].backdrop = album::Backdrop{};
  a.spreads[3].backdrop->photoId = 1;
  // The list has four photos, so number 7 points past its end. Such a box must come through
  // unchanged instead of being looked up.
  a.spreads[0].boxes.push_back(albumtest::boxOf(7, 2));  // no photo of the list: left alone

  // Two photos sort before the old ones; one differs from c.jpg only in letter case.
  std::vector<photo::Photo> grown = {shot(0, "/f/a.jpg"), shot(1, "/f/C.JPG"), shot(2, "/f/b.jpg"),
                                     shot(3, "/f/c.jpg")};
  // The 2 is the size of the old shoot, b and c; what follows them in the album's list are the
  // copy and the missing photo. Matching by path gives 0 to 2 and 1 to 3, and the two extras move
  // behind the four shoot photos as 4 and 5, six in total.
  album::Album got = renumbered(2, grown, a);
  ASSERT_EQ(got.photos.size(), 6u);
  for (size_t i = 0; i < got.photos.size(); ++i) EXPECT_EQ(got.photos[i].ID, static_cast<int64_t>(i));
  // Looks up the file a box shows, not its number, because the number is expected to change while
  // the file must not.
  auto pathIn = [&](size_t spread, size_t box) { return got.photos[got.spreads[spread].boxes[box].photoId].Path; };
  EXPECT_EQ(pathIn(0, 0), "/f/b.jpg");
  EXPECT_EQ(pathIn(1, 0), "/f/c.jpg");
  EXPECT_EQ(got.spreads[0].boxes[1].photoId, 7);
  EXPECT_EQ(got.spreads[3].backdrop->photoId, 3);
  // The copy follows c.jpg, now 3, without its picture embedding.
  EXPECT_EQ(got.spreads[2].boxes[0].photoId, 4);
  EXPECT_EQ(got.photos[4].CopyOf, 4);
  EXPECT_EQ(got.photos[4].Path, "/f/c.jpg");
  EXPECT_TRUE(got.photos[4].Picture.empty());
  // The missing photo stays after the shoot.
  EXPECT_EQ(got.spreads[3].boxes[0].photoId, 5);
  EXPECT_TRUE(got.photos[5].Missing);
  // The album given is untouched.
  EXPECT_EQ(a.spreads[1].boxes[0].photoId, 1);
}

TEST(Renumbered, EveryKindOfPhotoReferenceFollowsItsFile) {
  // The list pairs a way of writing a photo number into a spread with a way of reading it back. A
  // new kind of reference added to that list is covered here without changing this test.
  for (const auto& ref : albumtest::photoReferences()) {
    SCOPED_TRACE(ref.kind);
    // c.jpg is photo 1 of the shoot; after adding a.jpg it is photo 2.
    album::Album a = albumtest::albumOf({""});
    a.photos = album::List<photo::Photo>(std::vector<photo::Photo>{shot(0, "/f/b.jpg"), shot(1, "/f/c.jpg")});
    // Removes the box that came with the spread, so the number under test is the one that put
    // writes.
    a.spreads[0].boxes.clear();
    ref.put(a.spreads[0], 1);
    album::Album got = renumbered(2, {shot(0, "/f/a.jpg"), shot(1, "/f/b.jpg"), shot(2, "/f/c.jpg")}, a);
    ASSERT_EQ(ref.read(got.spreads[0]), 2);
    EXPECT_EQ(got.photos[2].Path, "/f/c.jpg");
  }
}

TEST(UseAddedPhotos, RenumbersTheAlbumAndEveryUndoCopy) {
  albumtest::Service svc;
  album::Album a = albumtest::albumOf({"", ""});
  a.photos = album::List<photo::Photo>(std::vector<photo::Photo>{shot(0, "/f/b.jpg"), shot(1, "/f/c.jpg")});
  svc.open(a);
  {
    std::lock_guard lock(svc.s->mu);
    svc.s->sess.folder = "/f";
    // The session's shoot and the album's list start out with the same photos in the same order,
    // which lets one renumbering serve both.
    svc.s->sess.shoot = {a.photos.begin(), a.photos.end()};
    svc.s->sess.shootKey = "old";
    // Two edits: spread 1 shows b, then spread 0 shows c.
    svc.s->sess.remember("first");
    // The album starts as b, c. This edit makes it b, b and the next one c, b, with the state
    // before each edit kept by remember. Undoing twice must therefore show b, b and then b, c.
    svc.s->sess.design->spreads[1].boxes[0].photoId = 0;
    svc.s->sess.remember("second");
    svc.s->sess.design->spreads[0].boxes[0].photoId = 1;
    // The two undo steps have equal photo lists before the shoot grows, and they must still be
    // equal afterwards.
    ASSERT_EQ(svc.s->sess.history.earlier[0].photos, svc.s->sess.history.earlier[1].photos);
    // a.jpg sorts first, which moves b from 0 to 1 and c from 1 to 2. If an undo copy kept its old
    // numbers, undoing would put a.jpg in the boxes that showed b.
    useAddedPhotos(svc.s->sess, {shot(0, "/f/a.jpg"), shot(1, "/f/b.jpg"), shot(2, "/f/c.jpg")}, "new");
    EXPECT_NE(svc.s->sess.shootKey, "old");
    EXPECT_EQ(svc.s->sess.history.earlier[0].photos, svc.s->sess.history.earlier[1].photos);
  }
  // Gives the file in the first box of each spread. Comparing files makes the checks independent
  // of the numbers, which differ before and after the photos were added.
  auto shows = [&](const album::Album& al) {
    std::vector<std::string> out;
    for (const auto& sp : al.spreads) out.push_back(al.photos[sp.boxes[0].photoId].Path);
    return out;
  };
  EXPECT_EQ(shows(svc.albumNow()), (std::vector<std::string>{"/f/c.jpg", "/f/b.jpg"}));
  ASSERT_EQ(svc.post("/api/undo").status, 200);
  EXPECT_EQ(shows(svc.albumNow()), (std::vector<std::string>{"/f/b.jpg", "/f/b.jpg"}));
  ASSERT_EQ(svc.post("/api/undo").status, 200);
  EXPECT_EQ(shows(svc.albumNow()), (std::vector<std::string>{"/f/b.jpg", "/f/c.jpg"}));
  ASSERT_EQ(svc.post("/api/redo").status, 200);
  EXPECT_EQ(shows(svc.albumNow()), (std::vector<std::string>{"/f/b.jpg", "/f/b.jpg"}));
}

// ---- the add-photos routes ----

struct ShootService : albumtest::Service {
  // Reads the folder as the shoot and opens an album with one spread a photo.
  void openShoot(const std::string& folder) {
    // The path goes into the JSON text as it is, so it must not hold a quote or a backslash. The
    // answer is 202 because the folder is read in the background.
    ASSERT_EQ(post("/api/folder/open", R"({"folder":")" + folder + R"("})").status, 202);
    // Waits at most 3000 times 10 ms, about 30 seconds. The assertion after it tells a finished
    // scan from one that ran out of time.
    for (int i = 0; i < 3000 && s->scan.running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_FALSE(s->scan.running());
    album::Album a = albumtest::albumOf({});
    std::lock_guard lock(s->mu);
    ASSERT_FALSE(s->sess.shoot.empty());
    a.photos = album::List<photo::Photo>(s->sess.shoot);
    for (const auto& p : s->sess.shoot) {
      album::Spread sp;
      sp.boxes.push_back(albumtest::boxOf(p.ID, 1));
      a.spreads.push_back(sp);
    }
    s->sess.startAlbum(a);
    // Takes no lock itself, so the caller must hold the service's mutex, as it does here.
    facesKnown();
  }
  // The faces-later pass has ended (it is not started in these tests).
  void facesKnown() { s->sess.facesPending = false; }
  std::vector<std::string> shownFiles() {
    album::Album a = albumNow();
    std::vector<std::string> out;
    for (const auto& sp : a.spreads) out.push_back(fs::path(a.photos[sp.boxes[0].photoId].Path).filename());
    return out;
  }
};

TEST(AddPhotos, CopiesAnOutsidePhotoUnderAFreeNameAndCountsItOnceAdded) {
  ShootService svc;
  const std::string folder = svc.dir.path() + "/shoot", card = svc.dir.path() + "/card";
  writeFile(folder + "/IMG_0042.JPG", pt::jpeg_bytes(pt::busy(400, 300)));
  writeFile(folder + "/IMG_0050.JPG", pt::jpeg_bytes(pt::busy(300, 400)));
  // Same name as a photo of the shoot but another picture, so the copy has to take a second name.
  // These are real JPEG bytes because adding reads the files as photos.
  writeFile(card + "/IMG_0042.JPG", pt::jpeg_bytes(pt::busy(640, 480)));
  writeFile(card + "/notes.txt", "x");
  setTime(card + "/IMG_0042.JPG", 1700000000);
  svc.openShoot(folder);
  std::string key = svc.s->sess.shootKey;
  const auto before = svc.shownFiles();

  Response r = svc.post("/api/album/add-photos", R"({"paths":[")" + card + R"("]})");
  ASSERT_EQ(r.status, 200) << r.body;
  auto v = bodyOf(r);
  EXPECT_EQ(v["added"], 1);
  EXPECT_EQ(v["already"], 0);
  EXPECT_EQ(v["notPhoto"], 1);
  EXPECT_EQ(v["leftOut"], core::json::Value::array());
  EXPECT_NE(v["shootKey"], key);
  EXPECT_TRUE(sameTime(mtimeOf(folder + "/IMG_0042 (2).JPG"), mtimeOf(card + "/IMG_0042.JPG")));
  // The spreads store photo numbers, and the shoot has grown. The same file names in the same
  // order show that the numbers followed their files.
  EXPECT_EQ(svc.shownFiles(), before);
  {
    std::lock_guard lock(svc.s->mu);
    EXPECT_EQ(svc.s->sess.shoot.size(), 3u);
    EXPECT_EQ(v["shootKey"], svc.s->sess.shootKey);
    // While this flag is set, adding photos is refused because photos are still loading. It is
    // cleared so that the second request gets as far as looking for the copy.
    svc.facesKnown();
  }

  // This time the file itself is chosen, not its folder. It matches the copy made above by size
  // and time, and that copy is in the shoot by now, so it counts as already there.
  r = svc.post("/api/album/add-photos", R"({"paths":[")" + card + R"(/IMG_0042.JPG"]})");
  ASSERT_EQ(r.status, 200) << r.body;
  v = bodyOf(r);
  EXPECT_EQ(v["added"], 0);
  EXPECT_EQ(v["already"], 1);
  EXPECT_FALSE(fs::exists(folder + "/IMG_0042 (3).JPG"));
}

// A chosen photo file that turns out not to be a whole photo is named apart from the files
// that are not photos at all, and the shoot grows by the readable one alone.
TEST(AddPhotos, AnUnreadablePhotoFileIsNamedApartFromFilesThatAreNotPhotos) {
  ShootService svc;
  const std::string folder = svc.dir.path() + "/shoot", card = svc.dir.path() + "/card";
  writeFile(folder + "/IMG_0001.JPG", pt::jpeg_bytes(pt::busy(400, 300)));
  const std::string whole = pt::jpeg_bytes(pt::busy(640, 480));
  writeFile(card + "/IMG_0002.JPG", whole);
  // Half of a JPEG still has a photo's name and a valid beginning, so it passes the check by name
  // and fails when it is read. That is what puts it in leftOut and not in notPhoto.
  writeFile(card + "/IMG_0003.JPG", whole.substr(0, whole.size() / 2));
  writeFile(card + "/notes.txt", "x");
  svc.openShoot(folder);
  Response r = svc.post("/api/album/add-photos", R"({"paths":[")" + card + R"("]})");
  ASSERT_EQ(r.status, 200) << r.body;
  auto v = bodyOf(r);
  EXPECT_EQ(v["added"], 1);
  EXPECT_EQ(v["notPhoto"], 1);
  EXPECT_EQ(v["leftOut"], core::json::Value::array({"IMG_0003.JPG"}));
  std::lock_guard lock(svc.s->mu);
  EXPECT_EQ(svc.s->sess.shoot.size(), 2u);
}

TEST(AddPhotos, RefusalsComeInTheirOrder) {
  ShootService svc;
  Response r = svc.post("/api/album/add-photos", R"({"paths":[]})");
  EXPECT_EQ(r.status, 409);
  EXPECT_EQ(errorOf(r), "Open an album first.");
  // No album is open here either, yet an empty body gives 400 and not 409: the body is parsed
  // before the session is looked at.
  EXPECT_EQ(svc.post("/api/album/add-photos", "").status, 400);

  svc.open(albumtest::albumOf({""}));
  {
    std::lock_guard lock(svc.s->mu);
    // Two reasons to refuse are set up together, a folder that is gone and faces still pending.
    // The answer names the loading first, and the folder comes up once the flag is cleared.
    svc.s->sess.folder = svc.dir.path() + "/gone";
    svc.s->sess.facesPending = true;
  }
  EXPECT_EQ(errorOf(svc.post("/api/album/add-photos", R"({"paths":[]})")), "Photos are still loading.");
  {
    std::lock_guard lock(svc.s->mu);
    svc.facesKnown();
  }
  EXPECT_EQ(errorOf(svc.post("/api/album/add-photos", R"({"paths":[]})")), "This album's folder could not be found.");
}

TEST(ChoosePhotos, NeedsThePickerAndStartsBesideTheFolder) {
  albumtest::Service svc;
  // The service starts without a picker, and the route refuses until pickPhotos is set.
  Response r = svc.post("/api/album/choose-photos");
  EXPECT_EQ(r.status, 409);
  EXPECT_EQ(errorOf(r), "Adding photos works in the Tessavine app only.");
  {
    std::lock_guard lock(svc.s->mu);
    svc.s->sess.folder = "/home/ann/Shoots/Wedding";
  }
  std::string started;
  // Records the folder the picker is told to start in, which is the parent of the album's folder.
  // Choosing nothing is a normal answer with an empty list, not an error.
  svc.s->pickPhotos = [&](const std::string& start) -> core::Result<std::vector<std::string>> {
    started = start;
    return std::vector<std::string>{};
  };
  r = svc.post("/api/album/choose-photos");
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.body, "{\"paths\":[]}\n");
  EXPECT_EQ(started, "/home/ann/Shoots");
  svc.s->pickPhotos = [](const std::string&) -> core::Result<std::vector<std::string>> {
    return core::fail("no display");
  };
  r = svc.post("/api/album/choose-photos");
  EXPECT_EQ(r.status, 500);
  EXPECT_EQ(errorOf(r), "The photo picker wouldn't open: no display");
}

// ---- missing and moved photos ----

struct LibraryService : albumtest::Service {
  // A library album over `folder` whose shoot memory remembers the names.
  std::string albumOver(const std::string& folder, const std::vector<std::string>& names) {
    auto [p, st] = s->library->Create("Ann & Ben", "", folder, "12x12");
    EXPECT_TRUE(st);
    fileStamps stamps;
    std::vector<photo::Photo> photos;
    for (const auto& n : names) {
      // The photo files themselves are not written. Remembered names are enough, which is how an
      // album looks after its folder has moved away.
      stamps[n] = fileStamp{1, core::Time::now()};
      photos.push_back(shot(static_cast<int64_t>(photos.size()), folder + "/" + n));
    }
    rememberShoot(*s, folder, stamps, photos);
    return p.id;
  }
};

TEST(PhotosWhere, AcceptsAFolderWithHalfTheNamesAndMovesTheMemory) {
  LibraryService svc;
  std::vector<std::string> names;
  for (int i = 0; i < 10; ++i) names.push_back("IMG_" + std::to_string(i) + ".JPG");
  const std::string old = svc.dir.path() + "/old", four = svc.dir.path() + "/four", five = svc.dir.path() + "/five";
  std::string id = svc.albumOver(old, names);
  const thumbCache cache{svc.s->cacheRoot};
  writeFile(cache.path(old, old + "/IMG_0.JPG", kTraySize), "thumb");
  // The album remembers ten names. Four files are less than half and are refused; five are exactly
  // half and accepted. They are written in lower case while the remembered names are in upper
  // case, so letter case must not count.
  for (int i = 0; i < 4; ++i) writeFile(four + "/img_" + std::to_string(i) + ".jpg", "x");
  for (int i = 0; i < 5; ++i) writeFile(five + "/img_" + std::to_string(i) + ".jpg", "x");

  Response r = svc.post("/api/projects/" + id + "/photos-where", R"({"folder":")" + four + R"("})");
  EXPECT_EQ(r.status, 400);
  EXPECT_EQ(errorOf(r), "This folder does not contain the album's photos.");
  // A refused folder leaves the library record as it was.
  EXPECT_EQ(svc.s->library->Get(id)->folder, old);

  r = svc.post("/api/projects/" + id + "/photos-where", R"({"folder":")" + five + R"("})");
  ASSERT_EQ(r.status, 200) << r.body;
  EXPECT_EQ(r.body, R"({"there":true,"folder":")" + five + R"(","driveHere":false,"online":0})" "\n");
  EXPECT_EQ(svc.s->library->Get(id)->folder, five);
  EXPECT_FALSE(fs::exists(shootMemoryPath(*svc.s, old)));
  shootMemory moved = readShootMemory(*svc.s, five);
  ASSERT_TRUE(moved.ok);
  // The path takes the new folder but keeps the remembered spelling IMG_0.JPG, although the file
  // on disk is img_0.jpg. The five photos that are not in the folder stay remembered too, hence
  // ten files.
  EXPECT_EQ(moved.photos[0].Path, five + "/IMG_0.JPG");
  EXPECT_EQ(moved.files.size(), 10u);
  EXPECT_TRUE(fs::exists(cache.path(five, five + "/IMG_0.JPG", kTraySize)));
}

TEST(PhotosWhere, AnswersForAFolderWithPhotosWithoutAndGone) {
  LibraryService svc;
  const std::string here = svc.dir.path() + "/here", bare = svc.dir.path() + "/bare";
  writeFile(here + "/a.jpg", "x");
  writeFile(bare + "/notes.txt", "x");
  struct Case {
    std::string folder, want;
  } cases[] = {
      {here, R"({"there":true,"folder":")" + here + R"(","driveHere":false,"online":0})"},
      {bare, R"({"there":false,"empty":true,"folder":")" + bare + R"(","driveHere":true,"online":0})"},
      {svc.dir.path() + "/gone", R"({"there":false,"folder":")" + svc.dir.path() + R"(/gone","driveHere":true,"online":0})"},
  };
  // The answer tells a folder that exists without photos, marked empty, from one that is gone.
  // driveHere is true in those two answers and false when the photos were found.
  for (const auto& c : cases) {
    std::string id = svc.albumOver(c.folder, {});
    Response r = svc.get("/api/projects/" + id + "/photos-where");
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, c.want + "\n");
  }
  Response r = svc.get("/api/projects/0123456789abcdef/photos-where");
  EXPECT_EQ(r.status, 404);
  EXPECT_EQ(errorOf(r), "This album is no longer in your library.");
}

TEST(HoldsThePhotos, CountsNamesWithoutLetterCase) {
  albumtest::Folder dir;
  writeFile(dir.path() + "/full/img_1.jpg", "x");
  writeFile(dir.path() + "/full/other.jpg", "x");
  writeFile(dir.path() + "/empty/notes.txt", "x");
  EXPECT_TRUE(holdsThePhotos(dir.path() + "/full", {"IMG_1.JPG", "IMG_2.JPG"}));
  // One match of three is below half, while one of two above is just enough. With no names to
  // compare, a single photo file will do, but a folder without photo files is refused even then.
  EXPECT_FALSE(holdsThePhotos(dir.path() + "/full", {"IMG_1.JPG", "IMG_2.JPG", "IMG_3.JPG"}));
  EXPECT_TRUE(holdsThePhotos(dir.path() + "/full", {}));
  EXPECT_FALSE(holdsThePhotos(dir.path() + "/empty", {}));
  EXPECT_FALSE(holdsThePhotos(dir.path() + "/none", {}));
}

TEST(MissingProblem, ListsFourOfSevenMissingPhotosInPlacementOrder) {
  album::Album a = albumtest::albumOf({"", "", "", "", "", "", ""});
  for (auto& p : a.photos) p.Missing = true;
  // Reversing the spreads makes the placement order run from IMG_6 to IMG_0, the opposite of the
  // photo list. The message names the first four placed and counts the other three.
  std::reverse(a.spreads.begin(), a.spreads.end());
  EXPECT_EQ(missingProblem({}, a),
            "7 photos are missing from the album's folder: IMG_6.jpg, IMG_5.jpg, IMG_4.jpg, IMG_3.jpg and 3 more. Put "
            "them back in the folder and open the album again, or swap or remove them, then export.");
}

// ---- editing ----

struct Revealed {
  // Guards the two lists and the answer, because the callbacks may run on another thread than the
  // test.
  std::mutex mu;
  std::condition_variable cv;
  std::vector<std::string> shown, opened;
  // What the revealer reports back. Set to false, it stands for a file manager that could not show
  // the file, and showInFiles then opens the folder instead.
  bool answer = true;
  Revealed() {
    setRevealer([this](const std::string& file) {
      std::lock_guard lock(mu);
      shown.push_back(file);
      cv.notify_all();
      return answer;
    });
    setOpener([this](const std::string& what) {
      std::lock_guard lock(mu);
      opened.push_back(what);
      cv.notify_all();
    });
  }
  // The callbacks hold a pointer to this object, so they are taken out before it goes away.
  ~Revealed() {
    setRevealer(nullptr);
    setOpener(nullptr);
  }
  // The list must be one of this object's own, since mu guards it and the callbacks signal its
  // changes. Running out of the five seconds is not reported here; the caller's comparison fails
  // on the empty list instead.
  void waitFor(const std::vector<std::string>& list) {
    std::unique_lock lock(mu);
    cv.wait_for(lock, std::chrono::seconds(5), [&] { return !list.empty(); });
  }
};

TEST(ShowInFiles, ShowsAFileInItsFolderAndOpensAFolder) {
  albumtest::Folder dir;
  writeFile(dir.path() + "/a.jpg", "x");
  Revealed r;
  showInFiles(dir.path());
  {
    std::lock_guard lock(r.mu);
    EXPECT_EQ(r.opened, std::vector<std::string>{dir.path()});
    // Without this, the wait below would find the earlier entry and return before the second call
    // had done anything.
    r.opened.clear();
    r.answer = false;
  }
  showInFiles(dir.path() + "/a.jpg");
  r.waitFor(r.opened);
  std::lock_guard lock(r.mu);
  EXPECT_EQ(r.shown, std::vector<std::string>{dir.path() + "/a.jpg"});
  // No file manager could show it: its folder is opened instead, never the file.
  EXPECT_EQ(r.opened, std::vector<std::string>{dir.path()});
}

TEST(EditorCommand, RunsOnlyAnExecutableOrADesktopEntry) {
  albumtest::Folder dir;
  const std::string tool = dir.path() + "/edit tool", plain = dir.path() + "/plain", desk = dir.path() + "/e.desktop";
  // The script writes its arguments one to a line into a file beside itself, which lets the test
  // see exactly how they arrived.
  writeFile(tool, "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.args\"\n");
  fs::permissions(tool, fs::perms::owner_all);
  writeFile(plain, "not a program");
  fs::permissions(plain, fs::perms::owner_read | fs::perms::owner_write);
  // The first Exec line belongs to another group and must be passed over. In the right one the
  // quoted program path contains a space, %f is replaced inside its argument, %i vanishes and %%x
  // becomes %x. The file holds two backslashes before $HOME; string escaping leaves one, and the
  // quoting rule for $ removes that.
  writeFile(desk, "[Desktop Action x]\nExec=wrong\n[Desktop Entry]\nName=Ed\nExec=\"" + tool +
                      "\" --open=%f \"a \\\\$HOME b\" %i %%x\n");
  // A quote, a semicolon and $(x) would each mean something to a shell. The name must arrive as
  // one unchanged argument.
  const std::string photo = "/p/it's; $(x).jpg";

  EXPECT_EQ(editorCommand(tool, photo), (std::vector<std::string>{tool, photo}));
  EXPECT_EQ(editorCommand(desk, photo), (std::vector<std::string>{tool, "--open=" + photo, "a $HOME b", "%x"}));
  EXPECT_EQ(editorCommand(plain, photo), std::nullopt);
  EXPECT_EQ(editorCommand(dir.path(), photo), std::nullopt);
  EXPECT_EQ(editorCommand(dir.path() + "/gone", photo), std::nullopt);

  openInEditor(tool, photo);
  std::string got;
  // The editor is started without waiting for it, so its output is polled for up to about five
  // seconds. The file can exist before it has content, which is why the loop looks for text and
  // not for the file.
  for (int i = 0; i < 500 && got.empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream in(tool + ".args");
    got.assign(std::istreambuf_iterator<char>(in), {});
  }
  EXPECT_EQ(got, photo + "\n");
}

struct EditService : albumtest::Service {
  // The temporary folder belongs to the base class, which is built first, so its path can be used
  // here.
  std::string folder = dir.path() + "/shoot";
  EditService() {
    writeFile(folder + "/a.jpg", pt::jpeg_bytes(pt::busy(300, 200)));
    std::lock_guard lock(s->mu);
    s->sess.folder = folder;
    s->sess.shoot = {shot(0, folder + "/a.jpg")};
    s->sess.shootKey = "key";
  }
};

TEST(EditPhoto, ShowsTheFileWithoutAnEditorAndRefusesAGoneEditor) {
  EditService svc;
  Revealed shown;
  EXPECT_EQ(svc.post("/api/photos/0/edit").status, 400);  // no body
  EXPECT_EQ(svc.post("/api/photos/0/edit", "{}").status, 204);
  // The answer can come before the file is shown, so the list is not read until the revealer has
  // been called.
  shown.waitFor(shown.shown);
  {
    std::lock_guard lock(shown.mu);
    EXPECT_EQ(shown.shown, std::vector<std::string>{svc.folder + "/a.jpg"});
  }
  ASSERT_TRUE(svc.s->changeAppState([&](appState& st) { st.editor = "  " + svc.dir.path() + "/gone  "; }));
  svc.s->hasAccount = true;  // the state written here carries no sign-in
  Response r = svc.post("/api/photos/0/edit", "{}");
  EXPECT_EQ(r.status, 400);
  EXPECT_EQ(errorOf(r), "The photo editor could not be found. Choose it again in Settings.");

  EXPECT_EQ(errorOf(svc.post("/api/photos/5/edit", "{}")), "There is no photo with that number.");
  EXPECT_EQ(svc.post("/api/photos/x/edit", "{}").status, 400);
  album::Album a = albumtest::albumOf({"", ""});
  a.photos[1].Missing = true;
  svc.open(a);
  r = svc.post("/api/photos/1/edit", "{}");
  EXPECT_EQ(r.status, 404);
  EXPECT_EQ(errorOf(r), "This photo is no longer in the album's folder.");
}

TEST(RefreshPhoto, KeepsTheShootsFactsAndAnswersWhetherItStored) {
  EditService svc;
  {
    std::lock_guard lock(svc.s->mu);
    auto& p = svc.s->sess.shoot[0];
    // Values planted by hand that reading the file again would not produce by chance. Finding them
    // after the refresh shows they were carried over, while the width of 300 comes from the file.
    p.Fingerprint = 77;
    p.Sharpness = 0.25;
    p.Judged = true;
  }
  Response r = svc.post("/api/photos/0/refresh");
  ASSERT_EQ(r.status, 200) << r.body;
  auto v = bodyOf(r);
  EXPECT_EQ(v["changed"], true);
  {
    std::lock_guard lock(svc.s->mu);
    const auto& p = svc.s->sess.shoot[0];
    EXPECT_EQ(v["shootKey"], svc.s->sess.shootKey);
    EXPECT_NE(svc.s->sess.shootKey, "key");
    EXPECT_EQ(p.Fingerprint, 77u);
    EXPECT_EQ(p.Sharpness, 0.25);
    EXPECT_EQ(p.Width, 300);
  }
  // Another folder opened meanwhile: the record read is not stored.
  photo::Photo was = shot(0, svc.folder + "/a.jpg");
  // The folder given is not the session's, so the photo is read but not stored. That is a
  // successful result holding false, not an error.
  auto stored = rereadPhoto(*svc.s, svc.dir.path() + "/elsewhere", was);
  ASSERT_TRUE(stored);
  EXPECT_FALSE(*stored);

  writeFile(svc.folder + "/a.jpg", "garbage");
  r = svc.post("/api/photos/0/refresh");
  EXPECT_EQ(r.status, 400);
  EXPECT_TRUE(errorOf(r).starts_with("The photo couldn't be read: ")) << r.body;
}

TEST(RefreshPhoto, KeepsAClockCorrectionWhileTheCamerasTimeIsUnchanged) {
  EditService svc;
  const std::string path = svc.folder + "/a.jpg";
  // Writes the file with the given camera time and returns that time as the photo reader
  // understands it, so the test need not work out time zones itself.
  auto withTime = [&](const char* taken) {
    pt::Exif e;
    e.taken = taken;
    writeFile(path, pt::jpeg_bytes(pt::busy(300, 200), &e));
    photo::ScanOptions o;
    return photo::readSafely(path, o).photo.TakenAt;
  };
  const int64_t twoHours = int64_t{7200} * 1000000000;
  const core::Time camera = withTime("2025:06:14 12:00:00");
  // Puts the stored photo into the state a clock correction leaves: the time moved two hours on,
  // and the same two hours kept in ClockFix.
  auto corrected = [&] {
    std::lock_guard lock(svc.s->mu);
    auto& p = svc.s->sess.shoot[0];
    p.TakenAt = camera.add_ns(twoHours);
    p.HasTime = true;
    p.ClockFix = std::chrono::nanoseconds(twoHours);
  };
  auto now = [&] {
    std::lock_guard lock(svc.s->mu);
    return svc.s->sess.shoot[0];
  };
  corrected();
  ASSERT_EQ(svc.post("/api/photos/0/refresh").status, 200);
  EXPECT_TRUE(now().TakenAt.same_instant(camera.add_ns(twoHours)));
  EXPECT_EQ(now().ClockFix.count(), twoHours);

  // The stored time is 14:00 with a fix of two hours, so it was made from a camera time of 12:00.
  // The file now says 13:00, so the correction no longer applies: the new time is taken as it is
  // and the fix returns to zero.
  const core::Time changed = withTime("2025:06:14 13:00:00");
  corrected();
  ASSERT_EQ(svc.post("/api/photos/0/refresh").status, 200);
  EXPECT_TRUE(now().TakenAt.same_instant(changed));
  EXPECT_EQ(now().ClockFix.count(), 0);
}

TEST(RefreshChanged, ReadsOnlyPhotosNewerThanTheirThumbnail) {
  EditService svc;
  const thumbCache cache{svc.s->cacheRoot};
  const std::string thumb = cache.path(svc.folder, svc.folder + "/a.jpg", kTraySize);
  // The thumbnail is written now and the photo's time is set back to 2020, so the photo counts as
  // unchanged and the shoot key stays. Moving the thumbnail back to 2017 makes the photo the newer
  // of the two.
  writeFile(thumb, "thumb");
  setTime(svc.folder + "/a.jpg", 1600000000);
  Response r = svc.post("/api/photos/refresh-changed");
  EXPECT_EQ(r.body, R"({"shootKey":"key","changed":false})" "\n");

  setTime(thumb, 1500000000);
  r = svc.post("/api/photos/refresh-changed");
  auto v = bodyOf(r);
  EXPECT_EQ(v["changed"], true);
  EXPECT_NE(v["shootKey"], "key");
}

// ---- photo names and export ----

TEST(ExportPhotos, CopiesEachPlacedPhotoOnceInAlbumOrder) {
  albumtest::Service svc;
  const std::string folder = svc.dir.path() + "/shoot";
  album::Album a = albumtest::albumOf({"", "", ""});
  for (auto& p : a.photos) {
    p.Path = folder + "/" + fs::path(p.Path).filename().string();
    // The content includes the photo's own path, so a copy can be traced to its source by its
    // bytes.
    writeFile(p.Path, "bytes of " + p.Path);
  }
  // The spreads now show photos 2, 1 and 0, so album order differs from the order of the photo
  // list.
  std::swap(a.spreads[0], a.spreads[2]);
  a.spreads[1].boxes.push_back(albumtest::boxOf(2, 5));  // photo 2 a second time
  a.photos.push_back(a.photos[1]);                       // a copy of photo 1
  // The copy needs a number of its own, equal to its place in the list. Photos are counted once by
  // number and not by file, so IMG_1.jpg is exported twice, and the leading 002 and 003 keep the
  // two files apart.
  a.photos.back().ID = 3;
  a.photos.back().CopyOf = 2;
  a.spreads[1].boxes.push_back(albumtest::boxOf(3, 9));
  svc.open(a);
  {
    std::lock_guard lock(svc.s->mu);
    svc.s->sess.folder = folder;
  }
  // The boxes hold 2, then 1, 2 and 3, then 0. The second 2 is skipped, which leaves four names.
  EXPECT_EQ(svc.get("/api/album/photo-names").body,
            R"({"names":["IMG_2.jpg","IMG_1.jpg","IMG_1.jpg","IMG_0.jpg"]})" "\n");

  Response r = svc.post("/api/album/export-photos");
  ASSERT_EQ(r.status, 202) << r.body;
  // The export runs as a background job after the 202 answer, so its folder and result are not
  // looked at until the job has stopped or about five seconds have passed.
  for (int i = 0; i < 500 && svc.s->printing.running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  jobProgress p = svc.s->printing.progress();
  EXPECT_EQ(p.error, "");
  const std::string out = folder + "/Tessavine album photos";
  EXPECT_EQ(p.result, out);
  std::vector<std::string> files;
  for (const auto& e : fs::directory_iterator(out)) files.push_back(e.path().filename());
  EXPECT_EQ(sorted(files), (std::vector<std::string>{"001 IMG_2.jpg", "002 IMG_1.jpg", "003 IMG_1.jpg", "004 IMG_0.jpg"}));
  std::ifstream in(out + "/001 IMG_2.jpg");
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), "bytes of " + folder + "/IMG_2.jpg");

  // A placed photo gone missing stops the export before it starts.
  fs::remove_all(out);
  {
    std::lock_guard lock(svc.s->mu);
    // The album is copied, changed and swapped in whole, so a holder of the earlier pointer does
    // not see it change.
    auto changed = std::make_shared<album::Album>(*svc.s->sess.design);
    changed->photos[0].Missing = true;
    svc.s->sess.design = changed;
  }
  r = svc.post("/api/album/export-photos");
  EXPECT_EQ(r.status, 409);
  EXPECT_TRUE(errorOf(r).starts_with("1 photo is missing from the album's folder: IMG_0.jpg.")) << r.body;
  EXPECT_FALSE(fs::exists(out));
}

TEST(ExportPhotos, AFailedCopyNamesThePhoto) {
  albumtest::Service svc;
  const std::string folder = svc.dir.path() + "/shoot";
  album::Album a = albumtest::albumOf({""});
  // The photo is absent from disk but not marked as missing, so the request is accepted. The
  // failure appears later, in the job's progress, and not in the answer.
  a.photos[0].Path = folder + "/IMG_0.jpg";  // never written
  fs::create_directories(folder);
  svc.open(a);
  {
    std::lock_guard lock(svc.s->mu);
    svc.s->sess.folder = folder;
  }
  ASSERT_EQ(svc.post("/api/album/export-photos").status, 202);
  for (int i = 0; i < 500 && svc.s->printing.running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(svc.s->printing.progress().error.starts_with("copying IMG_0.jpg: ")) << svc.s->printing.progress().error;
}

}  // namespace
}  // namespace studio
