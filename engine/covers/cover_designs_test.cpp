/*
 * Checks the cover helpers with tables of input and expected result: first which photos are chosen
 * and how faces sit in a box, then tints and paired colours, then names, initials, dates and text
 * boxes. The small builders make photos whose strength follows from one number, so a case can say
 * in advance which photo must win. In the photo lists the id equals the position, and the cases
 * that pass ids count on that. The tests share no state, so a row can be added to one table
 * without touching another.
 */
#include "covers/cover_designs.h"

#include <gtest/gtest.h>

#include <cmath>

namespace covers {
namespace {

// A judged photo whose strength is 0.9 × sharpness (one frontal face, eyes open, no smile).
photo::Photo judged(int64_t id, double sharpness, std::vector<photo::Face> faces = {}) {
  photo::Photo p;
  p.ID = id;
  p.Aspect = 1.5;
  p.Judged = true;
  // Sharpness is the one quality that varies between these photos, so 0.5 against 0.8 compares as
  // strength 0.45 against 0.72.
  p.Sharpness = sharpness;
  p.Faces = std::move(faces);
  return p;
}

// A read, frontal face whose box lies wholly inside the photo.
photo::Face faceAt(double x, double w = 0.2) {
  photo::Face f;
  // The right edge is x + w, so the default width needs an x of at most 0.8. The height is fixed,
  // which leaves the width to decide which face is larger.
  f.X = x, f.Y = 0.3, f.W = w, f.H = 0.25;
  f.Read = true;
  return f;
}

// Minutes count from 14:00, and a negative m gives an earlier time: -15 is 13:45.
core::Time minute(int64_t m) { return core::Time::from_civil(2025, 6, 14, 14, 0, 0, 0, 0).add_ns(m * 60'000'000'000); }

// judged alone sets no capture time, which the untimed cases rely on; a photo that should take
// part in the time rule is made here.
photo::Photo timed(int64_t id, double sharpness, int64_t m) {
  photo::Photo p = judged(id, sharpness);
  p.TakenAt = minute(m);
  p.HasTime = true;
  return p;
}

TEST(CoverPhotos, StrongestOfSkipsUnknownIdsAndKeepsTheEarlierOnTies) {
  // Photos 1 and 2 tie so that the order of the ids decides: {0, 1, 2, 3} gives 1, {2, 1} gives 2.
  // With no usable id the answer is -1.
  const std::vector<photo::Photo> photos = {judged(0, 0.5), judged(1, 0.8), judged(2, 0.8), judged(3, 0.2)};
  struct {
    std::vector<int64_t> ids;
    int64_t want;
  } cases[] = {
      {{0, 1, 2, 3}, 1},
      {{2, 1}, 2},      // equal strength: the earlier stays
      {{3, 0}, 0},
      {{-1, 3, 7}, 3},  // ids outside the list are passed over
      {{7, -4}, -1},
  };
  for (const auto& c : cases) EXPECT_EQ(strongestOf(photos, c.ids), c.want) << ::testing::PrintToString(c.ids);
}

TEST(CoverPhotos, UsedPhotosStandForTheirOriginalsAndTheLowestStrongestWins) {
  album::Album a;
  a.photos = {judged(0, 0.3), judged(1, 0.9), judged(2, 0.9), judged(3, 0.1), judged(4, 0.1)};
  // CopyOf counts from one, so 2 means the photo with id 1, and a box holding the copy counts as a
  // use of that original.
  a.photos[4].CopyOf = 2;  // a copy of photo 1
  a.spreads.resize(2);
  a.spreads[0].boxes.resize(2);
  a.spreads[0].boxes[0].photoId = 2;
  a.spreads[0].boxes[1].photoId = 4;
  a.spreads[1].boxes.resize(2);
  a.spreads[1].boxes[0].photoId = 0;
  a.spreads[1].boxes[1].photoId = 12;  // no photo of the album
  // The boxes hold 2, 4, 0 and 12. Photo 4 becomes its original 1, 12 is dropped, and the result
  // is ascending instead of in placing order. Photo 3 is placed nowhere and stays out.
  EXPECT_EQ(allUsed(a), (std::vector<int64_t>{0, 1, 2}));
  // Photos 1 and 2 are equally strong; 2 is placed first, yet the lower id is the pick.
  EXPECT_EQ(strongestUsed(a), (std::vector<int64_t>{1}));
  // The album still has its photos, but without boxes nothing counts as used.
  a.spreads.clear();
  EXPECT_TRUE(allUsed(a).empty());
  EXPECT_TRUE(strongestUsed(a).empty());
}

// A people record of `photos` photos: the lead (person 1) in the first 40, with `beside` of them
// also showing person 2 and `other` of them person 3.
peopleFound leadWith(int64_t beside, int64_t other) {
  // The Photos counts have to agree with the lists in inPhoto, so beside and other may not exceed
  // 40. Both companions start at photo 0: with 12 and 12 they share the same twelve photos.
  peopleFound p;
  p.list = {{}, {}, {}};
  p.list[0].Number = 1, p.list[0].Photos = 40;
  p.list[1].Number = 2, p.list[1].Photos = beside;
  p.list[2].Number = 3, p.list[2].Photos = other;
  for (int64_t i = 0; i < 40; ++i) {
    std::vector<int64_t> in = {1};
    if (i < beside) in.push_back(2);
    if (i < other) in.push_back(3);
    p.inPhoto.push_back(in);
  }
  return p;
}

// A companion needs at least a quarter of the lead's photos: 0.25 × 40 is 10, so 9 leaves the lead
// alone and 10 makes a pair. Among companions the larger count wins, as 11 for person 3 beats 3
// for person 2.
TEST(CoverPhotos, TheCoupleIsTheLeadAndWhoStandsBesideThemOftenEnough) {
  struct {
    int64_t beside, other;
    std::vector<int64_t> want;
  } cases[] = {
      {9, 0, {1}},      // 9 < 0.25 × 40
      {10, 0, {1, 2}},
      {12, 12, {1, 2}},  // equal counts: the lower number
      {3, 11, {1, 3}},
  };
  for (const auto& c : cases) EXPECT_EQ(theCouple(leadWith(c.beside, c.other)), c.want) << c.beside << " " << c.other;
  EXPECT_TRUE(theCouple({}).empty());
}

TEST(CoverPhotos, PeopleWholeKeepsFacesInsideTheMargin) {
  // The margin is 0.02 on either side. With a width of 0.2, x = 0.78 ends at 0.98 and passes,
  // while 0.79 ends at 0.99 and fails. The last two faces show that 0 is left out and that a
  // person seen twice is listed once.
  photo::Photo p = judged(0, 1,
                          {faceAt(0.02), faceAt(0.01), faceAt(0.78), faceAt(0.79), faceAt(0.4), faceAt(0.5)});
  peopleFound people;
  people.ofFace = {{1, 2, 3, 4, 0, 1}};
  EXPECT_EQ(peopleWhole(people, p, 0), (std::vector<int64_t>{1, 3}));
  // The record covers photo 0 alone, so an index past its end or below zero yields nobody.
  EXPECT_TRUE(peopleWhole(people, p, 1).empty());
  EXPECT_TRUE(peopleWhole(people, p, -1).empty());
}

TEST(CoverPhotos, TheCoupleWholeRaisesAPhotoAndStrangersLowerIt) {
  // Photo 1 shows the couple (1 and 2) and teaches who they are; photo 0 shows the people of the
  // case; photo 2 lies outside the people record and keeps its plain score. All faces are equally
  // large, so the two compare by strength times the couple factor alone.
  struct {
    std::vector<int64_t> shown;
    // Multiplies the plain strength. The rows fit 3 with both of the couple, 1.3 with one and 0.3
    // with neither, times 0.8 for each other known person: {3, 4} gives 0.3 × 0.8 × 0.8 = 0.192.
    double factor;
  } cases[] = {
      {{1, 2}, 3},
      {{1, 2, 3}, 2.4},
      {{3, 4}, 0.192},
      {{1}, 1.3},
      {{2, 3}, 1.04},
      {{0}, 0.3},  // a face of nobody known
  };
  for (const auto& c : cases) {
    // Photo 2 is made one percent weaker, then one percent stronger, than photo 0 should score, so
    // the winner has to change between the two runs. That holds the factor from both sides without
    // reading the score itself.
    for (double nudge : {0.99, 1.01}) {
      std::vector<photo::Face> faces;
      // Steps of 0.2 with a width of 0.15 keep the faces apart, and a third face ends at 0.6, well
      // inside the margin peopleWhole asks for.
      for (size_t i = 0; i < c.shown.size(); ++i) faces.push_back(faceAt(0.05 + 0.2 * static_cast<double>(i), 0.15));
      const double base = 0.4;
      std::vector<photo::Photo> photos = {judged(0, base, faces), judged(1, 0.1, {faceAt(0.1, 0.15)}),
                                          judged(2, base * c.factor * nudge, {faceAt(0.1, 0.15)})};
      peopleFound people;
      people.list = {{}, {}};
      people.list[0].Number = 1, people.list[0].Photos = 2;
      people.list[1].Number = 2, people.list[1].Photos = 2;
      std::vector<int64_t> known;
      // ofFace needs an entry for each face, 0 included, to stay in step with the faces; inPhoto
      // lists known people, so 0 is left out there.
      for (int64_t n : c.shown) {
        if (n != 0) known.push_back(n);
      }
      people.inPhoto = {known, {1, 2}};
      people.ofFace = {c.shown, {1}};
      const int64_t want = nudge < 1 ? 0 : 2;
      EXPECT_EQ(coupleCoverPhoto(photos, {0, 2}, people), want) << ::testing::PrintToString(c.shown) << " " << nudge;
    }
  }
}

// Picks come out strongest first, and a photo is refused when it lies within 15 minutes of one
// already picked. Refused photos block nobody: the one at minute 16 is a minute from the refused
// one at 15 and still gets in, weakest though it is.
TEST(CoverPhotos, CoverPicksKeepFifteenMinutesApart) {
  struct {
    const char* name;
    std::vector<photo::Photo> photos;
    size_t n;
    std::vector<int64_t> want;
  } cases[] = {
      {"thirty photos in ten minutes", {}, 10, {}},
      {"no capture times", {judged(0, 0.2), judged(1, 0.9), judged(2, 0.5)}, 10, {1, 2, 0}},
      {"at most n", {judged(0, 0.2), judged(1, 0.9), judged(2, 0.5)}, 2, {1, 2}},
      // 15 minutes apart is still too close; 16 is not.
      {"the quarter hour included", {timed(0, 0.9, 0), timed(1, 0.8, 15), timed(2, 0.1, 16), timed(3, 0.5, -15)}, 10, {0, 2}},
      {"untimed beside timed", {timed(0, 0.9, 0), judged(1, 0.8), timed(2, 0.7, 5)}, 10, {0, 1}},
  };
  // Whole-number division puts three photos in each minute, the last at minute 9. Sharpness rises
  // with i, so photo 29 is picked first and shuts out the other 29.
  for (int64_t i = 0; i < 30; ++i) {
    cases[0].photos.push_back(timed(i, 0.3 + 0.01 * static_cast<double>(i), i / 3));
  }
  cases[0].want = {29};
  for (const auto& c : cases) {
    std::vector<int64_t> pool;
    for (const photo::Photo& p : c.photos) pool.push_back(p.ID);
    pool.push_back(99);  // no photo of the list
    EXPECT_EQ(coverPicks(c.photos, pool, c.n, {}), c.want) << c.name;
  }
}

TEST(CoverPhotos, ClosestAndWidest) {
  const std::vector<photo::Photo> photos = {judged(0, 1, {faceAt(0.1, 0.1)}), judged(1, 1, {faceAt(0.1, 0.3)}),
                                            judged(2, 1, {faceAt(0.1, 0.05), faceAt(0.5, 0.2)}), judged(3, 1),
                                            judged(4, 1, {faceAt(0.1, 0.3)})};
  struct {
    std::vector<int64_t> picks;
    // Closest first, widest second; both are -1 when no pick is in the list. On equal sizes the
    // widest goes to the other photo, so {1, 4} still yields two different views.
    closeAndWide want;
  } cases[] = {
      {{0}, {0, 0}},
      {{0, 1}, {1, 0}},
      {{1, 0, 2}, {1, 0}},  // photo 2's largest face (0.2) is wider than photo 0's
      {{0, 3, 1}, {1, 3}},  // no faces at all is the widest view
      {{1, 4}, {1, 4}},     // equal sizes: the earlier is closest
      {{8, 2}, {2, 2}},
      {{8}, {-1, -1}},
  };
  for (const auto& c : cases) EXPECT_EQ(closestAndWidest(photos, c.picks), c.want) << ::testing::PrintToString(c.picks);
}

TEST(CoverPhotos, FacesAcrossTheBox) {
  album::PhotoBox square;
  square.area = {0, 0, 4, 4};
  album::PhotoBox wide = square;
  wide.area = {0, 0, 6, 4};
  album::PhotoBox leftCrop = square;
  leftCrop.focusX = 0;
  // This face and the unread one are centred at 0.95, far from the others, so counting them would
  // show: the mean would move from 0.45 to 0.9375.
  photo::Face notFace = faceAt(0.9, 0.1);
  notFace.NotFace = true;
  photo::Face unread = faceAt(0.9, 0.1);
  unread.Read = false;
  struct {
    const char* name;
    album::PhotoBox box;
    std::vector<photo::Face> faces;
    double aspect;
    double want;
  } cases[] = {
      {"no face", square, {}, 1.5, 0.5},
      {"no aspect", square, {faceAt(0.1, 0.2)}, 0, 0.5},
      {"whole photo shown", wide, {faceAt(0.1, 0.2)}, 1.5, 0.2},
      // A square box shows 2/3 of a 3:2 photo; the focus at 0 keeps its left side.
      {"cropped to the left", leftCrop, {faceAt(0.1, 0.2)}, 1.5, 0.3},
      {"mean of the faces", leftCrop, {faceAt(0.1, 0.2), faceAt(0.3, 0.2), notFace, unread}, 1.5, 0.45},
      {"cropped away", leftCrop, {faceAt(0.8, 0.1)}, 1.5, 1.275},
  };
  for (const auto& c : cases) {
    photo::Photo p = judged(0, 1, c.faces);
    p.Aspect = c.aspect;
    EXPECT_NEAR(facesAcross(c.box, p), c.want, 1e-9) << c.name;
  }
}

photo::Bytes paletteWith(std::vector<std::pair<int, uint8_t>> bins) {
  // One byte of weight for each bin: four levels for each of three channels make 4 × 4 × 4 = 64.
  photo::Bytes b(64, 0);
  for (auto [i, v] : bins) b[static_cast<size_t>(i)] = v;
  return b;
}

// Levels run from 0 to 3, so bin(3, 1, 1) is 48 + 4 + 1 = 53 and the highest index is 63.
int bin(int r, int g, int b) { return r * 16 + g * 4 + b; }

// Grey bins lose even at weight 200, because they have no hue to take; with no coloured bin left,
// the fixed neutral colours come back. On a tie the first bin is the one with the lower index,
// here 23 before 44.
TEST(CoverColours, TintAndPalettePair) {
  struct {
    const char* name;
    photo::Bytes palette;
    const char* tint;
    softAndDeep pair;
  } cases[] = {
      {"grey only", paletteWith({{bin(1, 1, 1), 200}, {bin(2, 2, 2), 50}, {bin(0, 0, 0), 5}}), "#2B2C2F",
       {"#E4E1DB", "#2E2C2A"}},
      {"no palette", {}, "#2B2C2F", {"#E4E1DB", "#2E2C2A"}},
      // Too dark (level sum 1) and too bright (sum 8) never count.
      {"outside the brightness band", paletteWith({{bin(1, 0, 0), 200}, {bin(3, 3, 2), 200}}), "#2B2C2F",
       {"#E4E1DB", "#2E2C2A"}},
      // Red 3, green 1, blue 1: c = 224, 96, 96, mean 138.67 → 138, 76, 76, hue 0 → row 355.
      {"a red", paletteWith({{bin(3, 1, 1), 90}, {bin(1, 1, 3), 40}}), "#8A4C4C", {"#DCC1BE", "#5E1D24"}},
      // Equal bins: the first wins. Blue 3 over red 1, green 1: hue 240 → row 215.
      {"a blue on a tie", paletteWith({{bin(1, 1, 3), 40}, {bin(2, 3, 0), 40}}), "#4C4C8A", {"#C4CBD6", "#283547"}},
  };
  for (const auto& c : cases) {
    photo::Photo p;
    p.Palette = c.palette;
    EXPECT_EQ(tintOf(p), c.tint) << c.name;
    EXPECT_EQ(palettePair(p), c.pair) << c.name;
  }
}

TEST(CoverColours, HueOf) {
  struct {
    double r, g, b, want;
  } cases[] = {
      {10, 10, 10, 0}, {255, 0, 0, 0}, {255, 0, 128, 329.882}, {0, 255, 0, 120}, {0, 0, 255, 240}, {255, 255, 0, 60},
  };
  for (const auto& c : cases) EXPECT_NEAR(hueOf(c.r, c.g, c.b), c.want, 1e-3) << c.r << " " << c.g << " " << c.b;
}

// Each channel is multiplied by 0.6 and written in capitals: FF is 255, which becomes 153 or 99;
// 19 is 25, which becomes 15 or 0F. Text without the leading # gives black.
TEST(CoverColours, Darker) {
  struct {
    const char* in;
    const char* want;
  } cases[] = {
      {"#FFFFFF", "#999999"}, {"#ffffff", "#999999"}, {"#0A1419", "#060C0F"},
      {"#FFF", "#990900"},  // a short colour reads FF, F and nothing
      {"FFFFFF", "#000000"}, {"", "#000000"},
  };
  for (const auto& c : cases) EXPECT_EQ(darker(c.in), c.want) << c.in;
}

// An ampersand is preferred to a plus that stands before it. The word "and" splits in either case,
// but not inside a name such as Sandra.
TEST(CoverWords, SplitNames) {
  struct {
    const char* in;
    twoNames want;
  } cases[] = {
      {"Anna & Ben", {"Anna", "Ben"}},
      {"  Anna + Ben & Co ", {"Anna + Ben", "Co"}},
      {"Anna and Ben", {"Anna", "Ben"}},
      {"ANNA AND BEN", {"ANNA", "BEN"}},
      {"Sandra", {"Sandra", ""}},
      {"Andy Anderson", {"Andy Anderson", ""}},
      {"& Ben", {"& Ben", ""}},  // a separator in first place splits nothing
      {"Anna &", {"Anna", ""}},
  };
  for (const auto& c : cases) EXPECT_EQ(splitNames(c.in), c.want) << c.in;
}

// Unlike splitNames, this cuts at every separator, so three names give three letters. Empty parts
// are dropped, letters are raised and accents composed, and a single name has no initials.
TEST(CoverWords, Initials) {
  struct {
    const char* in;
    const char* want;
  } cases[] = {
      {"Anna & Ben", "A & B"},
      {"Anna", ""},
      {"\xC3\x89mile and Zo\xC3\xA9", "\xC3\x89 & Z"},
      // The same names typed with combining accents.
      {"E\xCC\x81mile and Zoe\xCC\x81", "\xC3\x89 & Z"},
      {"\xC3\xA9mile + zo\xC3\xA9 & ben", "\xC3\x89 & Z & B"},
      {"anna &  & ben", "A & B"},
  };
  for (const auto& c : cases) EXPECT_EQ(initials(c.in), c.want) << c.in;
}

// A day, a month name and a year are read as a date, but the day has to exist: 29 February 2024
// passes and the 31st falls back to its words. Three bare numbers stay as words when stacked,
// while the numeric form joins them with dots and widens 24 to 2024.
TEST(CoverWords, Dates) {
  struct {
    const char* in;
    std::vector<std::string> stacked;
    const char* numeric;
  } cases[] = {
      {"3 March 2024", {"03", "03", "24"}, "03.03.2024"},
      {"14 JUNE 2025", {"14", "06", "25"}, "14.06.2025"},
      {"14 June 1999", {"14", "06", "99"}, "14.06.1999"},
      {"Summer 2024", {"Summer", "2024"}, "Summer 2024"},
      {"5 6 24", {"5", "6", "24"}, "5.6.2024"},
      {"31 February 2024", {"31", "February", "2024"}, "31 February 2024"},
      {"29 february 2024", {"29", "02", "24"}, "29.02.2024"},
      {"", {}, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(stackedDate(c.in), c.stacked) << c.in;
    EXPECT_EQ(numericDate(c.in), c.numeric) << c.in;
  }
}

// Text is recased when its letters are all capitals; one small letter, as in "Anna & BEN", leaves
// it untouched. A capital also follows an apostrophe or a hyphen.
TEST(CoverWords, ScriptCase) {
  struct {
    const char* in;
    const char* want;
  } cases[] = {
      {"ANNA & BEN", "Anna & Ben"},
      {"MCKAY", "Mckay"},
      {"Anna & BEN", "Anna & BEN"},
      {"2024 & 25", "2024 & 25"},
      {"\xC3\x89MILE & ZO\xC3\x89", "\xC3\x89mile & Zo\xC3\xA9"},
      {"O'NEIL-SMITH", "O'Neil-Smith"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(scriptCase(c.in), c.want) << c.in;
    EXPECT_EQ(charCount(scriptCase(c.in)), charCount(c.in)) << c.in;
  }
}

// The client comes first and the project name stands in while the client is empty. Both are
// trimmed, and a combining accent is composed.
TEST(CoverWords, CoupleNamesComeFromTheRecordHandedIn) {
  projects::Project p;
  p.name = "  Summer album ";
  EXPECT_EQ(coupleNames(p), "Summer album");
  p.client = " Anna & Ben\t";
  EXPECT_EQ(coupleNames(p), "Anna & Ben");
  p.client = "Zoe\xCC\x81";
  EXPECT_EQ(coupleNames(p), "Zo\xC3\xA9");
  EXPECT_EQ(coupleNames(std::nullopt), "");
}

// Blank text adds no box, yet the spaces round real text are kept. The new id follows the highest
// present, 7, not the number of boxes.
TEST(CoverWords, AddTextNumbersOnAndSetsSizeInPoints) {
  album::Spread s;
  addText(s, 10, "  ", "#000000", "Outfit", 0, 0, 1, 1, 0.1);
  EXPECT_TRUE(s.texts.empty());
  s.texts.resize(2);
  s.texts[0].id = 3;
  s.texts[1].id = 7;
  addText(s, 10, " Anna ", "#FFFFFF", "Great Vibes", 11, 2, 8, 1.5, 0.05);
  ASSERT_EQ(s.texts.size(), 3u);
  const album::TextBox& t = s.texts.back();
  EXPECT_EQ(t.id, 8);
  EXPECT_EQ(t.text, " Anna ");
  EXPECT_EQ(t.role, "design");
  EXPECT_EQ(t.align, "center");
  EXPECT_EQ(t.font, "Great Vibes");
  EXPECT_EQ(t.colour, "#FFFFFF");
  // The last argument is a share of the 10 inch side, at 72 points to the inch: 0.05 × 10 × 72 =
  // 36.
  EXPECT_NEAR(t.size, 36, 1e-9);
  EXPECT_EQ(t.area, (album::Area{11, 2, 8, 1.5}));
  EXPECT_FALSE(t.bold);
}

}  // namespace
}  // namespace covers
