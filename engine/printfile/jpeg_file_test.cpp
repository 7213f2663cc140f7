/*
 * Tests the header bytes, the two ways of inserting them and the finished files on disk. The
 * header and insertion tests work on strings, with Collect standing as the writer. The SaveJPEG
 * tests each get a temporary folder that is removed afterwards, and they check the picture, the
 * error texts and what is left in the folder. WritesAPrintFileLabsRead also runs identify,
 * exiftool and djpeg, so these must be installed for it to pass.
 */
#include "printfile/jpeg_file.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "photo/decode.h"
#include "printfile/colour.h"

namespace {

namespace fs = std::filesystem;

struct Collect : jpeg444::Writer {
  std::string bytes;
  core::Status Write(std::string_view b) override {
    bytes += b;
    return {};
  }
};

std::string readFile(const std::string& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// Gives what the command prints to standard output, less trailing newlines and spaces. A command
// that cannot start gives an empty or unexpected text, so the comparison at the caller fails.
std::string run(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[256];
    while (fgets(buf, sizeof buf, p)) out += buf;
    pclose(p);
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

// Red holds the column and green the row (both wrap at 256), so a decoded pixel tells where on the
// canvas it came from.
picture::RGBA canvas(int w, int h) {
  picture::RGBA c(picture::rect(w, h));
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      uint8_t* p = c.at(x, y);
      p[0] = uint8_t(x), p[1] = uint8_t(y), p[2] = 90, p[3] = 255;
    }
  return c;
}

TEST(SpreadHeader, CarriesTheDensityAndTheProfile) {
  std::string h = printfile::spreadHeader(300, true);
  // The length is given because the text holds zero bytes, which would otherwise end it early. 01
  // 2c is 300.
  std::string app0("\xff\xe0\x00\x10JFIF\x00\x01\x02\x01\x01\x2c\x01\x2c\x00\x00", 18);
  // The APP0, the APP2 marker's two bytes and the 2540 that its length counts. Asserted first, so
  // that the substr and index calls below stay in range.
  ASSERT_GE(h.size(), 18u + 2540 + 2);
  EXPECT_EQ(h.substr(0, 18), app0);
  EXPECT_EQ(h.substr(18, 4), std::string("\xff\xe2\x09\xec", 4));  // length 2540
  EXPECT_EQ(h.substr(22, 12), std::string("ICC_PROFILE\0", 12));
  EXPECT_EQ(h[34], 1);
  EXPECT_EQ(h[35], 1);
  EXPECT_EQ(h.substr(36), printfile::standardProfile());
  // Kept colours: the APP0 alone.
  EXPECT_EQ(printfile::spreadHeader(300, false), app0);
  struct Case {
    int dpi;
    int density;
  };
  // Values out of range are clamped: 0 and -5 become 1, and 70000 becomes 65535, the most that two
  // bytes hold.
  for (Case c : {Case{0, 1}, Case{-5, 1}, Case{70000, 65535}, Case{72, 72}}) {
    std::string d = printfile::spreadHeader(c.dpi, false);
    EXPECT_EQ((uint8_t(d[12]) << 8) | uint8_t(d[13]), c.density) << c.dpi;
    EXPECT_EQ((uint8_t(d[14]) << 8) | uint8_t(d[15]), c.density) << c.dpi;
  }
}

TEST(SpreadHeader, CutsLargeProfilesIntoNumberedChunks) {
  // The largest profile that fits one chunk: 65519 and the 16 bytes of length, label and numbering
  // make 65535, hence ff ff.
  std::string one = printfile::headerWith(300, std::string(65519, 'p'));
  EXPECT_EQ(one.size(), 18u + 65535 + 2);
  EXPECT_EQ(one.substr(20, 2), std::string("\xff\xff", 2));
  // One byte more opens a second chunk with a single profile byte, whose length is 1 + 16 = 17.
  std::string two = printfile::headerWith(300, std::string(65520, 'p'));
  ASSERT_EQ(two.size(), 18u + (65519 + 18) + (1 + 18));
  EXPECT_EQ(two[34], 1);
  EXPECT_EQ(two[35], 2);
  // Where the second chunk starts. Its number and the chunk total lie 16 and 17 bytes in, after
  // marker, length and label.
  size_t second = 18 + 65519 + 18;
  EXPECT_EQ(two.substr(second, 4), std::string("\xff\xe2\x00\x11", 4));  // length 17
  EXPECT_EQ(two[second + 16], 2);
  EXPECT_EQ(two[second + 17], 2);
}

TEST(WithResolution, PutsTheHeaderAfterTheFirstTwoBytes) {
  // However the encoder hands its bytes over, one at a time or all at once.
  for (size_t piece : {size_t(1), size_t(3), size_t(100)}) {
    Collect file;
    printfile::withResolution w(file, "HEADER");
    std::string out = "\xff\xd8rest of the file";
    // substr stops at the end of the text, so the last piece may be shorter than the others.
    for (size_t i = 0; i < out.size(); i += piece) ASSERT_TRUE(w.Write(std::string_view(out).substr(i, piece)));
    EXPECT_EQ(file.bytes, "\xff\xd8HEADERrest of the file") << piece;
  }
}

TEST(WithHeader, ReplacesAWholeAPP0AndKeepsAnyOtherFirstSegment) {
  struct Case {
    std::string in;
    std::string out;
  };
  // Length 4 covers itself and two bytes of content, so with the marker six bytes must go.
  std::string app0("\xff\xe0\x00\x04\xAA\xBB", 6);
  std::vector<Case> cases = {
      {"\xff\xd8" + app0 + "DATA", "\xff\xd8HDRDATA"},
      {"\xff\xd8\xff\xdb\x00\x04\x01\x02" "DATA", "\xff\xd8HDR\xff\xdb\x00\x04\x01\x02" "DATA"},
      // An APP0 whose length runs past the bytes is not whole: kept.
      {std::string("\xff\xd8\xff\xe0\x00\x40\x01", 7), std::string("\xff\xd8HDR\xff\xe0\x00\x40\x01", 10)},
  };
  for (const Case& c : cases) {
    Collect file;
    ASSERT_TRUE(printfile::withHeader(file, c.in, "HDR"));
    EXPECT_EQ(file.bytes, c.out);
  }
  // A start marker with too little after it, no marker at all, and nothing. Each must fail with
  // the sink still empty.
  for (std::string bad : {std::string("\xff\xd8\x00", 3), std::string("PNG and more"), std::string()}) {
    Collect file;
    auto s = printfile::withHeader(file, bad, "HDR");
    ASSERT_FALSE(s);
    EXPECT_EQ(s.error().message(), "libvips didn't make a JPEG");
    EXPECT_TRUE(file.bytes.empty());
  }
}

class SaveJPEG : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "spreads-XXXXXX").string();
    // mkdtemp fills in the X's in place, so it needs the string's own writable buffer.
    dir_ = mkdtemp(tmpl.data());
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string dir_;
};

