/*
 * Pins how cover words are carried from old names, dates and occasions to new ones, down to
 * capitals, line breaks and separators. Small hand-built spreads are reworded and their box texts
 * compared in order, so a box that is lost or moved fails as well. Beside the words that must
 * change stand ones that must not: boxes without the design role, spreads that are no cover, and
 * longer words that merely begin like a form. A fixed measurer is passed wherever rewording takes
 * one, in place of the default font measurer.
 */
#include <gtest/gtest.h>

#include <memory>

#include "studio/edit/cover_words.h"

namespace studio {
namespace {

const covers::emMeasurer em;

// Gives the box the role "design", without which rewording passes it by; `wrote` stays empty
// unless a test is about it.
album::TextBox designBox(std::string text, std::string wrote = {}) {
  album::TextBox t;
  t.text = std::move(text);
  t.wrote = std::move(wrote);
  t.role = "design";
  return t;
}

// One design box per text, in the given order. Tests that need a spread that is no cover blank
// `kind` afterwards.
album::Spread coverOf(const std::vector<std::string>& texts) {
  album::Spread s;
  s.kind = "cover";
  for (const std::string& t : texts) s.texts.push_back(designBox(t));
  return s;
}

std::vector<std::string> textsOf(const album::Spread& s) {
  std::vector<std::string> out;
  for (const album::TextBox& t : s.texts) out.push_back(t.text);
  return out;
}

TEST(CoverWords, FormsOfNamesAndDate) {
  const auto f = coverWordForms("Anna & Ben", "14 June 2025");
  // Positions count from one. A form at p comes back in capitals at p + 18 and in script case at p
  // + 36, so the date at 6 is also at 24 and 42.
  const std::vector<std::pair<size_t, std::string>> want = {
      {1, "Anna & Ben"}, {2, "Anna & Ben"}, {3, "Anna"},     {4, "Ben"},        {5, "A & B"},
      {6, "14 June 2025"}, {7, "14.06.2025"}, {8, "2025"}, {9, "14"},         {10, "06"},
      {11, "25"},        {12, "2025"},     {13, "\u201925"}, {14, "A"},         {15, "A"},
      {16, "B"},         {17, "anna & ben"}, {18, "anna & ben"}, {20, "ANNA & BEN"}, {24, "14 JUNE 2025"},
      {23, "A & B"},     {38, "Anna & Ben"}, {42, "14 June 2025"}, {54, "Anna & Ben"}};
  for (const auto& [position, form] : want) EXPECT_EQ(f[position - 1], form) << "form " << position;

  // Without names the cover speaks of "Our Story"; a name with a number gives the number.
  const auto none = coverWordForms("", "");
  // Indexes here count from zero: 1 is form 2, both names, while 5 and 11 are the date and the
  // year, empty when no date is given.
  EXPECT_EQ(none[1], "Our & Story");
  EXPECT_EQ(none[5], "");
  EXPECT_EQ(none[11], "");
  EXPECT_EQ(coverWordForms("Class of 2024", "")[13], "2024");
  // A single name has no second name and no pair of initials, so forms 4 and 5 are empty rather
  // than repeating the first.
  EXPECT_EQ(coverWordForms("Anna", "")[3], "");
  EXPECT_EQ(coverWordForms("Anna", "")[4], "");
}

TEST(CoverWords, NewNamesRewriteEveryFormAndLeaveOtherWords) {
  struct rewordCase {
    std::string before, after;
  };
  // "  A " matches once its spaces are trimmed, and loses them. "Alphabet" guards the one-letter
  // forms: an initial may not match inside a word, though full names are found inside a longer
  // line.
  const std::vector<rewordCase> cases = {
      {"ANNA & BEN", "CLARA & DAN"},
      {"Anna", "Clara"},
      {"A & B", "C & D"},
      {"A", "C"},
      {"  A ", "C"},
      {"Alphabet", "Alphabet"},
      {"anna & ben", "clara & dan"},
      {"The wedding of Anna & Ben", "The wedding of Clara & Dan"},
      {"14 JUNE 2025", "14 JUNE 2025"},
  };
  album::Spread s;
  for (const auto& c : cases) s.texts.push_back(designBox(c.before));
  // No role is set, so this box must keep its text although "Anna" is a form of the old names.
  album::TextBox mine;
  mine.text = "Anna";
  s.texts.push_back(mine);
  reword(s, "Anna & Ben", "14 JUNE 2025", "Clara & Dan", "14 JUNE 2025", true, em);
  for (size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(s.texts[i].text, cases[i].after) << cases[i].before;
  EXPECT_EQ(s.texts.back().text, "Anna") << "words the photographer added are not the design's";
}

TEST(CoverWords, NamesBrokenIntoLinesStayBroken) {
  // The line break stands where the old names have a space; it must still match, and the new names
  // must break at the same place.
  album::Spread s = coverOf({"Anna\n& Ben"});
  reword(s, "Anna & Ben", "", "Clara & Dan", "", true, em);
  EXPECT_EQ(s.texts[0].text, "Clara\n& Dan");
}

TEST(CoverWords, NewNamesAndDateRewriteInOnePass) {
  // Each box holds another form of the date. The numeric one pads day and month to two digits, so
  // "2 MAY 2026" becomes "02.05.2026".
  album::Spread s = coverOf({"ANNA & BEN \u00b7 14 JUNE 2025", "14.06.2025", "2025", "\u201925", "25"});
  s.texts[0].wrote = "ANNA & BEN \u00b7 14 JUNE 2025";
  reword(s, "Anna & Ben", "14 JUNE 2025", "Clara & Dan", "2 MAY 2026", true, em);
  EXPECT_EQ(textsOf(s), (std::vector<std::string>{"CLARA & DAN \u00b7 2 MAY 2026", "02.05.2026", "2026",
                                                  "\u201926", "26"}));
  EXPECT_EQ(s.texts[0].wrote, "CLARA & DAN \u00b7 2 MAY 2026") << "a reworded line is no typed line";

  // With `alsoWrote` false the text is reworded but the record of what the design wrote keeps the
  // old names.
  album::Spread kept = coverOf({"ANNA & BEN"});
  kept.texts[0].wrote = "ANNA & BEN";
  reword(kept, "Anna & Ben", "", "Clara & Dan", "", false, em);
  EXPECT_EQ(kept.texts[0].wrote, "ANNA & BEN");
}

// An open album with a cover and one plain spread, over photos taken on 14 June 2025.
struct wordsAlbum {
  session sess;
  wordsAlbum() {
    auto a = std::make_shared<album::Album>();
    a->spec = album::NewSpec(12, 12, 2);
    for (int64_t i = 0; i < 3; ++i) {
      photo::Photo p;
      p.ID = i;
      p.HasTime = true;
      // Three photos a minute apart on one day, which gives the shoot date that a blank date falls
      // back to.
      p.TakenAt = core::Time::from_civil(2025, 6, 14, 12, static_cast<int>(i), 0, 0, 0);
      a->photos.push_back(p);
    }
    a->spreads.push_back(coverOf({"ANNA & BEN", "14 JUNE 2025"}));
    a->spreads.push_back(coverOf({"ANNA & BEN"}));
    // Made with the same design words as the cover, so that only its kind can keep it from being
    // reworded.
    a->spreads.back().kind = "";
    sess.design = a;
    // These must agree with the cover's boxes, since they are the old words whose forms are looked
    // for.
    sess.designNames = "Anna & Ben";
    sess.designDate = "14 JUNE 2025";
  }
  const album::Album& a() const { return *sess.design; }
};

TEST(CoverWords, SettingCoverWords) {
  {
    wordsAlbum w;
    // Names and date are trimmed and the date is put in capitals before use.
    EXPECT_TRUE(setCoverWords(w.sess, " Clara & Dan ", " 2 may 2026", em));
    EXPECT_EQ(textsOf(w.a().spreads[0]), (std::vector<std::string>{"CLARA & DAN", "2 MAY 2026"}));
    EXPECT_EQ(textsOf(w.a().spreads[1]), (std::vector<std::string>{"ANNA & BEN"})) << "only covers";
    EXPECT_EQ(w.a().coverDate, "2 MAY 2026");
    EXPECT_EQ(w.sess.designNames, "Clara & Dan");
    EXPECT_EQ(w.sess.designDate, "2 MAY 2026");
  }
  {
    // Blank names keep the names; only the date changes.
    wordsAlbum w;
    // False speaks of the names alone; the date on the cover has still changed.
    EXPECT_FALSE(setCoverWords(w.sess, "  ", "3 March 2024", em));
    EXPECT_EQ(textsOf(w.a().spreads[0]), (std::vector<std::string>{"ANNA & BEN", "3 MARCH 2024"}));
    EXPECT_EQ(w.sess.designNames, "Anna & Ben");
  }
  {
    // The shoot's own day is no cover date of its own, and a blank date is the shoot's day.
    wordsAlbum w;
    // Set beforehand to show that choosing the shoot date clears an earlier cover date, even when
    // typed in small letters.
    w.sess.design->coverDate = "1 JANUARY 2020";
    EXPECT_FALSE(setCoverWords(w.sess, "Anna & Ben", "14 june 2025", em));
    EXPECT_EQ(w.a().coverDate, "");
    EXPECT_EQ(w.sess.designDate, "14 JUNE 2025");
    // Only the session's date is moved; the boxes still read 14 JUNE 2025, so just the two date
    // fields are checked.
    w.sess.designDate = "2 MAY 2026";
    (void)setCoverWords(w.sess, "", "", em);
    EXPECT_EQ(w.sess.designDate, "14 JUNE 2025");
    EXPECT_EQ(w.a().coverDate, "");
  }
}

TEST(CoverWords, OccasionTable) {
  EXPECT_EQ(covers::occasionFor("burial"), (occasion{"Celebrating a life", "In memory", "In loving memory", "In loving", "Memory"}));
  EXPECT_EQ(covers::occasionFor("wedding").overSecond, "Wedding");
  // The lookup is exact: "Wedding" with a capital is no kind and gets the default, as blank and
  // unknown kinds do.
  for (std::string_view other : {"", "Wedding", "party"}) {
    EXPECT_EQ(covers::occasionFor(other), (occasion{"A celebration", "Celebration", "Our story", "A", "Celebration"})) << other;
  }
  EXPECT_EQ(covers::occasionKinds(), (std::vector<std::string>{"birthday", "burial", "corporate", "fashion", "lifestyle",
                                                       "portrait", "traditional", "wedding"}));
}

TEST(CoverWords, OccasionWordsSwapWholeAndBeforeADate) {
  // A line changes when it is the whole phrase, one of its stacked halves, or the phrase followed
  // by " · " and a date. "Our wedding day" goes on differently and stays.
  album::Spread s = coverOf({"OUR WEDDING", " Our wedding \u00b7 2025", "Our wedding day", "Wedding", "Our"});
  s.texts[0].wrote = "OUR WEDDING";
  album::TextBox mine;
  mine.text = "Our wedding";
  s.texts.push_back(mine);
  rewordOccasion(s, covers::occasionFor("wedding"), covers::occasionFor("birthday"));
  EXPECT_EQ(textsOf(s), (std::vector<std::string>{"HAPPY BIRTHDAY", "Happy birthday \u00b7 2025", "Our wedding day",
                                                  "Birthday", "Happy", "Our wedding"}));
  // There is no `alsoWrote` here: the text changes and the record of what was written does not.
  EXPECT_EQ(s.texts[0].wrote, "OUR WEDDING");
}

TEST(CoverWords, MendingAContinuedAlbum) {
  album::Album a;
  // "A" is the initial of Anna. "A CELEBRATION" belongs to the default occasion, which is no kind
  // of the table, so mending leaves it.
  a.spreads.push_back(coverOf({"OUR WEDDING", "Our wedding \u00b7 2025", "A", "A CELEBRATION"}));
  album::Spread plain = coverOf({"OUR WEDDING"});
  plain.kind = "";
  a.spreads.push_back(plain);

  album::Album alone = a;
  mendCoverWords(alone, covers::occasionFor("birthday"), "Anna");
  EXPECT_EQ(textsOf(alone.spreads[0]),
            (std::vector<std::string>{"HAPPY BIRTHDAY", "Happy birthday \u00b7 2025", "A CELEBRATION"}));
  EXPECT_EQ(textsOf(alone.spreads[1]), (std::vector<std::string>{"OUR WEDDING"}));

  // Two names: their initial stays.
  album::Album two = a;
  mendCoverWords(two, covers::occasionFor("birthday"), "Anna & Ben");
  // Four boxes, against three for the single name above.
  EXPECT_EQ(textsOf(two.spreads[0]).size(), 4u);
}

TEST(CoverWords, NamesOfARecordAndARenamedCover) {
  projects::Project p;
  p.name = " Summer album ";
  EXPECT_EQ(namesOf(p), "Summer album");
  p.client = " Anna & Ben ";
  EXPECT_EQ(namesOf(p), "Anna & Ben");

  album::Album a;
  a.spreads.push_back(coverOf({"ANNA & BEN \u00b7 14 JUNE 2025", "A & B"}));
  EXPECT_TRUE(rewordRenamed(a, "Anna & Ben", "Clara & Dan", em));
  EXPECT_EQ(textsOf(a.spreads[0]), (std::vector<std::string>{"CLARA & DAN \u00b7 14 JUNE 2025", "C & D"}));
  // The answer tells whether the first spread was a cover, so the same spread gives false once its
  // kind is blank.
  a.spreads[0].kind = "";
  EXPECT_FALSE(rewordRenamed(a, "Clara & Dan", "Eve", em));
}

}  // namespace
}  // namespace studio
