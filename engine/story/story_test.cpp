/*
 * Checks pauses, moments, room, spread sizes, ordering and sharing on small made-up sequences.
 * Helpers build photos from capture seconds or gaps and turn results into text, so that one table
 * can hold cases of different result types. A second test runs the sharing over many spread counts
 * and wanted ranges and checks only that no photo is lost, repeated or moved.
 */
#include "story/story.h"

#include <gtest/gtest.h>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <optional>

namespace story {
namespace {

// Photos taken at these seconds after a start; none for a photo without a capture time.
std::vector<photo::Photo> takenAt(const std::vector<std::optional<double>>& seconds) {
  // A fixed start keeps the results independent of the clock; only differences between times
  // matter.
  const core::Time start = core::Time::from_civil(2026, 6, 20, 14, 0, 0, 0, 0);
  std::vector<photo::Photo> out;
  for (size_t i = 0; i < seconds.size(); ++i) {
    photo::Photo p;
    p.ID = static_cast<int64_t>(i);
    if (seconds[i]) {
      p.HasTime = true;
      // Whole nanoseconds hold quarter seconds exactly, so 7.25 − 5.5 comes back as 1.75 and can
      // be compared as text.
      p.TakenAt = start.add_ns(static_cast<int64_t>(*seconds[i] * 1e9));
    }
    out.push_back(p);
  }
  return out;
}

// Photos with these gaps between neighbours (the first at 0).
std::vector<photo::Photo> withGaps(const std::vector<double>& gaps) {
  // Starting from 0 gives one photo more than there are gaps, and means at.back() always holds a
  // value.
  std::vector<std::optional<double>> at{0.0};
  for (double g : gaps) at.push_back(*at.back() + g);
  return takenAt(at);
}

// Every face gets the same width, so that width is also the widest one roomFor finds.
photo::Photo withFaces(int count, double width, bool judged, double sharpness, bool pending = false) {
  photo::Photo p;
  p.Judged = judged;
  p.Sharpness = sharpness;
  p.FacesPending = pending;
  for (int i = 0; i < count; ++i) {
    photo::Face f;
    f.W = width;
    p.Faces.push_back(f);
  }
  return p;
}

// fmt writes a double in its shortest exact form, so 0.8 shows as 0.8 and 1.0 as 1.
std::string text(const auto& v) { return fmt::format("{}", fmt::join(v, " ")); }

// Takes turns and apart weights from Arrange, as they must match the order of the photos shared.
// Without chapters that is the given order, so the printed positions are also photo ids.
std::string shared(const std::vector<photo::Photo>& photos, int64_t spreads, story::Range wanted) {
  Arrangement a = Arrange(photos, {}, nullptr);
  std::string out;
  for (const auto& s : ShareArranged(photos, spreads, wanted, a.turns, a.apart)) out += "[" + text(s) + "]";
  return out;
}

// Chapters 0 and 1 give 2, which can't be mistaken for the 30 of a long pause.
double twiceApart(int64_t before, int64_t after) { return 2.0 * static_cast<double>(before + after); }

// The moments of photos held elsewhere, read through pointers to them.
std::vector<int64_t> momentsThrough(const std::vector<photo::Photo>& photos) {
  // The pointers stay valid because photos outlives this vector.
  std::vector<const photo::Photo*> held;
  for (const auto& p : photos) held.push_back(&p);
  return Moments(held);
}

TEST(Story, PausesMomentsRoomAndSharing) {
  const auto untimed = takenAt({std::nullopt, std::nullopt, std::nullopt, std::nullopt});
  // The usual gap is 10 s, so the long pause is 900 s.
  const auto exactlyLong = withGaps({10, 10, 10, 900, 10});
  // Sorted, the gaps are four of 150, then 899 and 900. Index 3 holds 150, and 6 × 150 just meets
  // the 900 s floor, so 899 falls one second short.
  const auto usual150 = withGaps({150, 150, 150, 899, 150, 900});
  // A usual gap of 200 s makes the long pause 1200 s.
  const auto usual200 = withGaps({200, 200, 200, 900, 200, 1200});
  // The backward step is no known gap: usual comes from the three gaps of 10, and -500 gives
  // strength 0.
  const auto backwards = withGaps({10, -500, 10, 10});
  // Eight photos with a long pause before photo 3. On two spreads, breaking there costs 1.25 for
  // uneven room, while 4 + 4 costs 2 for its weak turn and 30 for the pause inside the first
  // spread.
  const auto pauseBefore3 = withGaps({10, 10, 2000, 10, 10, 10, 10});
  // The order 1 3 0 2 puts the times at 2, 4, 1 and 3 s. The chapter changes before the third of
  // these, where the backward gap gives 0 and the change raises the turn to 0.8.
  Arrangement byChapter = Arrange(takenAt({1.0, 2.0, 3.0, 4.0}), {1, 0, 1, 0}, twiceApart);
  // Two chapters for four photos: the lengths differ, so Arrange ignores the chapters and never
  // calls twiceApart.
  Arrangement otherLength = Arrange(takenAt({1.0, 2.0, 3.0, 4.0}), {1, 0}, twiceApart);

  struct Case {
    const char* what;
    std::string got;
    std::string want;
  };
  const Case cases[] = {
      {"gaps, times missing", text(secondsBetween(takenAt({0.0, std::nullopt, 5.5, 7.25}))), "-1 -1 -1 1.75"},
      {"no time: one moment", text(Moments(untimed)), "0 0 0 0"},
      {"no time: inner turns 0", text(pageTurnStrength(untimed)), "1 0 0 0 1"},
      {"no time: no apart weight", text(Arrange(untimed, {}, nullptr).apart), "0 0 0 0 0"},
      {"exactly long: moments", text(Moments(exactlyLong)), "0 0 0 0 1 1"},
      {"exactly long: turns", text(pageTurnStrength(exactlyLong)), "1 0 0 0 1 0 1"},
      {"exactly long: apart", text(Arrange(exactlyLong, {}, nullptr).apart), "0 0 0 0 30 0 0"},
      {"usual 150: 900 is long, 899 not", text(Moments(usual150)), "0 0 0 0 0 0 1"},
      {"usual 200: 900 is not long", text(Moments(usual200)), "0 0 0 0 0 0 1"},
      {"held elsewhere: no time", text(momentsThrough(untimed)), "0 0 0 0"},
      {"held elsewhere: 900 is long, 899 not", text(momentsThrough(usual150)), "0 0 0 0 0 0 1"},
      {"held elsewhere: 900 is not long", text(momentsThrough(usual200)), "0 0 0 0 0 0 1"},
      {"usual 200: pause scale", fmt::format("{}", measurePauses(secondsBetween(usual200)).longPause), "1200"},
      {"even count: upper middle", fmt::format("{}", measurePauses({-1, 4, 1, 3, 2}).usual), "3"},
      {"no gap known", fmt::format("{}", measurePauses({-1, -1}).known), "false"},
      {"backwards: no turn", text(pageTurnStrength(backwards)), "1 0 0 0 0 1"},
      // More spreads than photos: one photo each.
      {"more spreads than photos", shared(takenAt({1.0, 2.0, 3.0}), 5, {}), "[0][1][2]"},
      {"one spread", shared(takenAt({1.0, 2.0, 3.0}), 1, {}), "[0 1 2]"},
      // A strong pause beats an even split: 3 + 5 rather than 4 + 4.
      {"break at the pause", shared(pauseBefore3, 2, {}), "[0 1 2][3 4 5 6 7]"},
      {"even split without a pause", shared(withGaps({10, 10, 10, 10, 10, 10, 10}), 2, {}), "[0 1 2 3][4 5 6 7]"},
      // A wanted most of 2 leaves no choice: the pause falls inside a spread.
      {"wanted most respected", shared(pauseBefore3, 4, {1, 2}), "[0 1][2 3][4 5][6 7]"},
      {"open most: 8 at least", fmt::format("{}", workableSize({0, 0}, 10, 5).Most), "8"},
      {"open most: twice the share", fmt::format("{}", workableSize({0, 0}, 30, 3).Most), "20"},
      {"fewest below the share", fmt::format("{}", workableSize({3, 0}, 10, 5).Fewest), "2"},
      {"fewest of an unset range", fmt::format("{}", workableSize({0, 0}, 10, 5).Fewest), "1"},
      {"most widened to the share", fmt::format("{}", workableSize({1, 4}, 30, 5).Most), "6"},
      {"chapters: order", text(byChapter.order), "1 3 0 2"},
      {"chapters: turns", text(byChapter.turns), "1 0 0.8 0 1"},
      {"chapters: apart", text(byChapter.apart), "0 0 2 0 0"},
      {"chapters of another length: order", text(otherLength.order), "0 1 2 3"},
      {"chapters of another length: apart", text(otherLength.apart), "0 0 0 0 0"},
      {"room: strong few faces", fmt::format("{}", roomFor(withFaces(2, 0.2, true, 0.6))), "2.4"},
      {"room: weak few faces", fmt::format("{}", roomFor(withFaces(2, 0.2, true, 0.5))), "1"},
      {"room: unjudged", fmt::format("{}", roomFor(withFaces(1, 0.2, false, 0.9))), "1"},
      {"room: small faces", fmt::format("{}", roomFor(withFaces(1, 0.09, true, 0.9))), "1"},
      {"room: no faces", fmt::format("{}", roomFor(withFaces(0, 0, true, 0.9))), "0.55"},
      {"room: faces pending", fmt::format("{}", roomFor(withFaces(0, 0, true, 0.9, true))), "1"},
      {"room: crowd", fmt::format("{}", roomFor(withFaces(5, 0.04, true, 0.9))), "0.55"},
      {"room: four small faces", fmt::format("{}", roomFor(withFaces(4, 0.04, true, 0.9))), "1"},
  };
  // EXPECT lets the remaining rows run after a mismatch, and what names the row that failed.
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want) << c.what;