TEST_F(SaveJPEG, WritesAPrintFileLabsRead) {
  std::string path = dir_ + "/spread-01.jpg";
  picture::RGBA c = canvas(200, 100);
  // Only the right half, columns 100 to 199, so the file must be 100 wide and its first pixel's
  // red near 100. The tolerance of 3 allows for JPEG loss.
  ASSERT_TRUE(printfile::saveJPEG(c, {100, 0, 200, 100}, path, 95, 300, true));
  std::string bytes = readFile(path);
  EXPECT_EQ(bytes.substr(0, 2), "\xff\xd8");
  EXPECT_EQ(bytes.substr(2, 18), printfile::spreadHeader(300, true).substr(0, 18));
  auto back = photo::DecodeBytes(bytes);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->width, 100);
  EXPECT_NEAR(back->pix.data()[0], 100, 3) << "the right half starts at column 100";
  EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | ((fs::perms::group_read | fs::perms::others_read) &
                                                                 ~fs::perms(::umask(::umask(0)) & 0777)));
  // The reference tools read it as written.
  EXPECT_EQ(run("identify -format '%[jpeg:sampling-factor]' " + path), "1x1,1x1,1x1");
  EXPECT_EQ(run("exiftool -s3 -ProfileDescription " + path), "sRGB (Tessavine)");
  // The echo runs only when djpeg exits with success.
  EXPECT_EQ(run("djpeg " + path + " > /dev/null && echo ok"), "ok");
  for (auto& e : fs::directory_iterator(dir_)) EXPECT_EQ(e.path().filename(), "spread-01.jpg") << "no temporary left";
}

