/*
 * Tests the self-test from inside and from outside. Two tests call checkSelf directly with
 * fakedAI's checks, once with all of them passing and once per case with something broken, and
 * compare the progress text exactly. They run under PrivateTmp, so that selfTestFolders sees only
 * what they leave behind themselves. The last test starts the built program through a shell and
 * looks at its standard output and exit status.
 */
#include "desktop/selftest.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <sstream>

#include "desktop/program_testing.h"

namespace {

namespace fs = std::filesystem;

// The photo AI as a build that carries it would answer, over the real image library, scan and
// print files: the photos are read without the closer look and then count as looked at.
desktop::selfChecks fakedAI() {
  // Starting from the real checks keeps the real image library answer; the fakes below replace the
  // rest.
  desktop::selfChecks c = desktop::selfChecks::real();
  c.photoAIMissing = [] { return int64_t{0}; };
  c.beautyMissing = [] { return int64_t{0}; };
  c.photoAIWorks = [] { return core::Status{}; };
  c.scan = [](const std::string& folder, const photo::ScanOptions& o) -> core::Result<std::vector<photo::Photo>> {
    EXPECT_TRUE(o.DecodeWhenNoPreview);
    EXPECT_TRUE(o.LookCloser);
    EXPECT_GE(o.Workers, 2);
    // The options arrive const, so the closer look is switched off in a copy, after the
    // expectations have seen what checkSelf asked for.
    photo::ScanOptions plain = o;
    plain.LookCloser = false;
    auto read = photo::Scan(folder, plain);
    if (read) {
      // checkSelf refuses a photo that isn't marked as looked at, and the plain scan was told not
      // to look.
      for (auto& p : *read) p.Looked = true;
    }
    return read;
  };
  c.scoreBeauty = [](const std::vector<photo::Photo>& photos) {
    std::vector<photo::Photo> out = photos;
    for (auto& p : out) p.Beauty = 0.7f;
    return std::pair{out, std::optional<core::Error>{}};
  };
  return c;
}

// Counts by the prefix of checkSelf's mkdtemp template. The two must stay the same, or this gives
// 0 whatever is left behind.
int selfTestFolders(const fs::path& tmp) {
  int n = 0;
  for (const auto& e : fs::directory_iterator(tmp)) n += e.path().filename().string().starts_with("tessavine-self-test-");
  return n;
}

// Points TMPDIR, which temp_directory_path reads, at a folder of its own. `dir` is a member, so it
// is made before the constructor changes TMPDIR and removed after the destructor has put the old
// value back. An empty old value is restored as unset.
struct PrivateTmp {
  desktoptest::Home dir;
  std::string old;
  PrivateTmp() {
    if (const char* t = std::getenv("TMPDIR")) old = t;
    ::setenv("TMPDIR", dir.path.c_str(), 1);
  }
  ~PrivateTmp() {
    if (old.empty()) {
      ::unsetenv("TMPDIR");
    } else {
      ::setenv("TMPDIR", old.c_str(), 1);
    }
  }
};

// The shoot folder holds three photos, which become three spreads and so three print files.
TEST(SelfTest, WithTheAIInsideEveryStepPassesAndNothingIsLeft) {
  PrivateTmp tmp;
  std::ostringstream out;
  auto checked = desktop::checkSelf(TV_PHOTO_TESTDATA "/shoot", out, fakedAI());
  ASSERT_TRUE(checked) << checked.error().message() << "\n" << out.str();
  EXPECT_EQ(out.str(),
            "image library: loaded\n"
            "photo AI: inside the app, running\n"
            "photo AI: judged every photo\n"
            "photos read: 3\n"
            "export: 3 print files and a PDF\n");
  EXPECT_EQ(selfTestFolders(tmp.dir.path), 0);
}

TEST(SelfTest, TheFirstFailingStepEndsTheTest) {
  PrivateTmp tmp;
  // Made after PrivateTmp, so it lies inside the private folder; its name starts with "program-"
  // and isn't counted at the end.
  desktoptest::Home empty;
  struct Case {
    std::string name;
    std::function<void(desktop::selfChecks&)> change;
    std::string folder;
    std::string error;
    std::string printed;
  };
  const std::string shoot = TV_PHOTO_TESTDATA "/shoot";
  const Case cases[] = {
      {"no image library", [](auto& c) { c.imageLibraryWhy = [] { return std::string("gone"); }; }, shoot,
       "the image library won't load: gone", ""},
      {"the photo AI downloads", [](auto& c) { c.photoAIMissing = [] { return int64_t{524288}; }; }, shoot,
       "the photo AI isn't all inside the app: 524288 bytes would be downloaded", "image library: loaded\n"},
      {"no beauty model", [](auto& c) { c.beautyMissing = [] { return int64_t{7}; }; }, shoot,
       "the choosing AI isn't inside the app: 7 bytes would be downloaded", "image library: loaded\n"},
      {"the photo AI won't load",
       [](auto& c) { c.photoAIWorks = [] { return core::Status(core::fail("no session")); }; }, shoot,
       "the photo AI won't run: no session", "image library: loaded\n"},
      {"a folder without photos", [](auto&) {}, empty.path, "reading photos: ",
       "image library: loaded\nphoto AI: inside the app, running\n"},
      {"a photo left unjudged",
       [](auto& c) {
         c.scoreBeauty = [](const std::vector<photo::Photo>& photos) {
           std::vector<photo::Photo> out = photos;
           // Only chelsea.jpg gets 0. Every photo is still marked as looked at, so it is the score
           // alone that fails, and the error gives the file name without its folder.
           for (auto& p : out) p.Beauty = p.Path.ends_with("chelsea.jpg") ? 0.0f : 0.5f;
           return std::pair{out, std::optional<core::Error>{}};
         };
       },
       shoot, "the photo AI loaded but could not judge chelsea.jpg",
       "image library: loaded\nphoto AI: inside the app, running\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Fresh checks for each case, so one case's change never reaches the next.
    desktop::selfChecks checks = fakedAI();
    c.change(checks);
    std::ostringstream out;
    auto checked = desktop::checkSelf(c.folder, out, checks);
    ASSERT_FALSE(checked);
    // Only the start is compared, because the scan's own words after "reading photos: " are left
    // open.
    EXPECT_TRUE(checked.error().message().starts_with(c.error)) << checked.error().message();
    EXPECT_EQ(out.str(), c.printed);
  }
  // Every case fails before checkSelf reaches mkdtemp, so this holds that no folder is made early.
  EXPECT_EQ(selfTestFolders(tmp.dir.path), 0);
}

TEST(SelfTest, TheProgramSaysWhyAndEndsWithOne) {
  desktoptest::Home home;
  // `env -i` passes on only the variables named here, so the program gets no display. Standard
  // error is dropped, leaving the result line alone to compare.
  std::string command = "env -i HOME=" + home.path + " XDG_DATA_HOME=" + home.path + "/data XDG_CACHE_HOME=" +
                        home.path + "/cache TESSAVINE_NO_VIPS=1 TESSAVINE_SELF_TEST=" TV_PHOTO_TESTDATA "/shoot " +
                        TV_PROGRAM + " 2>/dev/null";
  FILE* p = ::popen(command.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string out;
  char buf[512];
  while (size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
  // A program killed by a signal can't pass for a failed test: either the shell didn't exit
  // normally, or it reports 128 plus the signal, such as 139 for signal 11.
  int status = ::pclose(p);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  // The image library is the first check, so no progress line comes before the failure.
  EXPECT_EQ(out, "SELF TEST FAILED: the image library won't load: switched off (TESSAVINE_NO_VIPS)\n");
  // The test ran before the data folder was made.
  EXPECT_FALSE(fs::exists(home.path + "/data"));
}

}  // namespace
