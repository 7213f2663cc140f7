#include "covers/cover_title.h"

#include <gtest/gtest.h>
#include <hb.h>

#include <cctype>
#include <filesystem>
#include <functional>
#include <random>
#include <sstream>

#include "covers/cover_designs.h"

namespace covers {
namespace {

// A font that no face can measure, not even the fallback.
struct noFont : measurer {
  // A width of 0 is how a measurer says that no font could be had, so callers given this one must
  // fall back on their letter-count estimates or pass the 0 on.
  double inchesAt100(std::string_view, std::string_view) const override { return 0; }
};

// Letters of different widths (0.3 to 0.9 em), so that breaks differ by more than their counts.
struct unevenLetters : measurer {
  // Counts bytes, not characters, so the two bytes of "ë" add two widths where emMeasurer adds
  // one. The unsigned char keeps c % 7 between 0 and 6 for bytes above 127 as well.
  double inchesAt100(std::string_view, std::string_view text) const override {
    double ems = 0;
    for (unsigned char c : text) ems += 0.3 + 0.1 * (c % 7);
    return ems * 100 / 72;
  }
};

// It ignores the family, so the "Outfit" passed throughout has no effect on the numbers. "Ben"
// measures 0.6 × 3 × 100 / 72 = 2.5 inches at 100 points.
const emMeasurer em;

TEST(CoverTextSizes, EstimatesAndMeasures) {
  // With room in page widths the 72s cancel out: "Anna & Ben" is 10 characters, or 6 em, so a room
  // of 0.6 gives the size 0.6 / 6 = 0.1. The estimates divide by 0.62 or 0.42 a letter instead,
  // after trimming the text.
  const noFont none;
  struct {
    const char* name;
    double got, want;
  } cases[] = {
      {"blank counts as one letter", fitted("  ", 1, 5), 1 / 0.62},
      {"blank in script", fittedScript("", 1, 5), 1 / 0.42},
      {"capped", fitted("Anna", 10, 0.2), 0.2},
      {"letters are code points", fitted("Zo\xC3\xA9", 1, 5), 1 / (0.62 * 3)},
      {"script estimate", fittedScript(" Anna & Ben ", 0.84, 1), 0.84 / 4.2},
      {"measured", measuredSize(em, "Outfit", "Anna & Ben", 0.6, 1), 0.6 / 6},
      // The wider line sets the size, not the sum of the two.
      {"two lines", measuredSize(em, "Outfit", "Anna\n& Ben", 0.6, 1), 0.6 / 3},
      {"nothing measured", measuredSize(none, "Outfit", "Anna", 0.6, 1), 0},
      {"capitals measured", capitalSize(em, "anna", 0.24, 1), 0.24 / 2.4},
      // Unmeasured capitals take the estimate, 5 % larger, even past the largest size.
      {"capitals estimated", capitalSize(none, "anna", 10, 0.2), 0.21},
      {"script measured", scriptSize(em, "Anna", 0.24, 1), 0.1},
      {"script estimated", scriptSize(none, "Anna", 0.84, 1), 0.5},
  };
  for (const auto& c : cases) EXPECT_NEAR(c.got, c.want, 1e-12) << c.name;
}

TEST(CoverTextSizes, NamesOnCloth) {
  // With 0.6 em a letter "Anna & Ben" is sized room / 6 on one line; "& Ben" is the wider of the
  // two lines, sized room / 3.
  struct {
    // The line breaks when the one-line size falls below 0.7 of max and there is a second name. A
    // room of 0.24 gives 0.24 / 6 = 0.04, under 0.07, so the names go on two lines at 0.24 / 3 =
    // 0.08. "ANNABELLE" comes out far smaller, yet has nothing to break at.
    const char* names;
    double room, max;
    const char* text;
    double size;
  } cases[] = {
      {"ANNA & BEN", 0.48, 0.1, "Anna & Ben", 0.08},  // 0.08 ≥ 0.7 × 0.1: one line
      {"ANNA & BEN", 0.24, 0.1, "Anna\n& Ben", 0.08},
      {"Anna and Ben", 0.24, 0.1, "Anna\n& Ben", 0.08},
      {"ANNA & BEN", 0.6, 0.1, "Anna & Ben", 0.1},
      {"ANNABELLE", 0.06, 0.1, "Annabelle", 0.06 / 5.4},  // one name never breaks
  };
  for (const auto& c : cases) {
    const sizedText got = namesOnCloth(em, c.names, c.room, c.max);
    EXPECT_EQ(got.text, c.text) << c.names << " " << c.room;
    EXPECT_NEAR(got.size, c.size, 1e-12) << c.names << " " << c.room;
  }
}

TEST(CoverTitle, FlatAndTypedWords) {
  struct {
    const char* in;
    const char* flat;
    // Empty unless at least two lines still hold words once the blank ones are dropped; a single
    // remaining line counts as an ordinary title, free to be broken anew.
    const char* typed;
  } cases[] = {
      {"  Anna \t &  Ben ", "Anna & Ben", ""},
      {"", "", ""},
      {"Anna\n \n", "Anna", ""},  // all but one line blank
      {" Our   day \n\n  Anna  &  Ben ", "Our day Anna & Ben", "Our day\nAnna & Ben"},
      {"one\ntwo\nthree", "one two three", "one\ntwo\nthree"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(flatWords(c.in), c.flat) << c.in;
    EXPECT_EQ(typedSplit(c.in), c.typed) << c.in;
  }
}

TEST(CoverTitle, LineWidthsAndPoints) {
  const noFont none;
  struct {
    const char* name;
    // linesPoints scales from the width at 100 points: "abcd" is 3.333 inches there, so 2 inches
    // allow 60 points. A line of zero width is passed over, which is why a trailing newline
    // changes nothing and an empty text keeps the ceiling of 1000.
    double got, want;
  } cases[] = {
      {"measured", lineInches(em, "Outfit", "Anna", 36, 0), 0.6 * 4 * 36 / 72},
      {"with spacing", lineInches(em, "Outfit", "Anna", 36, 0.1), 0.7 * 4 * 36 / 72},
      // Nothing measures: 0.6 em a character, plus the spacing.
      {"no font", lineInches(none, "Outfit", "Zo\xC3\xA9", 72, 0.05), 0.65 * 3},
      {"empty text", linesPoints(em, "Outfit", "", 2, 0), 1000},
      {"wider line limits", linesPoints(em, "Outfit", "ab\nabcd", 2, 0), 100 * 2 / (0.6 * 4 * 100 / 72)},
      {"capped", linesPoints(em, "Outfit", "a", 100, 0), 1000},
      {"blank line does not limit", linesPoints(em, "Outfit", "abcd\n", 2, 0), 60},
      {"tall", wordsTall(" Anna\n& Ben \n", 36), 2 * 0.6},
      {"blank is not tall", wordsTall(" \n ", 36), 0},
  };
  for (const auto& c : cases) EXPECT_NEAR(c.got, c.want, 1e-9) << c.name;
}

TEST(CoverTitle, SplitTitle) {
  struct {
    const char* text;
    int n;
    // nullopt means that no break into exactly n lines keeps the joining-word rules, or that there
    // are too few words; the function never answers with fewer lines than asked.
    std::optional<std::string> want;
  } cases[] = {
      {"Anna & Ben", 2, "Anna\n& Ben"},
      {"Anna & Ben", 3, std::nullopt},  // the "&" would stand alone
      {"Anna and Ben", 2, "Anna\n& Ben"},
      {"Anna Maria & Ben", 2, "Anna Maria\n& Ben"},
      {"aaaa bb cc", 2, "aaaa\nbb cc"},
      {"aa bb cccc", 2, "aa bb\ncccc"},
      {"aa bbbb cc", 2, "aa\nbbbb cc"},  // equal widths: the shorter first line
      {"two words", 3, std::nullopt},
      {"Anna & Ben", 1, "Anna & Ben"},
      {"", 1, std::nullopt},
      {"Anna", 0, std::nullopt},
      // With a newline the names are not taken apart, but "&" still may not end a line.
      {"Anna &\nBen", 2, "Anna\n& Ben"},
      {"Cats AnD Dogs", 2, "Cats\nAnD Dogs"},
      {"Cats AnD Dogs", 3, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(splitTitle(em, "Outfit", c.text, c.n, 0), c.want) << c.text << " " << c.n;
}

// Every break in the order of increasing first line, then second …, the narrowest widest line
// kept, the first on equal widths: the plain search the fast one must agree with.
std::optional<std::string> everyBreak(const measurer& m, const std::string& text, int n) {
  // One line is the text as it stands, without applying the joining-word rules, so even a lone "&"
  // is accepted here just as splitTitle accepts it.
  if (n == 1) return text.empty() ? std::nullopt : std::optional(text);
  std::vector<std::string> words;
  size_t amp = std::string::npos;
  auto wordsOf = [](const std::string& s) {
    std::vector<std::string> out;
    std::istringstream in(s);
    for (std::string w; in >> w;) out.push_back(w);
    return out;
  };
  // splitTitle takes names apart only in a text without a newline. There is no such check here, so
  // this search may be compared with it only on texts of one line, as the random ones are.
  const twoNames names = splitNames(text);
  if (!names.second.empty()) {
    words = wordsOf(names.first);
    amp = words.size();
    words.push_back("&");
    for (const std::string& w : wordsOf(names.second)) words.push_back(w);
  } else {
    words = wordsOf(text);
  }
  auto joining = [](std::string w) {
    for (char& c : w) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return w == "&" || w == "+" || w == "and";
  };
  std::optional<std::string> best;
  double narrowest = 0;
  std::vector<size_t> cuts;
  // Chooses the cut positions in rising order, one per level, and judges the break once n - 1 cuts
  // are set. Four words in three lines are tried with cuts at 1,2 then 1,3 then 2,3, so shorter
  // first lines come first.
  std::function<void(size_t)> walk = [&](size_t from) {
    if (cuts.size() + 1 == static_cast<size_t>(n)) {
      if (from >= words.size()) return;
      std::vector<size_t> ends = cuts;
      ends.push_back(words.size());
      std::string all;
      double widest = 0;
      size_t a = 0;
      for (size_t i = 0; i < ends.size(); ++i) {
        const size_t b = ends[i];
        // The "&" of split names may begin a line but not lie inside one. Returning here drops
        // just this set of cuts; the loop one level up goes on to the next.
        if (amp != std::string::npos && a < amp && amp < b) return;
        std::string line;
        for (size_t k = a; k < b; ++k) line += (k > a ? " " : "") + words[k];
        if (b - a == 1 && joining(words[a])) return;
        if (i + 1 < ends.size() && joining(words[b - 1])) return;
        // Widths come from the same lineInches call that splitTitle makes for the same words, so
        // equal lines give identical doubles and ties fall alike in both searches.
        widest = std::max(widest, lineInches(m, "Outfit", line, 100, 0));
        all += (i > 0 ? "\n" : "") + line;
        a = b;
      }
      // Strictly narrower, so on equal widths the earlier break stays. With <= the last one would
      // win and "aa bbbb cc" would no longer break after "aa".
      if (!best || widest < narrowest) {
        best = all;
        narrowest = widest;
      }
      return;
    }
    for (size_t b = from + 1; b < words.size(); ++b) {
      cuts.push_back(b);
      walk(b);
      // Takes the cut back so that the next b starts from the same earlier cuts.
      cuts.pop_back();
    }
  };
  walk(0);
  return best;
}

TEST(CoverTitle, SplitTitleAgreesWithTryingEveryBreak) {
  // The joining words are in the list so that the draws run into the rules on "&", "+" and "and"
  // in both cases, and into names that are split.
  const std::vector<std::string> vocabulary = {"Anna", "Ben", "&", "+", "and", "AND", "Our", "wedding", "in", "the",
                                               "hills", "of", "Tuscany", "a", "summer", "to", "remember", "Zoë"};
  // A fixed seed and plain remainders, rather than a library distribution, draw the same texts on
  // every run and platform, so a failure can be repeated.
  std::mt19937 random(57);
  const unevenLetters uneven;
  int found = 0;
  for (int round = 0; round < 600; ++round) {
    const size_t count = 1 + random() % 12;
    std::string text;
    for (size_t i = 0; i < count; ++i) text += (i ? " " : "") + vocabulary[random() % vocabulary.size()];
    // One to five lines for one to twelve words, so some draws ask for more lines than there are
    // words and both searches must refuse.
    const int n = 1 + static_cast<int>(random() % 5);
    for (const measurer* m : {static_cast<const measurer*>(&em), static_cast<const measurer*>(&uneven)}) {
      const auto want = everyBreak(*m, text, n);
      ASSERT_EQ(splitTitle(*m, "Outfit", text, n, 0), want) << text << " into " << n;
      found += want ? 1 : 0;
    }
  }
  // The draw reaches breaks that exist, not only refusals.
  EXPECT_GT(found, 300);
}

TEST(CoverTitle, FitTitle) {
  // "aaaa bbbb" with 0.6 em letters in 3 inches: one line fits at 40 points, two at 90 by width.
  struct {
    const char* name;
    const char* text;
    int n;
    // Heights are written as the size that two lines may reach: 46 × 2.4 / 72 inches holds two
    // lines at 46 points. With prefer 0.85 the bar is 0.85 × 46 = 39.1, which one line at 40
    // clears; at 60 it is 51, and two lines win.
    double height, prefer;
    const char* lines;
    double points;
  } cases[] = {
      {"one line at 40 beats two at 46", "aaaa bbbb", 2, 46 * 2.4 / 72, 0.85, "aaaa bbbb", 40},
      {"two lines at 60 beat one at 40", "aaaa bbbb", 2, 60 * 2.4 / 72, 0.85, "aaaa\nbbbb", 60},
      {"prefer 1 takes the largest", "aaaa bbbb", 2, 46 * 2.4 / 72, 1, "aaaa\nbbbb", 46},
      {"never above the points", "aaaa bbbb", 2, 10, 0.85, "aaaa\nbbbb", 80},
      {"n 1", "aaaa bbbb", 1, 10, 0.85, "aaaa bbbb", 40},
      {"typed lines kept", "aaaa\nbb\ncc", 1, 10, 0.85, "aaaa\nbb\ncc", 80},
      {"typed lines held to the height", " aa \n bb \n cc ", 2, 1.8, 0.85, "aa\nbb\ncc", 36},
      {"empty", "  ", 3, 1, 0.85, "", 80},
  };
  for (const auto& c : cases) {
    const titleFit got = fitTitle(em, "Outfit", c.text, c.n, 3, c.height, 80, 0, c.prefer);
    EXPECT_EQ(got.lines, c.lines) << c.name;
    EXPECT_NEAR(got.points, c.points, 1e-9) << c.name;
    const double lines = static_cast<double>(std::count(got.lines.begin(), got.lines.end(), '\n') + 1);
    EXPECT_NEAR(got.tall, lines * got.points / 72 * 1.2, 1e-9) << c.name;
    // A blank title keeps the full 80 points and the height of one line, 80 / 72 × 1.2 = 1.33
    // inches, which is more than the 1 inch given, so the height limit is checked only where there
    // are words.
    if (!got.lines.empty()) {
      EXPECT_LE(got.tall, c.height + 1e-9) << c.name;
    }
  }
}

TEST(CoverTitle, SplitLikeKeepsTheLineCount) {
  struct {
    // The model lends only its line count, taken after trimming, while the text is flattened
    // first. Where the text cannot be broken into that many lines, it stays on one.
    const char* model;
    const char* text;
    const char* want;
  } cases[] = {
      {"Old\nNames", "Anna   & Ben", "Anna\n& Ben"},
      {" One line ", "Anna & Ben", "Anna & Ben"},
      {"a\nb\nc", "Anna Ben", "Anna Ben"},  // no break into three: one line
  };
  for (const auto& c : cases) EXPECT_EQ(splitLike(em, c.model, c.text), c.want) << c.model;
}

TEST(CoverTitle, WriteWordsNumbersOnAndWritesOnlyTheDesignFields) {
  album::Spread s;
  EXPECT_EQ(writeWords(s, " \n ", "Outfit", "#000000", "left", 0, 0, 1, 36, 0, 0), 0);
  EXPECT_TRUE(s.texts.empty());
  EXPECT_NEAR(writeWords(s, " Anna\n& Ben ", "Great Vibes", "#FFFFFF", "center", 11, 2, 8, 36, 0.05, -3), 1.2, 1e-9);
  ASSERT_EQ(s.texts.size(), 1u);
  // The whole box is compared, so a field that writeWords set beyond these would show up as a
  // difference from a fresh TextBox. The height matches exactly because 2 × 36 / 72 is exactly 1
  // before the factor of 1.2.
  album::TextBox want;
  want.id = 1;
  want.area = {11, 2, 8, 1.2};
  want.text = "Anna\n& Ben";
  want.font = "Great Vibes";
  want.size = 36;
  want.colour = "#FFFFFF";
  want.align = "center";
  want.spacing = 0.05;
  want.rotate = -3;
  want.role = "design";
  EXPECT_EQ(s.texts[0], want);
  // With ids 3 and 7 on the spread the next is 8: it follows the largest id, not the number of
  // boxes, which would give 3.
  s.texts[0].id = 3;
  s.texts.push_back(want);
  s.texts[1].id = 7;
  writeWords(s, "Ben", "Outfit", "#000000", "left", 0, 0, 1, 36, 0, 0);
  EXPECT_EQ(s.texts.back().id, 8);
}

// The advance width of the text at 100 points in the font file, shaped by HarfBuzz on its own with
// pair kerning as the only feature, in inches.
double independentInches(const std::string& file, const std::string& text) {
  hb_blob_t* blob = hb_blob_create_from_file(file.c_str());
  hb_face_t* face = hb_face_create(blob, 0);
  hb_font_t* font = hb_font_create(face);
  const unsigned upem = hb_face_get_upem(face);
  hb_buffer_t* buf = hb_buffer_create();
  hb_buffer_add_utf8(buf, text.c_str(), -1, 0, -1);
  hb_buffer_guess_segment_properties(buf);
  std::vector<hb_feature_t> features;
  // HarfBuzz applies several of these features unless told not to, so they are switched off by
  // name; otherwise ligatures or alternates could change the advances.
  for (const char* f : {"-liga", "-clig", "-calt", "-rlig", "-dlig", "-ccmp", "-locl", "-curs", "-swsh", "-salt", "+kern"}) {
    hb_feature_t one;
    if (hb_feature_from_string(f, -1, &one)) features.push_back(one);
  }
  hb_shape(font, buf, features.data(), static_cast<unsigned>(features.size()));
  unsigned n = 0;
  const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, &n);
  double units = 0;
  for (unsigned i = 0; i < n; ++i) units += pos[i].x_advance;
  hb_buffer_destroy(buf);
  hb_font_destroy(font);
  hb_face_destroy(face);
  hb_blob_destroy(blob);
  // A new HarfBuzz font is scaled to its units per em, so the summed advances divided by upem are
  // ems; 100 / 72 turns these into inches at 100 points.
  return upem == 0 ? 0 : units / upem * 100 / 72;
}

TEST(CoverTextFonts, CarriedFontsMeasureLikeTheirAdvances) {
  const std::string carried = std::string(TV_SOURCE_DIR) + "/fonts/";
  const faceMeasurer real;
  const double script = textInches(real, "Great Vibes", "Anna & Ben");
  const double want = independentInches(carried + "GreatVibes-Regular.ttf", "Anna & Ben");
  // Stops the test here if nothing was measured, since the tolerance below is a share of this
  // width.
  ASSERT_GT(want, 0);
  EXPECT_NEAR(script, want, want * 0.005);
  // Asked again it answers from what it kept.
  EXPECT_EQ(textInches(real, "Great Vibes", "Anna & Ben"), script);
  EXPECT_EQ(textInches(real, "Great Vibes", ""), 0);

  // A family the computer lacks measures in the default family.
  const double missing = textInches(real, "No Such Family", "Anna & Ben");
  // Holds whether or not Georgia is installed, as both requests end at the same face, so it comes
  // before the skip.
  EXPECT_EQ(missing, textInches(real, "Georgia", "Anna & Ben"));
  // Where Georgia is present it is measured itself, and the comparison with the carried Gelasio
  // file below would not apply.
  if (fonts::find("georgia.ttf")) GTEST_SKIP() << "this computer has Georgia itself";
  const double gelasio = independentInches(carried + "Gelasio-Regular.ttf", "Anna & Ben");
  EXPECT_NEAR(missing, gelasio, gelasio * 0.005);
  EXPECT_NE(missing, script);
}

}  // namespace
}  // namespace covers
