/*
 * Runs the XMP scanners over small hand-made packets and compares times, marks and keywords with
 * tables of expected results. The packet helper wraps a body in the namespace that the marks scan
 * insists on. The fixture fixes the time zone for the process, so that local times come out the
 * same on any computer. The last tests cover the read window and the range checks on dates.
 */
#include "photo/lightroom_marks.h"

#include <cstdlib>
#include <ctime>
#include <sstream>

#include <gtest/gtest.h>

namespace photo {
namespace {

using namespace std::literals;

// Raw strings let the packets carry their double quotes unescaped.
const std::string kNs = R"(<x:xmpmeta xmlns:x="adobe:ns:meta/" xmlns:xmp="http://ns.adobe.com/xap/1.0/">)";

std::string packet(const std::string& body) { return kNs + body + "</x:xmpmeta>"; }

class Xmp : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Five hours behind UTC, with summer time from the second Sunday in March to the first Sunday
    // in November. tzset makes the C library take up the new value.
    setenv("TZ", "EST5EDT,M3.2.0,M11.1.0", 1);
    tzset();
  }
};

TEST_F(Xmp, CaptureTime) {
  // The letters of "bad" are not time characters, so that occurrence has no value and the next one
  // is used. "12" is a value, though too short for a time, so the second occurrence is not looked
  // at.
  struct Case {
    const char* name;
    std::string xmp;
    bool found;
    int y, mo, d, h, mi, s;
  } cases[] = {
      {"attribute with fraction and offset", R"(exif:DateTimeOriginal="2023-07-14T18:22:05.120+02:00")", true, 2023, 7, 14, 18, 22, 5},
      {"element form", "<exif:DateTimeOriginal>2023-07-14T18:22:05Z</exif:DateTimeOriginal>", true, 2023, 7, 14, 18, 22, 5},
      {"date only falls to the next property",
       R"(exif:DateTimeOriginal="2023-07-14" photoshop:DateCreated="2022-01-02T03:04:05")", true, 2022, 1, 2, 3, 4, 5},
      {"minutes only", R"(xmp:CreateDate="2021-06-01T10:20+01:00")", true, 2021, 6, 1, 10, 20, 0},
      {"photoshop before xmp", R"(xmp:CreateDate="2020-01-01T00:00:00" photoshop:DateCreated="2019-01-01T00:00:00")", true, 2019, 1, 1, 0, 0, 0},
      {"year 1900 is none", R"(exif:DateTimeOriginal="1900-12-31T23:59:59")", false},
      {"a value outside the time characters is no match",
       R"(exif:DateTimeOriginal="bad" exif:DateTimeOriginal="2023-07-14T18:22:05")", true, 2023, 7, 14, 18, 22, 5},
      {"only the first match counts", R"(exif:DateTimeOriginal="12" exif:DateTimeOriginal="2023-07-14T18:22:05")", false},
      {"neither form", R"(exif:DateTimeOriginal='2023-07-14T18:22:05')", false},
      {"month 13", R"(exif:DateTimeOriginal="2023-13-14T18:22:05")", false},
      {"nothing", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    foundTime t = xmpCaptureTime(packet(c.xmp));
    EXPECT_EQ(t.Found, c.found);
    if (c.found) {
      core::Time want;
      // The expected moment goes through the same conversion as the result, so these cases check
      // the parsing and that the written zone suffix is ignored, not the zone arithmetic.
      ASSERT_TRUE(localTime(c.y, c.mo, c.d, c.h, c.mi, c.s, want));
      EXPECT_TRUE(t.At.same_instant(want)) << core::format_rfc3339(t.At);
    }
  }
}

TEST_F(Xmp, RatingLabelAndRejection) {
  // Ratings use one digit, so "10" is 1, and are clamped, so "7" is 5. The long label is cut after
  // exactly 20 characters, its trailing space included. Bytes such as \xFF sit in ordinary
  // literals because raw ones do not interpret escapes.
  struct Case {
    std::string xmp;
    int64_t rating;
    bool rejected;
    std::string label;
  } cases[] = {
      {R"(xmp:Rating="-1")", 0, true, ""},
      {R"(xmp:Rating="5")", 5, false, ""},
      {R"(xmp:Rating="10")", 1, false, ""},
      {"<xmp:Rating>3</xmp:Rating>", 3, false, ""},
      {R"(xmp:Rating="7")", 5, false, ""},
      {R"(xmp:Rating="x" xmp:Rating="2")", 2, false, ""},
      {R"(xmp:Rating="-" xmp:Rating="-3")", 0, true, ""},
      {R"(xmp:Label="Red")", 0, false, "Red"},
      {R"(xmp:Label="A label that is far too long")", 0, false, "A label that is far "},
      {"<xmp:Label>Green</xmp:Label>", 0, false, "Green"},
      {R"(xmp:Label="" xmp:Label="Blue")", 0, false, "Blue"},
      {R"(xmp:Label="Caf)" "\xC3\xA9" R"(s")", 0, false, "Caf\xC3\xA9s"},
      {R"(xmp:Label="R&amp;D")", 0, false, "R&amp;D"},  // labels are taken as they stand
      {R"(xmp:Label="bad )" "\xFF" R"(")", 0, false, ""},  // not UTF-8: no label
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.xmp);
    lightroomMarks m = lightroomMarksIn(packet(c.xmp));
    EXPECT_EQ(m.Rating, c.rating);
    EXPECT_EQ(m.Rejected, c.rejected);
    EXPECT_EQ(m.Label, c.label);
  }
}

