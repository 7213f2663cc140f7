/*
 * Builds damaged and well-formed photo files byte by byte, runs them through readCameraFacts or
 * metadataBlocks, and compares the turn, time, camera, settings and preview that come out. The
 * helpers nest: Entry values go into tiff, its result into exifSegment, that into jpeg, and
 * factsOf reads the finished bytes from memory. Fixture files and installed camera samples go
 * through factsOfFile instead. Capture times have no zone of their own, so the Metadata fixture
 * fixes the process zone before its tests run, and expected times are built in that same zone. A
 * last table checks deviceKind by itself.
 */
#include "photo/camera_facts.h"

#include <atomic>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "photo/camera_settings.h"
#include "photo/lightroom_marks.h"

namespace photo {
namespace {

using namespace std::literals;

// An absolute path outside the source tree, so the tests that use it skip themselves when it is
// absent.
const std::filesystem::path kSamples = "/usr/share/gocode/src/github.com/rwcarlsen/goexif/exif";
// TV_TEST_DIR must be defined when this is compiled. Tests that use these fixtures do not skip: a
// missing file fails in factsOfFile.
const std::filesystem::path kFixtures = std::filesystem::path(TV_TEST_DIR) / "testdata";

// Every test reads times in a zone of its own, far from the offsets written in the files, so
// that a time taken from a file's offset would show.
class Metadata : public ::testing::Test {
 protected:
  // Runs once, before the first test of the suite. The zone belongs to the whole process, so it
  // has to be set before ConcurrentReads starts its threads.
  static void SetUpTestSuite() {
    // Five hours behind UTC in winter and four in summer, changing on the second Sunday of March
    // and the first Sunday of November. January times are thus at -05:00 and July times at -04:00.
    setenv("TZ", "EST5EDT,M3.2.0,M11.1.0", 1);
    // Makes the C library take up the new TZ value.
    tzset();
  }
};

// An expected time in the suite's zone. A date that localTime refuses fails the test here, though
// the function still returns.
core::Time local(int y, int mo, int d, int h, int mi, int s) {
  core::Time t;
  EXPECT_TRUE(localTime(y, mo, d, h, mi, s, t));
  return t;
}

// A file that does not open is reported but not fatal: reading goes on with the failed stream,
// which yields empty facts.
cameraFacts factsOfFile(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  EXPECT_TRUE(f.good()) << p;
  return readCameraFacts(f);
}

cameraFacts factsOf(const std::string& bytes) {
  std::istringstream in(bytes);
  return readCameraFacts(in);
}

// HasTime is left out on purpose of this check, because a file without usable EXIF may still take
// its time from XMP. Callers check the time themselves.
void expectNoExifFacts(const cameraFacts& f) {
  EXPECT_EQ(f.Turn, 0);
  EXPECT_TRUE(f.Camera.empty()) << f.Camera;
  EXPECT_TRUE(f.Maker.empty());
  EXPECT_TRUE(f.Lens.empty());
  EXPECT_TRUE(f.Preview.empty());
  EXPECT_EQ(f.Focal, 0);
  EXPECT_EQ(f.ISO, 0);
  EXPECT_FALSE(f.Flash);
}

// ---- A small writer of TIFF directories, for EXIF data no camera would write. ----

struct Entry {
  uint16_t tag = 0;
  uint16_t type = 0;
  // Written as given, even when it does not match the size of value.
  uint32_t count = 0;
  std::string value;   // bytes of the value, little-endian
  // An index into the list given to tiff, not an offset. It wins over rawOff and value, and the
  // entry is then written as one LONG whatever type says.
  int sub = -1;        // when set, a pointer to that sub-directory
  // Wider than the 32-bit field it fills, so that -1 can mean unset while every 32-bit offset,
  // 0xFFFFFFFF included, can still be written.
  int64_t rawOff = -1;  // when set, the value/offset field as it stands
};

// Keeps the low 16 bits only; le32 relies on that and puts the low half first, so 8 becomes the
// bytes 08 00 00 00.
std::string le16(uint32_t v) { return {char(v & 0xFF), char((v >> 8) & 0xFF)}; }
std::string le32(uint32_t v) { return le16(v & 0xFFFF) + le16(v >> 16); }

// The closing NUL belongs to the value and is counted, as TIFF wants for text: "EOS R5" has a
// count of 7.
Entry ascii(uint16_t tag, std::string s) {
  s += '\0';
  return {tag, 2, static_cast<uint32_t>(s.size()), s};
}
Entry shortv(uint16_t tag, uint16_t v) { return {tag, 3, 1, le16(v)}; }
// Two LONGs make 8 bytes, too many for the entry itself, so tiff puts them in the directory's data
// area.
Entry rational(uint16_t tag, uint32_t n, uint32_t d) { return {tag, 5, 1, le32(n) + le32(d)}; }
Entry pointer(uint16_t tag, int sub) { return {tag, 4, 1, "", sub}; }
// Goes into the directory unchecked, so count and offset may contradict the data around them.
Entry rawEntry(uint16_t tag, uint16_t type, uint32_t count, uint32_t off) { return {tag, type, count, "", -1, off}; }

// Directory 0 is the main one; the others are the sub-directories that entries point to.
std::string tiff(const std::vector<std::vector<Entry>>& dirs) {
  // The first pass only works out where each directory starts. Pointers can then name a directory
  // further on, or one already written, which the loop test needs.
  std::vector<uint32_t> at(dirs.size());
  uint32_t pos = 8;
  for (size_t i = 0; i < dirs.size(); ++i) {
    at[i] = pos;
    uint32_t data = 0;
    // Values of up to 4 bytes sit inside their entry and take no room here. This test must agree
    // with the one in the second pass, or the offsets come out wrong.
    for (const auto& e : dirs[i]) data += e.value.size() > 4 ? static_cast<uint32_t>(e.value.size()) : 0;
    // Entry count, entries, next-directory pointer, then the values. For goodMain, with 6 and 7
    // bytes of text, the next directory starts at 8 + 2 + 48 + 4 + 13 = 75.
    pos += 2 + 12 * static_cast<uint32_t>(dirs[i].size()) + 4 + data;
  }
  std::string out = "II*\0"s + le32(at[0]);
  for (size_t i = 0; i < dirs.size(); ++i) {
    std::string data;
    // Where this directory's values begin, counted from the TIFF header: 8 + 2 + 48 + 4 = 62 for a
    // main directory of four entries.
    uint32_t dataAt = at[i] + 2 + 12 * static_cast<uint32_t>(dirs[i].size()) + 4;
    out += le16(static_cast<uint32_t>(dirs[i].size()));
    for (const auto& e : dirs[i]) {
      out += le16(e.tag);
      if (e.sub >= 0) {
        out += le16(4) + le32(1) + le32(at[e.sub]);
      } else if (e.rawOff >= 0) {
        out += le16(e.type) + le32(e.count) + le32(static_cast<uint32_t>(e.rawOff));
      } else if (e.value.size() > 4) {
        // The offset is taken before the value is appended, so it names the value's first byte. In
        // goodMain "Canon" lands at 62 and "EOS R5" at 68.
        out += le16(e.type) + le32(e.count) + le32(dataAt + static_cast<uint32_t>(data.size()));
        data += e.value;
      } else {
        // The field is 4 bytes wide whatever the value needs. Short values stand at its start and
        // zeros fill the rest, so the SHORT 6 becomes 06 00 00 00.
        out += le16(e.type) + le32(e.count) + e.value + std::string(4 - e.value.size(), '\0');
      }
    }
    // A next-directory pointer of 0 ends the chain. Tests that want a further directory overwrite
    // these 4 bytes afterwards.
    out += le32(0) + data;
  }
  return out;
}

std::string segment(uint8_t marker, const std::string& payload) {
  // A JPEG segment length counts its own two bytes but not the marker. It has 16 bits, so the
  // payload may be at most 65533 bytes.
  size_t n = payload.size() + 2;
  return "\xFF"s + char(marker) + char(n >> 8) + char(n & 0xFF) + payload;
}
std::string exifSegment(const std::string& t) { return segment(0xE1, "Exif\0\0"s + t); }
std::string xmpSegment(const std::string& packet) {
  return segment(0xE1, "http://ns.adobe.com/xap/1.0/\0"s + packet);
}
// The start-of-scan marker after the segments is where metadataBlocks stops; the few bytes behind
// it stand in for image data.
std::string jpeg(const std::string& segments) { return "\xFF\xD8"s + segments + "\xFF\xDA\x00\x02\x01\x02\xFF\xD9"s; }

// exifDir is the index at which the caller places the EXIF directory. Some tests compute the place
// of the next-directory pointer from the four entries here, so adding one would break them.
std::vector<Entry> goodMain(int exifDir) {
  return {ascii(0x010F, "Canon"), ascii(0x0110, "EOS R5"), shortv(0x0112, 6), pointer(0x8769, exifDir)};
}
// The 35 mm focal length is 0, so the plain focal length of 50/1 has to be used. Flash is 0x19,
// whose lowest bit says that the flash fired.
std::vector<Entry> goodExif() {
  return {ascii(0x9003, "2023:01:15 09:30:00"), ascii(0xA431, "0123"), ascii(0xA434, "RF24-105mm"),
          rational(0x829D, 4, 1), shortv(0x8827, 800), shortv(0x9209, 0x19), shortv(0xA405, 0),
          rational(0x920A, 50, 1)};
}

void expectGoodFacts(const cameraFacts& f) {
  EXPECT_EQ(f.Turn, 90);
  EXPECT_TRUE(f.HasTime);
  EXPECT_TRUE(f.TakenAt.same_instant(local(2023, 1, 15, 9, 30, 0)));
  // The maker is not part of the key, since cameraName falls back to it only when the model is
  // empty.
  EXPECT_EQ(f.Camera, "EOS R5 #0123");
  EXPECT_EQ(f.Maker, "Canon");
  EXPECT_EQ(f.Lens, "RF24-105mm");
  EXPECT_EQ(f.Aperture, 4);
  EXPECT_EQ(f.ISO, 800);
  EXPECT_TRUE(f.Flash);
  EXPECT_EQ(f.Focal, 50);
}

TEST_F(Metadata, WellFormedExif) { expectGoodFacts(factsOf(jpeg(exifSegment(tiff({goodMain(1), goodExif()}))))); }

// A damaged GPS or interoperability directory holds nothing that is read, so the turn, time
// and camera of the photo stay.
TEST_F(Metadata, UnreadableGpsOrInteropKeepsTheFacts) {
  // One LONG fits inside its entry, so readableDir accepts the main directory without looking at
  // where the offset leads. decodeExif itself follows only the EXIF pointer, so this one does not
  // make it refuse the data.
  auto main = goodMain(1);
  main.push_back(rawEntry(0x8825, 4, 1, 0xFFFFFF00));  // GPS directory far outside the data
  expectGoodFacts(factsOf(jpeg(exifSegment(tiff({main, goodExif()})))));

  auto exif = goodExif();
  exif.push_back(rawEntry(0xA005, 4, 1, 0x7FFFFFF0));  // interoperability directory likewise
  expectGoodFacts(factsOf(jpeg(exifSegment(tiff({goodMain(1), exif})))));

  // 0x40000000 rationals of 8 bytes are 2^33 bytes, a size that wraps to 0 in 32 bits. The
  // directory is number 2, reached only through the GPS pointer.
  auto gpsDir = std::vector<Entry>{rawEntry(0x0002, 5, 0x40000000, 8)};  // huge count inside GPS
  auto main2 = goodMain(1);
  main2.push_back(pointer(0x8825, 2));
  expectGoodFacts(factsOf(jpeg(exifSegment(tiff({main2, goodExif(), gpsDir})))));
}

TEST_F(Metadata, DamagedMainOrExifDirectoryGivesNoExifFacts) {
  // The Z is there to be ignored: the expected time is 05:06:07 on the local clock.
  const std::string xmp = R"(<x:xmpmeta><rdf:Description exif:DateTimeOriginal="2022-03-04T05:06:07Z"/></x:xmpmeta>)";
  // Each case fails at a different check of decodeExif. The type 99 lies beyond the table of known
  // types, for example, and the cut data leaves 20 bytes after the entry count where four entries
  // need 48. Several cases hold a readable maker or orientation, which must not come through on
  // its own.
  struct Case {
    const char* name;
    std::string data;
  } cases[] = {
      {"exif directory outside the data",
       tiff({{ascii(0x010F, "Canon"), shortv(0x0112, 6), rawEntry(0x8769, 4, 1, 0xFFFFFFF0)}})},
      {"main directory with a huge count",
       tiff({{ascii(0x0110, "EOS R5"), shortv(0x0112, 6), rawEntry(0x8827, 8, 0xFEFEFEFE, 0xE2)}})},
      {"exif entry of unknown type", tiff({goodMain(1), {ascii(0x9003, "2023:01:15 09:30:00"), rawEntry(0x9209, 99, 1, 0)}})},
      {"main directory outside the data", "II*\0"s + le32(0x10000000) + std::string(64, '\0')},
      {"no TIFF header", "JUNKJUNK"s + tiff({goodMain(1), goodExif()})},
      {"main directory cut short", tiff({goodMain(1), goodExif()}).substr(0, 30)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    cameraFacts f = factsOf(jpeg(exifSegment(c.data) + xmpSegment(xmp)));
    expectNoExifFacts(f);
    // The XMP capture time still applies.
    EXPECT_TRUE(f.HasTime);
    EXPECT_TRUE(f.TakenAt.same_instant(local(2022, 3, 4, 5, 6, 7)));
  }
}

// An unusable original time must let the loop in exifCaptureTime go on to the digitised one.
// parseExifTime takes exactly 19 characters, so the padded case passes only if exifText has
// removed the padding first.
TEST_F(Metadata, CaptureTimeChoices) {
  struct Case {
    const char* name;
    std::vector<Entry> exif;
    bool has;
    // Compared only when a time is expected; all of those fall on a full hour of 15 January 2023.
    int hour;
  } cases[] = {
      {"zero original, good digitised", {ascii(0x9003, "0000:00:00 00:00:00"), ascii(0x9004, "2023:01:15 11:00:00")}, true, 11},
      {"padding after the time", {ascii(0x9003, "2023:01:15 10:00:00 \0\0"s)}, true, 10},
      {"original before digitised", {ascii(0x9003, "2023:01:15 08:00:00"), ascii(0x9004, "2023:01:15 12:00:00")}, true, 8},
      {"year 1900 is no time", {ascii(0x9003, "1900:12:31 23:59:59")}, false, 0},
      {"dashes are not the EXIF form", {ascii(0x9003, "2023-01-15 10:00:00")}, false, 0},
      {"month 13", {ascii(0x9003, "2023:13:15 10:00:00")}, false, 0},
      {"30 February", {ascii(0x9003, "2023:02:30 10:00:00")}, false, 0},
      {"not text", {rawEntry(0x9003, 3, 1, 7)}, false, 0},
      {"not UTF-8", {ascii(0x9003, "2023:01:15 10:00:0\xFF")}, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    cameraFacts f = factsOf(jpeg(exifSegment(tiff({{ascii(0x0110, "X"), pointer(0x8769, 1)}, c.exif}))));
    EXPECT_EQ(f.HasTime, c.has);
    if (c.has) {
      EXPECT_TRUE(f.TakenAt.same_instant(local(2023, 1, 15, c.hour, 0, 0))) << core::format_rfc3339(f.TakenAt);
    }
    // A refused time costs only the time: the model from the main directory is still there.
    EXPECT_EQ(f.Camera, "X");
  }
}

TEST_F(Metadata, CameraKeysTurnsAndSettings) {
  struct Case {
    const char* name;
    std::vector<Entry> main, exif;
    std::string camera;
    int64_t turn;
    // A value of 0 means not known. A zero denominator gives 0 rather than a division, 28/10 gives
    // 2.8, and an f-number stored as a SHORT instead of a rational is not taken.
    double focal, aperture;
  } cases[] = {
      {"model and serial", {ascii(0x0110, "EOS R5"), ascii(0x010F, "Canon")}, {ascii(0xA431, "0123")}, "EOS R5 #0123", 0, 0, 0},
      {"make only", {ascii(0x010F, " Canon \0\0"s)}, {}, "Canon", 0, 0, 0},
      {"serial without a name", {}, {ascii(0xA431, "0123")}, "", 0, 0, 0},
      {"model that is not text", {rawEntry(0x0110, 7, 4, 0x41414141), ascii(0x010F, "Canon")}, {}, "Canon", 0, 0, 0},
      {"orientation 2", {shortv(0x0112, 2)}, {}, "", 0, 0, 0},
      {"orientation 3", {shortv(0x0112, 3)}, {}, "", 180, 0, 0},
      {"orientation 8", {shortv(0x0112, 8)}, {}, "", 270, 0, 0},
      {"orientation 9", {shortv(0x0112, 9)}, {}, "", 0, 0, 0},
      {"orientation as text", {ascii(0x0112, "6")}, {}, "", 0, 0, 0},
      {"35 mm focal first", {}, {shortv(0xA405, 28), rational(0x920A, 50, 1)}, "", 0, 28, 0},
      {"35 mm focal 0", {}, {shortv(0xA405, 0), rational(0x920A, 50, 1)}, "", 0, 50, 0},
      {"zero denominators", {}, {rational(0x920A, 50, 0), rational(0x829D, 28, 0)}, "", 0, 0, 0},
      {"f-number", {}, {rational(0x829D, 28, 10)}, "", 0, 0, 2.8},
      {"f-number as integer", {}, {shortv(0x829D, 4)}, "", 0, 0, 0},
  };
  // A copy, because the loop adds entries to both directories.
  for (auto c : cases) {
    SCOPED_TRACE(c.name);
    // Every case gets an EXIF directory, so a serial number or setting in c.exif can be found from
    // the main one.
    c.main.push_back(pointer(0x8769, 1));
    c.exif.push_back(shortv(0xA002, 1));  // keeps the EXIF directory non-empty
    cameraFacts f = factsOf(jpeg(exifSegment(tiff({c.main, c.exif}))));
    EXPECT_EQ(f.Camera, c.camera);
    EXPECT_EQ(f.Turn, c.turn);
    EXPECT_DOUBLE_EQ(f.Focal, c.focal);
    EXPECT_DOUBLE_EQ(f.Aperture, c.aperture);
  }
}

TEST_F(Metadata, MakerNotesAreNeverDecoded) {
  // A maker note that claims to be a camera maker's own directory, full of nonsense.
  std::string note = "Nikon\0\x02\x10\0\0MM\0*\0\0\0\x08\xFF\xFF"s + std::string(64, '\xEE');
  auto exif = goodExif();
  // Type 7 is plain bytes, so the count is the note's length and the EXIF directory stays
  // readable. decodeExif then renames the tag to 0xFEFE in its copy, which reads the same in
  // either byte order. Inside the note, the directory at offset 8 claims 0xFFFF entries.
  exif.push_back({0x927C, 7, static_cast<uint32_t>(note.size()), note});
  expectGoodFacts(factsOf(jpeg(exifSegment(tiff({goodMain(1), exif})))));
}

TEST_F(Metadata, LoopingDirectoriesEnd) {
  // The EXIF directory points back at the main one, and the main one at itself as its next.
  std::string t = tiff({goodMain(1), {pointer(0x8769, 0), ascii(0x9003, "2023:01:15 09:30:00")}});
  // 8 + 2 + 48 = 58 is the main directory's next pointer. It now holds 8, the main directory's own
  // offset. The replacement has the same length, so other offsets stay right.
  t.replace(8 + 2 + 12 * 4, 4, le32(8));
  cameraFacts f = factsOf(jpeg(exifSegment(t)));
  // No serial follows the model, because this EXIF directory has none.
  EXPECT_EQ(f.Camera, "EOS R5");
  EXPECT_TRUE(f.HasTime);
}

TEST_F(Metadata, PreviewImage) {
  std::string thumb = "\xFF\xD8\xFF\xDB thumbnail \xFF\xD9"s;
  std::string t = tiff({goodMain(1), goodExif()});
  // IFD1 after the rest: offset and length of the preview.
  uint32_t ifd1 = static_cast<uint32_t>(t.size());
  // Just behind the new directory: its count, two entries and next pointer take 30 bytes. The
  // offset counts from the TIFF header, as previewOf expects, since metadataBlocks has already cut
  // off the six bytes before it.
  uint32_t thumbAt = ifd1 + 2 + 2 * 12 + 4;
  std::string dir1 = le16(2) + le16(0x0201) + le16(4) + le32(1) + le32(thumbAt) + le16(0x0202) + le16(4) + le32(1) +
                     le32(static_cast<uint32_t>(thumb.size())) + le32(0);
  size_t nextOfMain = 8 + 2 + 12 * 4 + 0;
  // The main directory's next pointer sits after its entries; the data of its values follows.
  t.replace(nextOfMain, 4, le32(ifd1));
  cameraFacts f = factsOf(jpeg(exifSegment(t + dir1 + thumb)));
  EXPECT_EQ(f.Preview, thumb);
  EXPECT_EQ(f.Camera, "EOS R5 #0123");

  // A preview that claims more bytes than there are is no preview.
  std::string bad = le16(2) + le16(0x0201) + le16(4) + le32(1) + le32(thumbAt) + le16(0x0202) + le16(4) + le32(1) +
                    le32(0x7FFFFFFF) + le32(0);
  // The bad directory is as long as the good one, so thumbAt still fits and only the length is
  // wrong. previewOf refuses it because it exceeds the bytes left after the offset, and the other
  // facts are unaffected.
  cameraFacts g = factsOf(jpeg(exifSegment(t + bad + thumb)));
  EXPECT_TRUE(g.Preview.empty());
  EXPECT_EQ(g.Camera, "EOS R5 #0123");
}

TEST_F(Metadata, SegmentWalk) {
  const std::string xmp = R"(<x:xmpmeta xmlns:x="adobe:ns:meta/"><xmp:CreateDate>2021-06-01T10:20</xmp:CreateDate></x:xmpmeta>)";
  const std::string exif = tiff({goodMain(1), goodExif()});
  // XMP first, then EXIF: both are found; other segments and fill bytes are skipped.
  std::string file = "\xFF\xD8"s + segment(0xE0, "JFIF\0\1\1"s) + "\xFF\xFF"s + xmpSegment(xmp) +
                     segment(0xE1, "Other\0"s) + exifSegment(exif) + "\xFF\xDA\0\2"s;
  std::istringstream in(file);
  metadata m = metadataBlocks(in);
  EXPECT_EQ(m.Exif, exif);
  // The XMP packet keeps its signature, while the EXIF data above comes back without its own.
  EXPECT_EQ(m.Xmp, "http://ns.adobe.com/xap/1.0/\0"s + xmp);
  expectGoodFacts(factsOf(file));

  // A second EXIF segment does not replace the first.
  std::string two = jpeg(exifSegment(exif) + exifSegment(tiff({{ascii(0x0110, "Other")}})));
  EXPECT_EQ(factsOf(two).Camera, "EOS R5 #0123");

  // Segments after the start of the image data are not read.
  EXPECT_TRUE(factsOf(jpeg("") + exifSegment(exif)).Camera.empty());

  // Cut files: a length that runs past the end, a length cut in half, nothing after SOI.
  std::string cut = "\xFF\xD8\xFF\xE1\xFF\xF0" "Exif\0\0"s + exif;
  // The length 0xFFF0 asks for 65518 bytes of payload. The short read ends the walk before
  // anything is stored, although the EXIF data that is there is complete.
  expectNoExifFacts(factsOf(cut));
  expectNoExifFacts(factsOf("\xFF\xD8\xFF\xE1\x01"s));
  expectNoExifFacts(factsOf("\xFF\xD8"s));
  expectNoExifFacts(factsOf(""));
  // The XMP time of the last case: 16 characters are enough.
  cameraFacts x = factsOf(jpeg(xmpSegment(xmp)));
  EXPECT_TRUE(x.HasTime);
  EXPECT_TRUE(x.TakenAt.same_instant(local(2021, 6, 1, 10, 20, 0)));
}

TEST_F(Metadata, NonJpegFiles) {
  // A PNG gives no EXIF facts and no XMP time, but its marks are read.
  std::string png = "\x89PNG\r\n\x1a\n"s + std::string(100, '\0') +
                    "iTXtXML:com.adobe.xmp\0\0\0\0\0<x:xmpmeta xmlns:x=\"adobe:ns:meta/\" "
                    "xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" xmp:Rating=\"4\" "
                    "exif:DateTimeOriginal=\"2020-01-01T00:00:00\"/>"s;
  cameraFacts f = factsOf(png);
  expectNoExifFacts(f);
  // The packet does hold a capture time, but metadataBlocks returns before it looks for XMP in
  // anything that is not a JPEG.
  EXPECT_FALSE(f.HasTime);
  EXPECT_EQ(lightroomMarksIn(png).Rating, 4);
  // A bare TIFF stream is EXIF on its own.
  EXPECT_EQ(factsOf(tiff({goodMain(1), goodExif()})).Camera, "EOS R5 #0123");
  // The same stream behind the six-byte EXIF prefix, which has to be cut off so that the TIFF
  // header comes first.
  EXPECT_EQ(factsOf("Exif\0\0"s + tiff({goodMain(1), goodExif()})).Camera, "EOS R5 #0123");
}

TEST_F(Metadata, FixtureWithOffsetTimes) {
  // The file says 18:22:05.120 at +02:00; the time is read as 18:22:05 on this computer's clock.
  cameraFacts f = factsOfFile(kFixtures / "camera_offsets.jpg");
  EXPECT_TRUE(f.HasTime);
  // The offset shown is the suite zone's summer time, not the +02:00 in the file.
  EXPECT_EQ(core::format_rfc3339(f.TakenAt), "2023-07-14T18:22:05-04:00");
  EXPECT_EQ(f.Camera, "EOS R5 #0123");
  EXPECT_EQ(f.Maker, "Canon");
  EXPECT_EQ(f.Lens, "RF50mm F1.8 STM");
  EXPECT_EQ(f.Turn, 90);
  EXPECT_TRUE(f.sideways());
  EXPECT_DOUBLE_EQ(f.Focal, 50);
  EXPECT_DOUBLE_EQ(f.Aperture, 1.8);
  EXPECT_EQ(f.ISO, 400);
  EXPECT_TRUE(f.Flash);
  EXPECT_EQ(deviceKind(f.Maker), "");
}

TEST_F(Metadata, FixtureWithMarks) {
  cameraFacts f = factsOfFile(kFixtures / "marks.jpg");
  EXPECT_TRUE(f.HasTime);  // from the XMP packet: fraction and offset ignored
  EXPECT_EQ(core::format_rfc3339(f.TakenAt), "2023-07-14T18:22:05-04:00");
  // The maker comes from EXIF, so decoding worked here and only the time was absent. The XMP time
  // must be tried in that case too, not just when EXIF is unreadable.
  EXPECT_EQ(f.Maker, "DJI");
  EXPECT_EQ(deviceKind(f.Maker), "drone");
  // Opened afresh, because factsOfFile read from a stream of its own.
  std::ifstream in(kFixtures / "marks.jpg", std::ios::binary);
  lightroomMarks m = readLightroomMarks(in);
  // A rejected photo has its own flag and leaves the rating at 0, so Rating stays within 0 to 5.
  EXPECT_EQ(m.Rating, 0);
  EXPECT_TRUE(m.Rejected);
  EXPECT_EQ(m.Label, "Second pick");
  // An ampersand cannot stand bare in XML text, so this keyword also shows that it is decoded.
  EXPECT_EQ(m.Keywords, (std::vector<std::string>{"R&D", "beach"}));
}

TEST_F(Metadata, RealCameraSamples) {
  if (!std::filesystem::exists(kSamples / "samples")) GTEST_SKIP() << "goexif samples not installed";
  struct Case {
    const char* file;
    std::string camera, maker, lens;
    int y, mo, d, h, mi, s;
    int64_t turn;
    // 82.0 / 11 in the table is a rational that has no exact decimal form, hence the comparisons
    // with a small tolerance. The year 2216 passes because exifCaptureTime sets only a lower
    // limit.
    double focal, aperture;
    int64_t iso;
    bool flash;
  } cases[] = {
      {"2012-12-21-11-15-19-sep-IMG_0001.jpg", "Canon EOS REBEL T4i #082033000088", "Canon", "EF-S18-55mm f/3.5-5.6 IS II",
       2012, 12, 21, 11, 15, 19, 0, 24, 4.5, 1600, false},
      {"has-lens-info.jpg", "iPhone 4S", "Apple", "iPhone 4S back camera 4.28mm f/2.4", 2014, 9, 1, 15, 3, 47, 90, 35,
       2.4, 50, false},
      {"2006-08-03-16-29-38-sep-2006-08-03-16-29-38a.jpg", "Canon PowerShot SD600", "Canon", "", 2006, 8, 3, 16, 29, 38,
       90, 5.8, 2.8, 0, false},
      {"2004-01-11-22-45-15-sep-2004-01-11-22-45-15a.jpg", "U-CA 501", "Samsung Techwin", "", 2004, 1, 11, 22, 45, 15, 0,
       82.0 / 11, 3.2, 150, true},
      {"2007-05-12-08-19-07-sep-2007-05-12-08-19-07a.jpg", "EX-Z70", "CASIO COMPUTER CO.,LTD.", "", 2007, 5, 12, 8, 19, 7,
       0, 38, 3.1, 0, false},
      {"2011-10-28-18-25-43-sep-2011-10-28-18-25-43.jpg", "NIKON D80", "NIKON CORPORATION", "", 2011, 10, 28, 18, 25, 43,
       0, 120, 5.6, 1250, true},
      {"2216-11-15-11-46-51-sep-2216-11-15-11-46-51a.jpg", "KODAK EASYSHARE C813 ZOOM DIGITAL CAMERA",
       "EASTMAN KODAK COMPANY", "", 2216, 11, 15, 11, 46, 51, 0, 36, 4.8, 80, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    cameraFacts f = factsOfFile(kSamples / "samples" / c.file);
    EXPECT_EQ(f.Camera, c.camera);
    EXPECT_EQ(f.Maker, c.maker);
    EXPECT_EQ(f.Lens, c.lens);
    EXPECT_TRUE(f.HasTime);
    EXPECT_TRUE(f.TakenAt.same_instant(local(c.y, c.mo, c.d, c.h, c.mi, c.s))) << core::format_rfc3339(f.TakenAt);
    EXPECT_EQ(f.Turn, c.turn);
    EXPECT_NEAR(f.Focal, c.focal, 1e-9);
    EXPECT_NEAR(f.Aperture, c.aperture, 1e-9);
    EXPECT_EQ(f.ISO, c.iso);
    EXPECT_EQ(f.Flash, c.flash);
    // Stops the whole test when a preview is missing. The two bytes checked next are a JPEG's
    // start marker, which shows that the preview was cut out at the right offset.
    ASSERT_GE(f.Preview.size(), 2u);
    EXPECT_EQ(f.Preview.substr(0, 2), "\xFF\xD8");
  }
  EXPECT_EQ(deviceKind(factsOfFile(kSamples / "samples" / "has-lens-info.jpg").Maker), "phone");

  cameraFacts noDate = factsOfFile(kSamples / "samples" / "FailedHash-NoDate-sep-remembory.jpg");
  EXPECT_EQ(noDate.Camera, "MFC-7840W");
  EXPECT_FALSE(noDate.HasTime);

  // Indexed by orientation minus 1: orientation 5, a mirrored one, takes turns[4] and so 90, like
  // orientation 6.
  const int64_t turns[] = {0, 0, 180, 180, 90, 90, 270, 270};
  for (int i = 1; i <= 8; ++i) {
    cameraFacts f = factsOfFile(kSamples / "samples" / ("f" + std::to_string(i) + "-exif.jpg"));
    EXPECT_EQ(f.Turn, turns[i - 1]) << "orientation " << i;
  }
}

TEST_F(Metadata, DamagedSamplesGiveNoFacts) {
  if (!std::filesystem::exists(kSamples / "corrupt")) GTEST_SKIP() << "goexif samples not installed";
  for (const char* name : {"huge_tag_exif.jpg", "max_uint32_exif.jpg", "infinite_loop_exif.jpg"}) {
    SCOPED_TRACE(name);
    cameraFacts f = factsOfFile(kSamples / "corrupt" / name);
    expectNoExifFacts(f);
    // The time is checked too, since these files must give none from XMP either.
    EXPECT_FALSE(f.HasTime);
  }
}

// Scans read photos on several workers at once.
TEST_F(Metadata, ConcurrentReads) {
  std::string a = jpeg(exifSegment(tiff({goodMain(1), goodExif()})));
  std::ifstream f(kFixtures / "camera_offsets.jpg", std::ios::binary);
  // Read into memory once, so the workers share only strings that nobody changes, and each factsOf
  // call has a stream of its own.
  std::string b((std::istreambuf_iterator<char>(f)), {});
  std::vector<std::thread> workers;
  std::atomic<int> wrong{0};
  for (int w = 0; w < 4; ++w) {
    workers.emplace_back([&] {
      for (int i = 0; i < 200; ++i) {
        // Counted rather than reported from the thread. A round adds at most 1, even if both files
        // read wrongly.
        if (factsOf(a).Camera != "EOS R5 #0123" || factsOf(b).Lens != "RF50mm F1.8 STM") ++wrong;
      }
    });
  }
  // All workers must have ended before the count is final and before the strings they refer to go
  // away.
  for (auto& t : workers) t.join();
  EXPECT_EQ(wrong.load(), 0);
}

// Case and surrounding spaces do not matter. "LG Electronics" is a phone maker but "LGE" is not,
// so a name that merely begins with a known one does not match.
TEST(DeviceKind, Table) {
  struct Case {
    std::string_view maker, kind;
  } cases[] = {{" DJI ", "drone"}, {"dji", "drone"},          {"Apple", "phone"},      {"LG Electronics", "phone"},
               {"LGE", ""},        {"", ""},                   {"   ", ""},             {"Canon", ""},
               {"HUBSAN", "drone"}, {"Google", "phone"},       {"samsung techwin", "phone"}, {"Nothing", "phone"},
               {"Parrot", "drone"}, {"NIKON CORPORATION", ""}};
  for (const auto& c : cases) EXPECT_EQ(deviceKind(c.maker), c.kind) << c.maker;
}

}  // namespace
}  // namespace photo
