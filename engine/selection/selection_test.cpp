/*
 * Tests the name rules, Clean and Match on plain values, and Build and copyFile on real files.
 * BuildTest gives each of its tests a new photo folder; hits() prepares the list that Match would
 * hand over, and made() names the folder that Build is expected to choose. To reach the copying
 * path, tests install a linker that answers EXDEV. Whether a photo was linked or copied is judged
 * by its inode, and whether a file survived by its contents.
 */
#include "selection/selection.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>


namespace selection {
namespace {

namespace fs = std::filesystem;

// A fresh folder of the test's, removed with what it holds.
struct TempDir {
  TempDir() {
    // mkdtemp replaces the X's inside `t` and returns a pointer into that same buffer. `dir` takes
    // a copy, so it outlives the string.
    std::string t = (fs::temp_directory_path() / "selection-XXXXXX").string();
    dir = ::mkdtemp(t.data());
  }
  ~TempDir() {
    // With an error code the removal does not throw on a file system error, which in a destructor
    // would end the program.
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  std::string path() const { return dir.string(); }
  fs::path dir;
};

// The two photo tests separate what Match finds from what it accepts: this one takes any file, the
// next only photo endings.
bool anyFile(std::string_view) { return true; }
bool photoOnly(std::string_view name) { return isPhotoEnding(name); }

std::string readAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// An existing file is emptied and written in place, so writing to a hard link would change the
// original as well. Tests that imitate an edit saved as a new file remove the link first.
void writeFile(const fs::path& p, std::string_view bytes) {
  std::ofstream out(p, std::ios::binary);
  out << bytes;
}

// A missing file gives 0, so two missing files would compare equal. Equal inodes show a link only
// where the file is known to exist. Inode numbers are comparable here because the photo folder and
// the selection folder lie in the same temporary home.
ino_t inodeOf(const fs::path& p) {
  struct stat st{};
  return ::lstat(p.c_str(), &st) == 0 ? st.st_ino : 0;
}

TEST(NameRules, Table) {
  struct Case {
    std::string name;
    bool ending;
    std::string stem;
    int rank;
    bool photo;
  };
  // The last dot decides, so "a.b.Png" has the stem "a.b". The refused endings lie just outside
  // the limits: "x.a" has one character and "x.abcdef" six. In "dir.jpg/file" the text after the
  // dot is "jpg/file", which is too long and contains a slash.
  for (const Case& c : std::vector<Case>{
           {"IMG_1.jpg", true, "IMG_1", 0, true},
           {"IMG_1.JPEG", true, "IMG_1", 1, true},
           {"a.b.Png", true, "a.b", 2, true},
           {"IMG_1.CR2", true, "IMG_1", 3, false},
           {"photo.12345", false, "photo.12345", 3, false},  // digits alone are no ending
           {"IMG_1", false, "IMG_1", 3, false},
           {"x.abcdef", false, "x.abcdef", 3, false},
           {"x.a", false, "x.a", 3, false},
           {"dir.jpg/file", false, "dir.jpg/file", 3, false},
       }) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(hasEnding(c.name), c.ending);
    EXPECT_EQ(stemOf(c.name), c.stem);
    EXPECT_EQ(rank(c.name), c.rank);
    EXPECT_EQ(isPhotoEnding(c.name), c.photo);
  }
}

TEST(SafeName, Table) {
  const std::string seventy(70, 'a');
  // The literal with \x01 is split in two because a hex escape takes in every hex digit that
  // follows, and "be" of "bell" would become part of it. In the last case 59 letters and "é" are
  // 60 code points but 61 bytes, so a cut counted in bytes would break the "é".
  struct Case {
    std::string in, want;
  } cases[] = {
      {seventy, std::string(60, 'a')},
      {"...", "selection"},
      {"A/B", "AB"},
      {"  .Anna: <Tom>?. ", "Anna Tom"},
      {"tab\tand\x01" "bell", "tabandbell"},
      {"", "selection"},
      {std::string(59, 'b') + " " + "c", std::string(59, 'b')},  // cut, then trimmed again
      {std::string(60, 'x') + "é", std::string(60, 'x')},       // counted in code points
      {std::string(59, 'x') + "é!", std::string(59, 'x') + "é"},
  };
  for (const Case& c : cases) EXPECT_EQ(safeName(c.in), c.want) << c.in;
}

TEST(Clean, TidiesNamesAndDropsRepeats) {
  std::vector<Entry> in = {
      {"  'IMG_1.jpg'  ", "s", 10}, {"C:\\shoot\\IMG_2.jpg", "", 0}, {"a/b/IMG_3.png", "", 3}, {"IMG_1.JPG", "", 0},
      {"\"\"", "", 0},             {"..", "", 0},                    {" . ", "", 0},        {"a/", "", 0},
      {"img_2.JPG", "", 5},
  };
  // Three of the nine entries remain. "IMG_1.JPG" repeats the first name, and "img_2.JPG" repeats
  // the second once its path is cut off. The kept IMG_2.jpg has size 0, not the 5 of its repeat,
  // because the first entry wins. The other four are empty, "." or ".." after tidying.
  std::vector<Entry> want = {{"IMG_1.jpg", "s", 10}, {"IMG_2.jpg", "", 0}, {"IMG_3.png", "", 3}};
  EXPECT_EQ(Clean(in), want);
}

TEST(Match, ChoosesByRankAndNotesTheOthers) {
  // The files are deliberately not in rank order: the jpeg comes first, yet the jpg with rank 0 is
  // chosen. The note then names the others by rank, 1 before 2.
  std::vector<File> files = {{"IMG_1.jpeg", 5, "/p/IMG_1.jpeg"}, {"IMG_1.jpg", 9, "/p/IMG_1.jpg"}, {"IMG_1.PNG", 4, "/p/IMG_1.PNG"}};
  Matched m = Match({{"IMG_1", "", 0}}, files, anyFile);
  ASSERT_EQ(m.hits.size(), 1u);
  EXPECT_EQ(m.hits[0].file.Name, "IMG_1.jpg");
  EXPECT_EQ(m.hits[0].Note, "also found IMG_1.jpeg, IMG_1.PNG; used IMG_1.jpg");
}

TEST(Match, Table) {
  std::vector<File> files = {
      {"IMG_1.jpg", 100, "/p/IMG_1.jpg"}, {"IMG_1.jpeg", 100, "/p/IMG_1.jpeg"}, {"big.jpg", 1235, "/p/big.jpg"},
      {"notes.txt", 3, "/p/notes.txt"},   {"photo.12345", 7, "/p/photo.12345"}, {"raw.CR2", 50, "/p/raw.CR2"},
      {"raw.jpg", 40, "/p/raw.jpg"},      {"Only.PNG", 8, "/p/Only.PNG"},
  };
  // In the last case "IMG_1.JPG" has an ending and so finds IMG_1.jpg alone, without a note, while
  // the bare "IMG_1" of the first case also finds the jpeg.
  struct Case {
    Entry entry;
    std::string hit;  // the chosen file, or empty
    std::string note;
    const char* list;  // "hit", "missing", "unreadable", "mismatch"
  } cases[] = {
      {{"IMG_1", "", 0}, "IMG_1.jpg", "also found IMG_1.jpeg; used IMG_1.jpg", "hit"},
      {{"big.jpg", "", 1234}, "", "", "mismatch"},
      {{"big.jpg", "", 0}, "big.jpg", "", "hit"},
      {{"big.jpg", "", 1235}, "big.jpg", "", "hit"},
      {{"notes", "", 0}, "", "", "unreadable"},
      {{"photo.12345", "", 0}, "", "", "unreadable"},  // found by its stem, refused by the test
      {{"raw.CR2", "", 0}, "", "", "unreadable"},      // a name with an ending finds only itself
      {{"only.png", "", 0}, "Only.PNG", "", "hit"},
      {{"ghost.jpg", "", 0}, "", "", "missing"},
      {{"IMG_1.JPG", "", 0}, "IMG_1.jpg", "", "hit"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry.Name);
    Matched m = Match({c.entry}, files, photoOnly);
    // This chain names the first list that holds something and says "mismatch" when the first
    // three are empty. The sum below makes that sound: exactly one list has exactly one element.
    std::string list = !m.hits.empty() ? "hit" : !m.missing.empty() ? "missing" : !m.unreadable.empty() ? "unreadable" : "mismatch";
    EXPECT_EQ(list, c.list);
    EXPECT_EQ(m.hits.size() + m.missing.size() + m.unreadable.size() + m.mismatches.size(), 1u);
    if (!m.hits.empty()) {
      EXPECT_EQ(m.hits[0].file.Name, c.hit);
      EXPECT_EQ(m.hits[0].Note, c.note);
    }
  }
  Matched m = Match({{"big.jpg", "", 1234}}, files, photoOnly);
  EXPECT_EQ(m.mismatches, (std::vector<Mismatch>{{"big.jpg", 1234, 1235}}));
  // A photo test that takes every file finds what the photo test refuses.
  EXPECT_EQ(Match({{"notes", "", 0}}, files, anyFile).hits.at(0).file.Name, "notes.txt");
}

class BuildTest : public ::testing::Test {
 protected:
  // Each photo's content contains its own name, so a test can tell from the bytes which photo it
  // is looking at.
  void SetUp() override {
    folder_ = fs::path(home_.path()) / "shoot";
    fs::create_directories(folder_);
    for (const char* n : {"a.jpg", "b.jpg", "c.jpg"}) writeFile(folder_ / n, std::string("photo ") + n);
    writeFile(folder_ / "readme.txt", "words");
  }
  // The linker is shared by the whole process, so one left installed would reach the tests that
  // run afterwards. An empty function brings back link(2).
  void TearDown() override { setLinker(nullptr); }