TEST_F(Xmp, Keywords) {
  // Unlike a label, a keyword over the limit is dropped and not cut: 81 letters vanish, 80 stay.
  // In "a<b" the text stops at a bracket that does not begin the closing tag, so the item is
  // skipped. The reference to character 0 turns into the replacement character.
  struct Case {
    std::string xmp;
    std::vector<std::string> words;
  } cases[] = {
      {"<dc:subject><rdf:Bag><rdf:li>R&amp;D</rdf:li><rdf:li> beach </rdf:li></rdf:Bag></dc:subject>", {"R&D", "beach"}},
      {"<dc:subject><rdf:li></rdf:li><rdf:li>  </rdf:li><rdf:li>x</rdf:li></dc:subject>", {"x"}},
      {"<dc:subject><rdf:li>" + std::string(81, 'a') + "</rdf:li><rdf:li>" + std::string(80, 'b') + "</rdf:li></dc:subject>",
       {std::string(80, 'b')}},
      {"<dc:subject><rdf:li>caf&#233; &#x263A;</rdf:li><rdf:li>&lt;b&gt;</rdf:li></dc:subject>",
       {"caf\xC3\xA9 \xE2\x98\xBA", "<b>"}},
      {"<dc:subject><rdf:li>one</rdf:li></dc:subject><dc:subject><rdf:li>two</rdf:li></dc:subject>", {"one"}},
      {"<rdf:li>outside</rdf:li><dc:subject><rdf:li>in</rdf:li>", {}},
      {"<dc:subject><rdf:li>bad\xFF</rdf:li><rdf:li>&#0;ok</rdf:li></dc:subject>", {"\xEF\xBF\xBDok"}},
      {"<dc:subject><rdf:li>a<b</rdf:li></dc:subject>", {}},
      {"<dc:subject><rdf:li>&unknown; &amp</rdf:li></dc:subject>", {"&unknown; &amp"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.xmp);
    // The keyword scan itself needs no namespace, so it gets the bare text; the marks scan gets it
    // wrapped.
    EXPECT_EQ(xmpKeywords(c.xmp), c.words);
    EXPECT_EQ(lightroomMarksIn(packet(c.xmp)).Keywords, c.words);
  }
}

TEST_F(Xmp, OnlyTheFirst256KiBCount) {
  std::string near = packet(R"(xmp:Rating="4")");
  std::string file = std::string(1000, 'x') + near;
  std::istringstream in(file);
  EXPECT_EQ(readLightroomMarks(in).Rating, 4);

  // The packet begins at byte 262144, the first one outside the window, so not even its namespace
  // is seen.
  std::string far = std::string(256 * 1024, 'x') + near;
  std::istringstream in2(far);
  EXPECT_EQ(readLightroomMarks(in2), lightroomMarks{});

  // The namespace must be there: marks of anything else are not marks.
  EXPECT_EQ(lightroomMarksIn(R"(xmp:Rating="4")"), lightroomMarks{});
  std::istringstream empty("");
  // A stream with nothing to read gives empty marks, not an error.
  EXPECT_EQ(readLightroomMarks(empty), lightroomMarks{});
}

// The fixture's zone is not needed here, as just the accept or refuse answer is checked. 29
// February passes in the leap year 2024 and fails in 2023.
TEST(LocalTime, RejectsImpossibleDates) {
  core::Time t;
  EXPECT_TRUE(localTime(2024, 2, 29, 0, 0, 0, t));
  EXPECT_FALSE(localTime(2023, 2, 29, 0, 0, 0, t));
  EXPECT_FALSE(localTime(2023, 4, 31, 0, 0, 0, t));
  EXPECT_FALSE(localTime(2023, 1, 1, 24, 0, 0, t));
  EXPECT_FALSE(localTime(2023, 1, 1, 0, 60, 0, t));
  EXPECT_FALSE(localTime(2023, 1, 1, 0, 0, 60, t));
  EXPECT_FALSE(localTime(2023, 0, 1, 0, 0, 0, t));
}

}  // namespace
}  // namespace photo
