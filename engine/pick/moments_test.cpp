/*
 * Checks the sharing of a count over moments, step by step and through the whole pick. Small
 * helpers build the input, call one function and turn its result into text, so that an expectation
 * fits in one table row. The first test gathers the quota, closeness, coverage and rescue cases;
 * the second covers shoots in which no photo is worth anything. Outcomes hang on the angles, times
 * and sharpness given to shoot().
 */
#include <gtest/gtest.h>

#include "pick/pick.h"
#include "pick/shots_testing.h"

namespace pick {
namespace {

using testing::Shot;
using testing::shoot;
using testing::text;

// Positions run on from one moment to the next, so sizes 2 and 1 give [0 1] [2]. momentQuotas
// reads only the sizes.
std::vector<Positions> picksOfSizes(const std::vector<int>& sizes) {
  std::vector<Positions> out;
  int64_t next = 0;
  for (int n : sizes) {
    Positions p;
    for (int i = 0; i < n; ++i) p.push_back(next++);
    out.push_back(p);
  }
  return out;
}

std::string quotas(const std::vector<int>& sizes, const std::vector<double>& weights, int64_t count) {
  return text(momentQuotas(picksOfSizes(sizes), weights, count));
}

// Groups [0 1] [2] [3] [4], all with pictures: 2 is fairly like 0, 4 fairly like 3, and the
// two pairs are unlike.
std::vector<photo::Photo> spread() {
  // Photos 3 and 4 are 30 degrees apart, the angle whose closeness is expected as 0.559 below, so
  // each covers about half of the other.
  return shoot({{.angle = 0, .print = 1}, {.angle = 0, .print = 1}, {.angle = 25}, {.angle = 90}, {.angle = 120}});
}

// Treats the whole shoot as one moment. The picks are one per group, but coverage is measured over
// all photos, so a pick also gains from the group mates it stands for.
std::string covered(const std::vector<photo::Photo>& photos, int64_t quota) {
  Groups groups = nearCopyGroups(photos);
  GroupPicks gp = bestOfEachGroup(photos, groups);
  Positions all;
  for (size_t i = 0; i < photos.size(); ++i) all.push_back(static_cast<int64_t>(i));
  return text(coverPart(photos, {}, picturesOf(photos), groupNumbers(groups, photos.size()), gp.picks, all, quota));
}

// Photos a minute apart, less sharp one after another, with these moment words.
std::string kept(const std::vector<std::string>& words, const Positions& chosen, std::vector<Shot> shots = {}) {
  // Falling sharpness makes the earlier of two photos the worthier: a rescue takes the first photo
  // of its moment, and the latest spare photo gives way. A case passes its own shots when it needs
  // rejected photos or a shoot whose length differs from the words.
  if (shots.empty()) {
    for (size_t i = 0; i < words.size(); ++i) shots.push_back({.at = 60.0 * i, .sharp = 0.9 - 0.05 * i});
  }
  auto photos = shoot(shots);
  Positions picks;
  for (size_t i = 0; i < photos.size(); ++i) picks.push_back(static_cast<int64_t>(i));
  return text(everyMomentKept(photos, {}, words, picks, chosen));
}

TEST(Moments, SharingThePicksOverMoments) {
  // The second photo is half alike; the third is the second's picture 40 minutes later.
  const auto timed = shoot({{.at = 0, .angle = 0}, {.at = 0, .angle = 30}, {.at = 2400, .angle = 30}});
  const auto groupsOfTimed = groupNumbers(nearCopyGroups(timed), timed.size());
  const auto picturesOfTimed = picturesOf(timed);
  auto near = [&](int64_t a, int64_t b) {
    return fmt::format("{:.3f}", closeness(timed, picturesOfTimed, groupsOfTimed, a, b));
  };
  auto halfWithPictures = spread();
  // Leaves pictures on 0 and 2 alone. Two of five is under half, so coverPart goes by worth
  // instead of coverage.
  for (int i : {1, 3, 4}) halfWithPictures[static_cast<size_t>(i)].Picture.clear();
  std::vector<Shot> rejectedToasts;
  // The rejected photos 3 and 4 are the ones named toast in the case that uses these shots, so
  // that moment has no candidate at all.
  for (int i = 0; i < 5; ++i) rejectedToasts.push_back({.at = 60.0 * i, .sharp = 0.9 - 0.05 * i, .rejected = i >= 3});
  // Two long pauses: moments [0 1 2] [3 4] [5].
  std::vector<Shot> threeMoments;
  for (double at : {0, 60, 120, 2000, 2060, 4000}) threeMoments.push_back({.at = at, .sharp = 0.9 - at / 10000});
  const auto momentShoot = shoot(threeMoments);
  // For a count of 3 the moments are worth 2.682, 1.394 and 0.5, which gives shares of about 1.76,
  // 0.91 and 0.33. One place is given outright; the other two go to the second moment and then the
  // first, hence 0 1 and 3.
  auto fair = [&](int64_t count) {
    Groups g = nearCopyGroups(momentShoot);
    return text(fairShareByMoment(momentShoot, {}, g, bestOfEachGroup(momentShoot, g).picks, count));
  };

  struct Case {
    const char* what;
    std::string got;
    std::string want;
  };
  // In the first coverage case, photo 2 has little left to gain once 0 is taken, while 3 and 4
  // gain equally and the earlier wins. In the case with three z photos, z is served first and
  // takes the slot of 0; solo stays as the only chosen photo of its word, so nothing is left to
  // spare for a and b.
  const Case cases[] = {
      {"a moment without weight gets none", quotas({2, 1, 2}, {1, 0, 1}, 2), "1 0 1"},
      {"the rest to the largest remainders, the first on a tie", quotas({3, 3, 3}, {1, 1, 1}, 4), "2 1 1"},
      {"remainders first", quotas({3, 3, 3}, {1, 1, 1}, 8), "3 3 2"},
      {"then the earliest with room", quotas({3, 5}, {3, 1}, 7), "3 4"},
      {"never more than the picks", quotas({1, 2}, {1, 1}, 9), "1 2"},
      {"fair share by moment, in moment order", fair(3), "0 1 3"},
      {"fair share of every pick", fair(6), "0 1 2 3 4 5"},
      {"closeness of the same photo", near(0, 0), "1.000"},
      {"closeness of half-alike photos at one time", near(0, 1), "0.559"},
      {"closeness decays with minutes", near(1, 2), "0.200"},
      {"closeness without time is capped", fmt::format("{:.3f}", closeness(shoot({{.angle = 0}, {.angle = 0}}),
                                                                           picturesOf(shoot({{.angle = 0}, {.angle = 0}})),
                                                                           {0, 1}, 0, 1)),
       "0.990"},
      {"closeness of group mates", fmt::format("{:.3f}", closeness(spread(), picturesOf(spread()), {0, 0, 1, 2, 3}, 0, 1)),
       "1.000"},
      {"closeness of unlike photos", fmt::format("{:.3f}", closeness(spread(), picturesOf(spread()), {0, 0, 1, 2, 3}, 0, 3)),
       "0.000"},
      {"closeness without a picture", fmt::format("{:.3f}", closeness(halfWithPictures, picturesOf(halfWithPictures),
                                                                      {0, 0, 1, 2, 3}, 2, 1)),
       "0.000"},
      // Coverage: after 0 (which covers its mate 1 fully and 2 largely) the unlike side gains more.
      {"coverage with most photos seen", covered(spread(), 2), "0 3"},
      {"worthiest first with half seen", covered(halfWithPictures, 2), "0 2"},
      {"quota 0", covered(spread(), 0), ""},
      {"quota above the picks", covered(spread(), 9), "0 2 3 4"},
      {"a named moment rescued", kept({"", "", "", "toast", "toast"}, {0, 1}), "0 3"},
      {"one photo of a name is no moment", kept({"", "", "", "cake", ""}, {0, 1}), "0 1"},
      {"the larger moment first, then by name", kept({"", "solo", "b", "b", "a", "a", "z", "z", "z"}, {0, 1}), "6 1"},
      {"equal counts by name", kept({"", "", "b", "b", "a", "a"}, {0}), "4"},
      {"a rescued photo is not given up", kept({"", "x", "x", "y", "y"}, {0}), "1"},
      {"rejected photos are never rescued", kept({"", "", "", "toast", "toast"}, {0, 1}, rejectedToasts), "0 1"},
      {"moment words of another length", kept({"", "toast", "toast"}, {0}, std::vector<Shot>(4, Shot{})), "0"},
      {"nothing chosen", kept({"", "toast", "toast"}, {}), ""},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
}

// When every pick is worth nothing, the moments share the count by their numbers of picks,
// and the sharing always ends.
TEST(Moments, QuotasWithoutAnyWorthShareByCount) {
  // By pick counts the shares are 1.5 and 0.5. The remainders tie, so the first moment gets the
  // odd photo.
  EXPECT_EQ(quotas({3, 1}, {0, 0}, 2), "2 0");
  EXPECT_EQ(quotas({1, 1, 2}, {0, 0, 0}, 4), "1 1 2");
  // Both moments are full after 3 of the 10, and the loop has to stop there.
  EXPECT_EQ(quotas({1, 2}, {0, 0}, 10), "1 2");
  EXPECT_EQ(quotas({}, {}, 3), "");

  // Through the whole pick: photos that were judged with no sharpness at all.
  std::vector<Shot> s;
  // Moments of 3 and 2 photos share a count of 2 as 1.2 and 0.8, so each gets one photo, and with
  // equal worth it is the earliest.
  for (double at : {0, 60, 120, 2000, 2060}) s.push_back({.at = at, .sharp = 0});
  auto photos = shoot(s);
  Choice c = ChooseWhy(photos, 2, {}, "", {});
  // Ends the test before the second photo is read if fewer came back.
  ASSERT_EQ(c.photos.size(), 2u);
  EXPECT_EQ(c.photos[0].ID, 0);
  EXPECT_EQ(c.photos[1].ID, 3);
}

}  // namespace
}  // namespace pick