  photo::Photo notAFace = withFaces(1, 0.3, true, 0.9);
  // Ignoring its only face leaves the photo with no faces and none pending, hence 0.55.
  notAFace.Faces[0].NotFace = true;
  EXPECT_EQ(roomFor(notAFace), 0.55);
}

// Every share covers each photo once, in order: the first spread starts at photo 0 and the last
// ends with the last photo, whatever the spreads, sizes and pauses.
TEST(Story, SharesCoverEveryPhotoInOrder) {
  std::vector<double> gaps;
  // Gives 61 photos: a 3000 s pause at every eleventh gap, starting with the first, among gaps of
  // 5 to 8 s, so the long pause is 900 s.
  for (int i = 0; i < 60; ++i) gaps.push_back(i % 11 == 0 ? 3000 : 5 + i % 4);
  const auto photos = withGaps(gaps);
  const int64_t n = static_cast<int64_t>(photos.size());
  Arrangement a = Arrange(photos, {}, nullptr);
  // 1 puts everything on one spread, 61 gives one photo each, and 100 is cut to 61.
  for (int64_t spreads : {1, 2, 7, 20, 61, 100}) {
    // An unset, a closed, an open and a fixed range. On 7 spreads the average is about 8.7, so {9,
    // 9} is widened to allow 8 or 9 photos; nines alone would need 63.
    for (story::Range wanted : {story::Range{}, story::Range{2, 5}, story::Range{4, 0}, story::Range{9, 9}}) {
      auto share = ShareArranged(photos, spreads, wanted, a.turns, a.apart);
      ASSERT_EQ(static_cast<int64_t>(share.size()), std::min(spreads, n));
      int64_t next = 0;
      for (const auto& s : share) {
        ASSERT_FALSE(s.empty());
        // next runs on across the spreads, so a skipped, repeated or swapped photo breaks the
        // match, also where two spreads meet.
        for (int64_t i : s) EXPECT_EQ(i, next++);
      }
      // Catches photos missing at the end, which the loop above can't notice.
      EXPECT_EQ(next, n) << spreads << " spreads, " << wanted.Text();
    }
  }
}

}  // namespace
}  // namespace story