  // The size is read from the disk and file_size throws for a missing file, so the photos must
  // exist when this is called. A test that needs a missing source changes the path afterwards.
  std::vector<Hit> hits(std::initializer_list<const char*> names) {
    std::vector<Hit> out;
    for (const char* n : names) {
      out.push_back({{n, "", 0}, {n, static_cast<int64_t>(fs::file_size(folder_ / n)), (folder_ / n).string()}, ""});
    }
    return out;
  }
  fs::path made(const std::string& name = "Smiths") { return folder_ / ("Tessavine selection - " + name); }

  TempDir home_;
  fs::path folder_;
};

TEST_F(BuildTest, LinksTheChosenPhotosWithTheMarker) {
  auto b = Build(folder_.string(), "Smiths", hits({"a.jpg", "b.jpg"}), false);
  ASSERT_TRUE(b) << b.error().message();
  EXPECT_EQ(b->folder, made().string());
  EXPECT_EQ(b->linked, 2);
  EXPECT_EQ(b->copied + b->needCopy, 0);
  // A shared inode proves a hard link; equal contents would also fit a copy.
  EXPECT_EQ(inodeOf(made() / "a.jpg"), inodeOf(folder_ / "a.jpg"));
  EXPECT_EQ(readAll(made() / ".tessavine-selection"), kMarkerText);
  // The exact length is pinned so that a change to the marker's text does not pass unnoticed.
  EXPECT_EQ(kMarkerText.size(), 112u);
  // Build sets the mode after making the folder, so the result is 0755 whatever the umask is.
  EXPECT_EQ(fs::status(made()).permissions() & fs::perms::all, fs::perms(0755));
}

TEST_F(BuildTest, ASecondBuildReusesTheFolderAndRefreshes) {
  ASSERT_TRUE(Build(folder_.string(), "Smiths", hits({"a.jpg", "b.jpg", "c.jpg"}), false));
  // The refresh removes only files with a photo ending, so this one has to stay although it was
  // not chosen.
  writeFile(made() / "kept.txt", "not a photo");
  auto b = Build(folder_.string(), "Smiths", hits({"a.jpg"}), false);
  ASSERT_TRUE(b);
  EXPECT_EQ(b->folder, made().string());
  // The link to a.jpg was already there from the first build and is counted again, not made anew.
  // The links to b.jpg and c.jpg go because the originals still hold a second link to each file.
  EXPECT_EQ(b->linked, 1);
  EXPECT_EQ(b->copied, 0);
  EXPECT_TRUE(fs::exists(made() / "a.jpg"));
  EXPECT_FALSE(fs::exists(made() / "b.jpg"));
  EXPECT_FALSE(fs::exists(made() / "c.jpg"));
  EXPECT_TRUE(fs::exists(made() / "kept.txt"));
  EXPECT_TRUE(fs::exists(folder_ / "b.jpg")) << "the original stays";
}

TEST_F(BuildTest, NeverDeletesTheOnlyCopy) {
  ASSERT_TRUE(Build(folder_.string(), "Smiths", hits({"a.jpg", "b.jpg"}), false));
  // An editor saves a new file over each link: the selection folder now holds the only copies.
  for (const char* n : {"a.jpg", "b.jpg"}) {
    // Removing the link first gives the new file an inode of its own with a link count of 1. By
    // that count Build recognises a possible only copy.
    fs::remove(made() / n);
    writeFile(made() / n, std::string("edited ") + n);
  }
  // A photo the photographer put there by hand, with no other link, is no link of ours either.
  writeFile(made() / "own.jpg", "mine");
  auto b = Build(folder_.string(), "Smiths", hits({"a.jpg"}), false);
  ASSERT_TRUE(b);
  // The chosen a.jpg had another inode and no second link, so it was moved aside and a fresh link
  // took its name. The unchosen b.jpg was not in the way of any link and stays under its own name.
  EXPECT_EQ(inodeOf(made() / "a.jpg"), inodeOf(folder_ / "a.jpg"));
  EXPECT_EQ(readAll(made() / "a (edited).jpg"), "edited a.jpg");
  EXPECT_EQ(readAll(made() / "b.jpg"), "edited b.jpg") << "unchosen, but the only copy";
  EXPECT_EQ(readAll(made() / "own.jpg"), "mine");
  // Edited again: the earlier put-aside edit stays too.
  fs::remove(made() / "a.jpg");
  // The second build had made a.jpg a link again. This new edit meets the taken name "a
  // (edited).jpg", so it gets the number 2.
  writeFile(made() / "a.jpg", "edited twice");
  ASSERT_TRUE(Build(folder_.string(), "Smiths", hits({"a.jpg"}), false));
  EXPECT_EQ(readAll(made() / "a (edited).jpg"), "edited a.jpg");
  EXPECT_EQ(readAll(made() / "a (edited) (2).jpg"), "edited twice");
}

TEST_F(BuildTest, AForeignFolderOfTheNameIsLeftAlone) {
  fs::create_directories(made());
  writeFile(made() / "a.jpg", "someone else's");
  // Both earlier names are taken by something that is not ours: the first folder has no marker,
  // and this is a file, not a folder. Build therefore goes on to number 3.
  writeFile(folder_ / "Tessavine selection - Smiths (2)", "a file");
  auto b = Build(folder_.string(), "Smiths", hits({"a.jpg"}), false);
  ASSERT_TRUE(b);
  EXPECT_EQ(b->folder, (folder_ / "Tessavine selection - Smiths (3)").string());
  EXPECT_EQ(readAll(made() / "a.jpg"), "someone else's");
  EXPECT_FALSE(fs::exists(made() / ".tessavine-selection"));
}

TEST_F(BuildTest, RefusedLinksAreCountedAndCopiedOnlyWhenAllowed) {
  // EXDEV is what link(2) answers when source and target are on different file systems.
  setLinker([](const std::string&, const std::string&) { return EXDEV; });
  auto b = Build(folder_.string(), "Smiths", hits({"a.jpg", "b.jpg"}), false);
  ASSERT_TRUE(b);
  EXPECT_EQ(b->linked, 0);
  EXPECT_EQ(b->needCopy, 2);
  EXPECT_EQ(b->needCopyBytes, static_cast<int64_t>(fs::file_size(folder_ / "a.jpg") + fs::file_size(folder_ / "b.jpg")));
  // Without leave to copy, the folder is still made and marked, but no photo is put in it.
  std::vector<std::string> inside;
  for (const auto& e : fs::directory_iterator(made())) inside.push_back(e.path().filename().string());
  EXPECT_EQ(inside, std::vector<std::string>{".tessavine-selection"});

  // The marker from the first call lets this one use the same folder, so a caller can look at the
  // counts and then build again with copying allowed.
  b = Build(folder_.string(), "Smiths", hits({"a.jpg", "b.jpg"}), true);
  ASSERT_TRUE(b);
  EXPECT_EQ(b->copied, 2);
  EXPECT_EQ(b->needCopy, 0);
  EXPECT_EQ(readAll(made() / "b.jpg"), "photo b.jpg");
  EXPECT_NE(inodeOf(made() / "b.jpg"), inodeOf(folder_ / "b.jpg"));
  EXPECT_FALSE(fs::exists(made() / "b.jpg.part"));
}

TEST_F(BuildTest, APhotoThatCannotBeCopiedIsNamedAndLeftOut) {
  setLinker([](const std::string&, const std::string&) { return EXDEV; });
  auto h = hits({"a.jpg", "b.jpg", "c.jpg"});
  // The entry's name, the file's name and the path are set apart here. The left-out record carries
  // the entry's name, its message carries the file's name, and only the path leads nowhere.
  h[1].entry.Name = "B";  // as listed
  h[1].file.Path = (folder_ / "gone.jpg").string();
  auto b = Build(folder_.string(), "Smiths", h, true);
  ASSERT_TRUE(b) << b.error().message();
  EXPECT_EQ(b->copied, 2);
  EXPECT_EQ(readAll(made() / "a.jpg"), "photo a.jpg");
  // c.jpg comes after the failing photo in the list, so its copy shows that the loop went on.
  EXPECT_EQ(readAll(made() / "c.jpg"), "photo c.jpg");
  EXPECT_FALSE(fs::exists(made() / "b.jpg"));
  ASSERT_EQ(b->leftOut.size(), 1u);
  EXPECT_EQ(b->leftOut[0].Name, "B");
  EXPECT_EQ(b->leftOut[0].Size, h[1].file.Size);
  EXPECT_TRUE(b->leftOut[0].Why.starts_with("copying b.jpg: ")) << b->leftOut[0].Why;
  std::vector<std::string> inside;
  for (const auto& e : fs::directory_iterator(made())) inside.push_back(e.path().filename().string());
  // A directory is listed in no particular order, so the names are sorted before they are
  // compared.
  std::sort(inside.begin(), inside.end());
  EXPECT_EQ(inside, (std::vector<std::string>{".tessavine-selection", "a.jpg", "c.jpg"})) << "nothing half made";
}

// Photo names near a folder's limit of 255 bytes: 80 letters of three bytes each and ".jpeg".
TEST_F(BuildTest, APhotoWithALongNameIsCopied) {
  std::string name;
  for (int i = 0; i < 80; i++) name += "\xe5\x86\x99";  // 写
  name += ".jpeg";
  // 80 times 3 bytes and 5 for the ending make 245, which leaves 10 below the limit. A temporary
  // name formed by adding a longer suffix to the photo's name would not fit.
  ASSERT_EQ(name.size(), 245u);
  writeFile(folder_ / name, "the long one");
  setLinker([](const std::string&, const std::string&) { return EXDEV; });
  auto b = Build(folder_.string(), "Smiths", hits({"a.jpg", name.c_str()}), true);
  ASSERT_TRUE(b) << b.error().message();
  EXPECT_EQ(b->copied, 2);
  // The message is evaluated only when the check fails, and then the list has a first element to
  // show.
  EXPECT_TRUE(b->leftOut.empty()) << b->leftOut[0].Why;
  EXPECT_EQ(readAll(made() / name), "the long one");
}

// A copy killed midway leaves its temporary in the selection folder: the next copy clears it, and
// the photographer's files of like names stay.
TEST_F(BuildTest, TheNextCopyClearsWhatAKilledCopyLeft) {
  setLinker([](const std::string&, const std::string&) { return EXDEV; });
  // A build without hits makes just the folder and its marker, so the test can place its own files
  // there before the real build.
  ASSERT_TRUE(Build(folder_.string(), "Smiths", {}, false));
  const std::string killed = ".tessavine-00000000deadbeef.new";
  // The names to be kept come close to the leftover in different ways: ".tessavine-notes.new"
  // shares its beginning and its ending, and "b.jpg.3141592653.new" only its ending.
  const std::vector<std::string> theirs = {"a.jpg.part", ".tessavine-notes.new", "b.jpg.3141592653.new"};
  writeFile(made() / killed, "half a photo");
  for (const auto& n : theirs) writeFile(made() / n, "the photographer's");
  auto b = Build(folder_.string(), "Smiths", hits({"a.jpg"}), true);
  ASSERT_TRUE(b) << b.error().message();
  EXPECT_EQ(b->copied, 1);
  EXPECT_FALSE(fs::exists(made() / killed));
  for (const auto& n : theirs) EXPECT_EQ(readAll(made() / n), "the photographer's") << n;
}

TEST_F(BuildTest, NothingIsWrittenThroughLinksPlantedInTheFolder) {
  setLinker([](const std::string&, const std::string&) { return EXDEV; });
  ASSERT_TRUE(Build(folder_.string(), "Smiths", {}, false));
  const fs::path victim = fs::path(home_.path()) / "victim", other = fs::path(home_.path()) / "other";
  writeFile(victim, "not yours");
  writeFile(other, "not yours either");
  // A copy written through this link would overwrite the file outside the folder.
  fs::create_symlink(victim, made() / "a.jpg.part");
  fs::remove(made() / ".tessavine-selection");
  // The marker is now a second name of `other`. It is still a regular file, so Build takes the
  // folder as its own and writes the marker again; writing in place would change `other` too.
  fs::create_hard_link(other, made() / ".tessavine-selection");
  auto b = Build(folder_.string(), "Smiths", hits({"a.jpg"}), true);
  ASSERT_TRUE(b) << b.error().message();
  EXPECT_EQ(b->copied, 1);
  EXPECT_EQ(readAll(victim), "not yours");
  EXPECT_EQ(readAll(other), "not yours either");
  EXPECT_FALSE(fs::is_symlink(made() / "a.jpg"));
  EXPECT_EQ(readAll(made() / "a.jpg"), "photo a.jpg");
  EXPECT_EQ(readAll(made() / ".tessavine-selection"), kMarkerText);
}

TEST_F(BuildTest, CopyFileLeavesNoPartBehind) {
  ASSERT_TRUE(copyFile((folder_ / "a.jpg").string(), (folder_ / "copy.jpg").string()));
  EXPECT_EQ(readAll(folder_ / "copy.jpg"), "photo a.jpg");
  // The target's folder does not exist: the copy has to fail, and it must not create that folder
  // on the way.
  EXPECT_FALSE(copyFile((folder_ / "a.jpg").string(), (folder_ / "no" / "copy.jpg").string()));
  EXPECT_FALSE(fs::exists(folder_ / "no"));
}

}  // namespace
}  // namespace selection