TEST_F(SaveJPEG, AFailedWriteLeavesTheOlderFileWholeAndNoTemporary) {
  std::string path = dir_ + "/spread-07.jpg";
  picture::RGBA small = canvas(64, 64);
  ASSERT_TRUE(printfile::saveJPEG(small, small.bounds, path, 90, 300, true));
  std::string before = readFile(path);
  // With files held to 16 KiB for a moment, a large spread cannot be written. The limit is set
  // in this process rather than a forked child: the picture library's worker threads do not
  // survive a fork.
  picture::RGBA big = canvas(1500, 1500);
  // Scatters the blue values so that the picture compresses badly and its file outgrows the limit.
  for (int y = 0; y < 1500; y++)
    for (int x = 0; x < 1500; x++) big.at(x, y)[2] = uint8_t((x * 31 + y * 17) % 256);
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  // Going over the limit raises SIGXFSZ, which ends the process by default. Ignored, it lets the
  // write fail with an error instead.
  auto oldSignal = signal(SIGXFSZ, SIG_IGN);
  // Only the soft limit is lowered. The hard one stays, so the old limit can be set again without
  // privileges.
  rlimit limit{16 * 1024, old.rlim_max};
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
  auto s = printfile::saveJPEG(big, big.bounds, path, 95, 300, true);
  // Put back before the checks, so that a failing one cannot leave the limit in force for later
  // tests.
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, oldSignal);
  EXPECT_FALSE(s) << "the write must report its failure";
  EXPECT_EQ(readFile(path), before);
  // Exactly one file must remain: none would mean the older file was lost, two that a temporary
  // stayed.
  int files = 0;
  for (auto& e : fs::directory_iterator(dir_)) {
    files++;
    EXPECT_EQ(e.path().filename(), "spread-07.jpg");
  }
  EXPECT_EQ(files, 1);
}

TEST_F(SaveJPEG, AFolderThatIsNotThereIsNamedInTheError) {
  picture::RGBA c = canvas(16, 16);
  std::string path = dir_ + "/file-in-the-way";
  // An ordinary file stands where the folder should be, so opening a path below it must fail.
  std::ofstream(path) << "x";
  auto s = printfile::saveJPEG(c, c.bounds, path + "/spread-01.jpg", 90, 300, false);
  ASSERT_FALSE(s);
  // rfind from position 0 matches only at the start. The system's reason after the prefix is left
  // open.
  EXPECT_EQ(s.error().message().rfind("creating " + path + "/spread-01.jpg: ", 0), 0u) << s.error().message();
}

TEST_F(SaveJPEG, AMissingFolderIsAFailureAndNoFolderIsMade) {
  // The export makes its own folder; a caller that names one that is not there is told so,
  // rather than finding print files in folders nobody asked for.
  struct Case {
    std::string folder;  // under the test's folder
    std::string reason;
  };
  const Case cases[] = {
      {"missing", "no such file or directory"},
      {"missing/deeper", "no such file or directory"},
  };
  picture::RGBA c = canvas(16, 16);
  for (const auto& k : cases) {
    std::string path = dir_ + "/" + k.folder + "/spread-01.jpg";
    auto s = printfile::saveJPEG(c, c.bounds, path, 90, 300, false);
    ASSERT_FALSE(s) << k.folder;
    EXPECT_EQ(s.error().message(), "creating " + path + ": open " + path + ": " + k.reason);
    // Looking for the top folder covers the deeper case too, since missing/deeper cannot exist
    // without it.
    EXPECT_FALSE(fs::exists(dir_ + "/missing")) << k.folder;
  }
}

}  // namespace
