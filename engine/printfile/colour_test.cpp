/*
 * Checks the profile code against known numbers, hand-built curve tags and JPEG bytes, sample
 * profiles from the test data directory, and lcms2 as a second opinion. tag, fixed and jpegWith
 * assemble the inputs byte by byte, so a test can give wrong counts, lengths or types on purpose.
 * Profiles are mostly parsed from memory; only the ProfileOf test writes a real file, because the
 * cache works by path.
 */
#include "printfile/colour.h"

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <lcms2.h>

namespace {

using printfile::Curve;

// Returns an empty string when the file is missing, which is why the table test below asserts that
// the bytes are not empty.
std::string profileFile(const std::string& name) {
  std::ifstream f(std::string(TV_TEST_DIR) + "/testdata/profiles/" + name, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// A reader of the test's own, since the one in colour.cpp is in an unnamed namespace and cannot be
// reached from here.
uint32_t be32(const std::string& b, size_t at) {
  return uint32_t(uint8_t(b[at])) << 24 | uint32_t(uint8_t(b[at + 1])) << 16 | uint32_t(uint8_t(b[at + 2])) << 8 |
         uint8_t(b[at + 3]);
}
uint16_t be16(const std::string& b, size_t at) { return uint16_t(uint8_t(b[at]) << 8 | uint8_t(b[at + 1])); }

// Pins the whole layout to fixed offsets, so adding, resizing or reordering an element in
// buildProfile has to be matched here.
TEST(StandardProfile, HasItsLayoutAndValues) {
  const std::string& p = printfile::standardProfile();
  ASSERT_EQ(p.size(), 2524u);
  EXPECT_EQ(be32(p, 0), 2524u);
  EXPECT_EQ(be32(p, 8), 0x02100000u);
  EXPECT_EQ(p.substr(12, 12), "mntrRGB XYZ ");
  EXPECT_EQ(be16(p, 24), 2026);
  EXPECT_EQ(be16(p, 26), 10);
  EXPECT_EQ(be16(p, 28), 6);
  EXPECT_EQ(p.substr(36, 4), "acsp");
  EXPECT_EQ(be32(p, 68), 0x0000F6D6u);
  EXPECT_EQ(be32(p, 128), 9u);
  struct Tag {
    const char* sig;
    uint32_t offset, size;
  };
  // Each offset is the previous end rounded up to four: 240 + 107 is 347, so the next starts at
  // 348, and 348 + 33 is 381, so the next starts at 384. The three curve tags share one place.
  Tag want[] = {{"desc", 240, 107}, {"cprt", 348, 33}, {"wtpt", 384, 20}, {"rXYZ", 404, 20}, {"gXYZ", 424, 20},
                {"bXYZ", 444, 20},  {"rTRC", 464, 2060}, {"gTRC", 464, 2060}, {"bTRC", 464, 2060}};
  for (size_t i = 0; i < 9; i++) {
    EXPECT_EQ(p.substr(132 + 12 * i, 4), want[i].sig);
    EXPECT_EQ(be32(p, 136 + 12 * i), want[i].offset) << want[i].sig;
    EXPECT_EQ(be32(p, 140 + 12 * i), want[i].size) << want[i].sig;
  }
  EXPECT_EQ(p.substr(240 + 12, 17), std::string("sRGB (Tessavine)\0", 17));
  EXPECT_EQ(p.substr(348 + 8, 25), std::string("No copyright, use freely\0", 25));
  uint32_t xyz[3][3] = {{0x6FA3, 0x38F6, 0x0391}, {0x6294, 0xB785, 0x18DC}, {0x24A1, 0x0F85, 0xB6D4}};
  // The three colour tags follow one another every 20 bytes, and their numbers start 8 bytes in.
  for (int c = 0; c < 3; c++)
    for (int r = 0; r < 3; r++) EXPECT_EQ(be32(p, 404 + 20 * size_t(c) + 8 + 4 * size_t(r)), xyz[c][r]);
  EXPECT_EQ(be32(p, 464 + 8), 1024u);
  // These lie on the straight part of the curve: sample 1 is 65535 / 1023 / 12.92, about 4.96,
  // stored as 5.
  uint16_t first[] = {0, 5, 10, 15, 20};
  for (int i = 0; i < 5; i++) EXPECT_EQ(be16(p, 476 + 2 * size_t(i)), first[i]);
  EXPECT_EQ(be16(p, 476 + 2 * 511), 13998);
  EXPECT_EQ(be16(p, 476 + 2 * 1023), 65535);
  // The program's own profile is sRGB: a photo carrying it needs no conversion.
  EXPECT_FALSE(printfile::parseProfile(p));
  // The same address shows that the profile is built once and then shared.
  EXPECT_EQ(&printfile::standardProfile(), &p);
}

TEST(EncodeTable, HoldsTheRoundedSRGBEncoding) {
  const auto& t = printfile::encodeTable();
  // Entry 1 is 255 * 12.92 / 4095, about 0.8, and rounds to 1; entry 3 is about 2.4 and rounds to
  // 2, the same as entry 2.
  uint8_t first[] = {0, 1, 2, 2, 3, 4, 5, 6};
  for (int i = 0; i < 8; i++) EXPECT_EQ(t[i], first[i]) << i;
  EXPECT_EQ(t[2048], 188);
  EXPECT_EQ(t[4095], 255);
}

TEST(ParseProfile, KnowsWhichProfilesNeedConverting) {
  struct Case {
    const char* file;
    bool converts;
  };
  // False covers two outcomes that parseProfile does not tell apart: an sRGB profile that needs no
  // conversion, and a profile of a kind it cannot use.
  for (Case c : {Case{"sRGB.icm", false}, Case{"colord-sRGB.icc", false}, Case{"free-sRGB.icc", false},
                 Case{"AdobeRGB1998.icc", true}, Case{"DisplayP3.icm", true}, Case{"ProPhoto.icm", true},
                 Case{"ClayRGB1998.icm", true}, Case{"SwappedRedAndGreen.icc", true},
                 // Grey, Lab and named colours are no RGB matrix profiles: used as they are.
                 Case{"free-Gray.icc", false}, Case{"lab2lab.icm", false}, Case{"x11-colors.icc", false}}) {
    std::string bytes = profileFile(c.file);
    ASSERT_FALSE(bytes.empty()) << c.file;
    EXPECT_EQ(printfile::parseProfile(bytes).has_value(), c.converts) << c.file;
  }
  // CMYK and XYZ colour spaces, or a Lab connection space, count as absent; so do cut profiles.
  for (auto [at, kind] : {std::pair{16, "CMYK"}, std::pair{16, "XYZ "}, std::pair{20, "Lab "}}) {
    // Only four header bytes change, so the refusal must come from the header test and not from
    // the tags.
    std::string other = profileFile("AdobeRGB1998.icc");
    other.replace(size_t(at), 4, kind);
    EXPECT_FALSE(printfile::parseProfile(other)) << kind;
  }
  std::string adobe = profileFile("AdobeRGB1998.icc");
  // The first two cuts are shorter than the header and tag count. 200 bytes leave room for five
  // whole table entries, fewer than the six tags needed.
  for (size_t cut : {size_t(0), size_t(131), size_t(200)}) {
    EXPECT_FALSE(printfile::parseProfile(adobe.substr(0, cut))) << cut;
  }
}

// With the red and green tags exchanged, full red must come out as full green. That fails if the
// matrix is built with rows and columns mixed up. The small margins allow for rounding and the
// profile's own numbers.
TEST(ParseProfile, SwappedChannelsMoveRedIntoGreen) {
  auto swapped = printfile::parseProfile(profileFile("SwappedRedAndGreen.icc"));
  ASSERT_TRUE(swapped);
  uint8_t px[4] = {255, 0, 0, 77};
  swapped->toStandard(px, 4);
  EXPECT_LE(px[0], 2);
  EXPECT_GE(px[1], 253);
  EXPECT_EQ(px[3], 77) << "alpha is left alone";
}

// Builds a curve tag: the type, four zero bytes, then big-endian words. The first 32-bit word
// lands at byte 8, where readCurve looks for the count or the function kind.
std::string tag(std::string_view type, std::initializer_list<uint32_t> words32, std::initializer_list<uint16_t> words16 = {}) {
  std::string t(type);
  t.append(4, '\0');
  for (uint32_t w : words32) {
    t.push_back(char(w >> 24)), t.push_back(char(w >> 16)), t.push_back(char(w >> 8)), t.push_back(char(w));
  }
  for (uint16_t w : words16) t.push_back(char(w >> 8)), t.push_back(char(w));
  return t;
}

// The inverse of s15Fixed16: -0.5 becomes 0xFFFF8000.
uint32_t fixed(double v) { return uint32_t(int32_t(std::lround(v * 65536))); }

TEST(ReadCurve, UnderstandsTheCurveKinds) {
  // Eleven bytes, one short of the smallest tag accepted.
  EXPECT_FALSE(printfile::readCurve("curv1234567"));
  auto identity = printfile::readCurve(tag("curv", {0}));
  ASSERT_TRUE(identity);
  EXPECT_FLOAT_EQ((*identity)[51], 51 / 255.0f);
  // Gamma 2.2 in unsigned 8.8 (0x0233): the count 1, then the 16-bit value.
  auto gamma = printfile::readCurve(tag("curv", {1}, {0x0233}));
  ASSERT_TRUE(gamma);
  EXPECT_NEAR((*gamma)[128], std::pow(128 / 255.0, 0x233 / 256.0), 1e-6);
  // The count promises a gamma value, but the tag ends at byte 12.
  EXPECT_FALSE(printfile::readCurve(tag("curv", {1})));
  // A table of three entries, read by linear interpolation.
  auto table = printfile::readCurve(tag("curv", {3}, {0, 65535, 0}));
  ASSERT_TRUE(table);
  EXPECT_NEAR((*table)[255], 0, 1e-6);
  // Sample 64 sits at 64 / 255 * 2, about 0.502, between entries 0 and 1, which run from 0 to 1;
  // the result is therefore that position itself.
  EXPECT_NEAR((*table)[64], 64 / 255.0 * 2, 1e-6);
  EXPECT_FALSE(printfile::readCurve(tag("curv", {3}, {0, 65535})));
  // Twice this count plus 12 would be 12 in 32 bits, exactly the size of the tag, and so would
  // pass a narrower check.
  EXPECT_FALSE(printfile::readCurve(tag("curv", {0x80000000u}))) << "a count that wraps a 32-bit size";
  // A well-formed tag of a type that holds no curve.
  EXPECT_FALSE(printfile::readCurve(tag("sf32", {0})));
}

TEST(ReadCurve, ParametricCurvesFollowTheirFormulas) {
  // The function type sits in the upper half of the first word.
  auto para = [](int type, std::initializer_list<double> ps) {
    std::string t = tag("para", {uint32_t(type) << 16});
    for (double p : ps) {
      uint32_t w = fixed(p);
      t.push_back(char(w >> 24)), t.push_back(char(w >> 16)), t.push_back(char(w >> 8)), t.push_back(char(w));
    }
    return printfile::readCurve(t);
  };
  struct Case {
    int type;
    std::vector<double> params;  // g, a, b, c, d, e, f as far as the type reads
    double x;
    double want;
  };
  std::vector<Case> cases = {
      {0, {2.0}, 0.5, 0.25},
      {1, {1.0, 2.0, -0.5}, 0.2, 0.0},           // below −b/a
      {1, {1.0, 2.0, -0.5}, 0.5, 0.5},
      {2, {1.0, 1.0, 0.0, 0.25}, 0.5, 0.75},
      {3, {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045}, 0.02, 0.02 / 12.92},
      {4, {1.0, 0.5, 0.0, 0.25, 0.5, 0.125, 0.0625}, 0.25, 0.25 * 0.25 + 0.0625},
      {4, {1.0, 0.5, 0.0, 0.25, 0.5, 0.125, 0.0625}, 0.8, 0.4 + 0.125},
      // a = 0: −b ÷ a is minus infinity, so every x takes the power branch: b^g.
      {1, {1.0, 0.0, 0.5}, 0.1, 0.5},
  };
  for (const Case& c : cases) {
    std::string t = tag("para", {uint32_t(c.type) << 16});
    for (double p : c.params) {
      uint32_t w = fixed(p);
      t.push_back(char(w >> 24)), t.push_back(char(w >> 16)), t.push_back(char(w >> 8)), t.push_back(char(w));
    }
    auto curve = printfile::readCurve(t);
    ASSERT_TRUE(curve) << "type " << c.type;
    // The curve exists only at multiples of 1 / 255, so the nearest sample is used: x = 0.5 gives
    // 127.5 and so sample 128. The stored curve is compared with the formula there, and the
    // formula with the expected value at x itself.
    int i = int(std::lround(c.x * 255));
    std::array<double, 7> p{};
    // Sends the parameters through the same fixed-point rounding as the tag, so both sides compute
    // with equal numbers.
    for (size_t k = 0; k < c.params.size(); k++) p[k] = double(int32_t(fixed(c.params[k]))) / 65536;
    EXPECT_NEAR((*curve)[i], std::clamp(printfile::parametric(c.type, i / 255.0, p), 0.0, 1.0), 1e-6);
    // The margin covers parameters such as 1 / 1.055, which fixed point cannot hold exactly.
    EXPECT_NEAR(printfile::parametric(c.type, c.x, p), c.want, 2e-4) << "type " << c.type << " x " << c.x;
  }
  // Too few parameters, or an unknown type: not understood.
  EXPECT_FALSE(para(3, {2.4, 1.0}));
  EXPECT_FALSE(para(5, {1, 1, 1, 1, 1, 1, 1}));
  // A base that goes negative under a fractional power gives no number: no profile, no NaN.
  EXPECT_FALSE(para(3, {0.5, 1.0, -0.5, 0.0, 0.0}));
  // Zero under a negative power is infinite: the same.
  EXPECT_FALSE(para(0, {-1.0}));
}

TEST(Invert, GivesTheInverse) {
  printfile::Matrix m = printfile::standardToXYZ();
  printfile::Matrix inv = printfile::invert(m);
  for (int r = 0; r < 3; r++)
    for (int c = 0; c < 3; c++) {
      double sum = 0;
      // Row by column gives the identity only if the inverse has its cofactors transposed.
      for (int t = 0; t < 3; t++) sum += m[r][t] * inv[t][c];
      EXPECT_NEAR(sum, r == c ? 1 : 0, 1e-12);
    }
}

// Writes a minimal JPEG header: the start marker, an optional unrelated segment, one profile
// segment per chunk in the order given, and the start of the scan.
std::string jpegWith(std::initializer_list<std::pair<int, std::string>> chunks, bool withOther = true) {
  std::string j = "\xff\xd8";
  // The length 4 covers itself and two payload bytes, so the reader has to skip a segment before
  // it finds a profile.
  if (withOther) j += std::string("\xff\xe0\x00\x04\x01\x02", 6);
  for (auto& [n, data] : chunks) {
    // Two length bytes, the 12-byte name, the chunk number and the chunk total make the 16 added
    // here.
    size_t len = data.size() + 16;
    j += "\xff\xe2";
    j.push_back(char(len >> 8));
    j.push_back(char(len));
    j.append("ICC_PROFILE\0", 12);
    j.push_back(char(n));
    j.push_back(char(chunks.size()));
    j += data;
  }
  // The search ends at this marker, so the text after it must not affect any result.
  j += std::string("\xff\xda\x00\x02", 4);
  j += "scan data that is never read";
  return j;
}

TEST(JpegProfile, JoinsChunksInTheirOrder) {
  std::string j = jpegWith({{2, "BBB"}, {3, "CC"}, {1, "A"}});
  // The source only views the string, so j has to stay alive while it is read.
  printfile::MemorySource src(j);
  auto p = printfile::jpegProfile(src);
  ASSERT_TRUE(p);
  EXPECT_EQ(*p, "ABBBCC");
  // A later chunk of the same number replaces the earlier.
  std::string again = jpegWith({{1, "old"}, {1, "new"}});
  printfile::MemorySource src2(again);
  EXPECT_EQ(*printfile::jpegProfile(src2), "new");
}

TEST(JpegProfile, FindsNothingWhereThereIsNone) {
  // Each entry stops the reader at a different point: no profile segment before the scan, a wrong
  // start marker, no bytes at all, an impossible length, and an end of data within a payload.
  std::vector<std::string> none = {
      jpegWith({}),
      "\x89PNG\r\n\x1a\n",
      "",
      std::string("\xff\xd8\xff\xe2\x00\x01", 6),            // a length below 2
      jpegWith({{1, "profile bytes"}}).substr(0, 20),         // cut inside the chunk
  };
  for (const std::string& j : none) {
    printfile::MemorySource src(j);
    EXPECT_FALSE(printfile::jpegProfile(src)) << j.size();
  }
  // A file that cannot be opened gives null, the same answer as a photo without a profile.
  EXPECT_EQ(printfile::profileOf("/no/such/photo.jpg"), nullptr);
}

TEST(ProfileOf, ReadsAFileOnceAndKeepsWhatItFound) {
  std::string dir = ::testing::TempDir();
  std::string path = dir + "/adobe.jpg";
  {
    std::ofstream f(path, std::ios::binary);
    std::string adobe = profileFile("AdobeRGB1998.icc");
    f << jpegWith({{1, adobe.substr(0, 10000)}, {2, adobe.substr(10000)}});
  }
  auto p = printfile::profileOf(path);
  ASSERT_NE(p, nullptr);
  // With the file gone, a second look at the disk could only give null, so an equal pointer below
  // proves that the cache answered.
  std::remove(path.c_str());
  EXPECT_EQ(printfile::profileOf(path), p) << "cached, so the deleted file is not read again";
}

// Converts with lcms2, the independent check.
void viaLcms(const std::string& profile, uint8_t* px, size_t n) {
  cmsHPROFILE in = cmsOpenProfileFromMem(profile.data(), cmsUInt32Number(profile.size()));
  cmsHPROFILE out = cmsCreate_sRGBProfile();
  cmsHTRANSFORM t = cmsCreateTransform(in, TYPE_RGBA_8, out, TYPE_RGBA_8, INTENT_RELATIVE_COLORIMETRIC, 0);
  // Works in place and counts pixels, so callers pass a quarter of the byte count.
  cmsDoTransform(t, px, px, cmsUInt32Number(n));
  cmsDeleteTransform(t);
  cmsCloseProfile(in);
  cmsCloseProfile(out);
}

TEST(ToStandard, AgreesWithAnIndependentConversion) {
  for (const char* file : {"AdobeRGB1998.icc", "DisplayP3.icm", "ProPhoto.icm"}) {
    std::string bytes = profileFile(file);
    auto prof = printfile::parseProfile(bytes);
    ASSERT_TRUE(prof) << file;
    std::vector<uint8_t> ours, theirs;
    // Steps of 15 from 0 to 255 give 18 values a channel, or 5832 colours, with both ends
    // included.
    for (int r = 0; r < 256; r += 15)
      for (int g = 0; g < 256; g += 15)
        for (int b = 0; b < 256; b += 15) {
          // Colours inside sRGB's gamut: a wide space's muted colours.
          ours.insert(ours.end(), {uint8_t(r), uint8_t(g), uint8_t(b), 255});
        }
    theirs = ours;
    prof->toStandard(ours.data(), ours.size());
    viaLcms(bytes, theirs.data(), theirs.size() / 4);
    int worst = 0;
    for (size_t i = 0; i < ours.size(); i++) {
      // Out of gamut both clamp; compare only colours lcms2 did not clamp.
      if (i % 4 == 3) continue;
      // The first byte of the pixel that holds byte i: for i = 6 it is 4.
      size_t px = i / 4 * 4;
      bool clamped = false;
      // One channel at 0 or 255 rules out the whole pixel, because a clamped channel no longer
      // shows what was computed.
      for (int c = 0; c < 3; c++) clamped |= theirs[px + c] == 0 || theirs[px + c] == 255;
      if (clamped) continue;
      worst = std::max(worst, std::abs(int(ours[i]) - int(theirs[i])));
    }
    // Two codes of difference are allowed because the two converters round at different steps.
    EXPECT_LE(worst, 2) << file;
  }
}

TEST(ToStandard, AColourOutsideSRGBClampsEachChannel) {
  auto prof = printfile::parseProfile(profileFile("AdobeRGB1998.icc"));
  ASSERT_TRUE(prof);
  // Two pixels, full red and full green, the second with an alpha of 10 that must survive. Red's
  // linear value goes above 1 and green's red part below 0, so both ends of the clamp are used.
  uint8_t px[8] = {255, 0, 0, 255, 0, 255, 0, 10};
  prof->toStandard(px, 8);
  EXPECT_EQ(px[0], 255);
  EXPECT_EQ(px[1], 0);
  EXPECT_EQ(px[2], 0);
  EXPECT_EQ(px[4], 0) << "Adobe RGB's green lies beyond sRGB's";
  EXPECT_EQ(px[5], 255);
  EXPECT_EQ(px[7], 10);
}

}  // namespace
