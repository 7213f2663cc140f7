/*
 * Most of these tests write a PDF into a temporary folder, read it back as raw bytes and compare
 * it with literal PDF text. The fixture supplies three small JPEGs as pages. checkTable starts
 * from the offset at the file's end and follows the cross-reference table to the listed objects,
 * so a miscounted byte ahead of an object shows up. Two tests make a write fail over an existing
 * PDF and expect its old bytes to remain.
 */
#include "printfile/pdf.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "printfile/testing.h"

namespace printfile {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

std::string readFile(const std::string& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// Checks the cross-reference table against the objects it points at; gives the entry count.
int checkTable(const std::string& pdf) {
  // The 10 skips "startxref" and its line end; stoul then reads the digits and stops at the next
  // line end.
  size_t start = std::stoul(pdf.substr(pdf.rfind("startxref\n") + 10));
  EXPECT_EQ(pdf.compare(start, 5, "xref\n"), 0);
  std::istringstream in(pdf.substr(start + 5));
  int first, count;
  in >> first >> count;
  in.ignore(1);
  for (int i = 0; i < count; ++i) {
    // A table entry is 20 bytes including its line end, so the 21st byte stays zero and ends the
    // string.
    char entry[21] = {};
    in.read(entry, 20);
    if (i == 0) {
      EXPECT_EQ(std::string(entry), "0000000000 65535 f \n");
      continue;
    }
    size_t at = std::stoul(std::string(entry, 10));
    EXPECT_EQ(pdf.compare(at, std::to_string(i).size() + 6, std::to_string(i) + " 0 obj"), 0) << i;
  }
  return count;
}

class WritePDFTest : public ::testing::Test {
 protected:
  TempDir dir;
  std::vector<std::string> jpegs;
  void SetUp() override {
    // The widths 97, 98 and 99 make each JPEG's dictionary text different, so the search for it
    // finds the right image.
    for (int i = 0; i < 3; ++i)
      jpegs.push_back(testing::writePhoto(dir / ("s" + std::to_string(i) + ".jpg"), 97 + i, 49,
                                          picture::fromNRGBA(40 * i, 80, 200, 255)));
  }
};

TEST_F(WritePDFTest, EmptyListGivesAnEmptyPageTree) {
  ASSERT_TRUE(WritePDF({}, dir / "e.pdf", 24.25, 12.25));
  std::string pdf = readFile(dir / "e.pdf");
  EXPECT_EQ(pdf.substr(0, 15), "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
  EXPECT_NE(pdf.find("<< /Type /Pages /Kids [] /Count 0 >>"), std::string::npos);
  // Entry 0 and two objects; each page adds three more, hence the 3 + 3 × 3 = 12 entries for three
  // pages.
  EXPECT_EQ(checkTable(pdf), 3);
  EXPECT_TRUE(pdf.ends_with("\n%%EOF\n"));
}

TEST_F(WritePDFTest, PagesEmbedTheJPEGsUnchanged) {
  ASSERT_TRUE(WritePDF(jpegs, dir / "a.pdf", 24.25, 12.25));
  std::string pdf = readFile(dir / "a.pdf");
  EXPECT_EQ(checkTable(pdf), 12);
  EXPECT_NE(pdf.find("/Kids [3 0 R 6 0 R 9 0 R] /Count 3"), std::string::npos);
  // PDF units are 1/72 inch: 24.25 × 72 = 1746 and 12.25 × 72 = 882.
  EXPECT_NE(pdf.find("/MediaBox [0 0 1746.00 882.00] /Resources << /XObject << /Im0 10 0 R >> >> /Contents 11 0 R"),
            std::string::npos);
  EXPECT_NE(pdf.find("q 1746.00 0 0 882.00 0 0 cm /Im0 Do Q"), std::string::npos);
  for (size_t i = 0; i < jpegs.size(); ++i) {
    std::string bytes = readFile(jpegs[i]);
    std::string dict = "/Width " + std::to_string(97 + i) + " /Height 49 /ColorSpace /DeviceRGB /BitsPerComponent 8 "
                       "/Filter /DCTDecode /Length " + std::to_string(bytes.size()) + " >>\nstream\n";
    size_t at = pdf.find(dict);
    ASSERT_NE(at, std::string::npos) << i;
    EXPECT_EQ(pdf.compare(at + dict.size(), bytes.size(), bytes), 0) << i;
  }
  EXPECT_EQ(fs::status(dir / "a.pdf").permissions() & fs::perms::others_read, fs::perms::others_read);
  if (std::system("command -v qpdf >/dev/null 2>&1") == 0) {
    EXPECT_EQ(std::system(("qpdf --check " + (dir / "a.pdf") + " >/dev/null").c_str()), 0);
  }
}

TEST_F(WritePDFTest, AnUnreadableFileKeepsTheOlderPDF) {
  ASSERT_TRUE(WritePDF(jpegs, dir / "album.pdf", 24.25, 12.25));
  std::string before = readFile(dir / "album.pdf");
  std::ofstream(dir / "bad.jpg") << "garbage";
  // The first file opens but holds no JPEG, the second cannot be opened at all, so the messages
  // start differently.
  struct Case {
    std::string path;
    std::string starts;
  } cases[] = {{dir / "bad.jpg", "reading " + (dir / "bad.jpg") + ": "}, {dir / "none.jpg", "open " + (dir / "none.jpg")}};
  for (const auto& c : cases) {
    // A good JPEG comes first, so the failure strikes after the list has begun well.
    auto st = WritePDF({jpegs[0], c.path}, dir / "album.pdf", 24.25, 12.25);
    ASSERT_FALSE(st);
    EXPECT_TRUE(st.error().message().starts_with(c.starts)) << st.error().message();
    EXPECT_EQ(readFile(dir / "album.pdf"), before);
  }
  int files = 0;
  for (const auto& e : fs::directory_iterator(dir.path)) files += e.path().extension() == ".new";
  EXPECT_EQ(files, 0);
}

TEST_F(WritePDFTest, AFullDiskLeavesTheOlderPDFWhole) {
  ASSERT_TRUE(WritePDF({jpegs[0]}, dir / "album.pdf", 24.25, 12.25));
  std::string before = readFile(dir / "album.pdf");
  // Big pages so that the file outgrows the limit of the child.
  std::vector<std::string> big;
  for (int i = 0; i < 3; ++i) big.push_back(testing::writePhoto(dir / ("b" + std::to_string(i) + ".jpg"), 800, 800,
                                                                 picture::fromNRGBA(10, 20, 30, 255)));
  // The size limit holds for a whole process, so a child takes it and the other tests stay
  // unaffected.
  pid_t child = fork();
  if (child == 0) {
    // Ignored, the signal no longer kills the child at the limit; the write fails with an error
    // instead.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{before.size() + 4000, before.size() + 4000};
    setrlimit(RLIMIT_FSIZE, &limit);
    // _exit skips the destructors and exit handlers copied from the parent; status 3 tells a
    // refused write from a crash.
    _exit(WritePDF(big, dir / "album.pdf", 24.25, 12.25) ? 0 : 3);
  }
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3) << status;
  EXPECT_EQ(readFile(dir / "album.pdf"), before);
}

TEST(References, JoinsWithSingleSpaces) {
  EXPECT_EQ(references({}), "");
  EXPECT_EQ(references({3, 6}), "3 0 R 6 0 R");
}

}  // namespace
}  // namespace printfile
