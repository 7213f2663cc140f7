/*
 * Checks which photos are picked, the reasons given for each, and the measures and near-copy rules
 * underneath. Shoots described by a few numbers per photo go through shoot(), and results are
 * turned into text, so most checks are rows of a table. bursts() and poses() serve more than one
 * test, so changing one of their numbers can move expectations in several tables. The measures
 * test builds a small shoot for each rule, often with values just on either side of a limit. The
 * last two tests cover embeddings of unequal length and a balanced choice that has to be filled
 * up.
 */
#include "pick/pick.h"

#include <gtest/gtest.h>

#include "pick/shots_testing.h"

namespace pick {
namespace {

using testing::lines;
using testing::Shot;
using testing::shoot;
using testing::text;

// Groups [0 1] [2] [3 4 5] [6]: two bursts at one instant each, and two photos alone.
std::vector<photo::Photo> bursts() {
  // The picks are 0, 2, 4 and 6, the sharpest of each group. Among the rest, 3 is the sharpest at
  // 0.72, so it is the filler when five photos are wanted from four groups. Photo 6, at 0.3, is
  // the pick left out when only three are wanted.
  return shoot({{.at = 0, .sharp = 0.9, .print = 7},
                {.at = 1, .sharp = 0.6, .print = 7},
                {.at = 60, .sharp = 0.8},
                {.at = 120, .sharp = 0.72, .print = 9},
                {.at = 121, .sharp = 0.85, .print = 9},
                {.at = 122, .sharp = 0.5, .print = 9},
                {.at = 180, .sharp = 0.3}});
}

// Photos 0 to 2 are one pose seen three times (their pictures 15° and 25° apart); photos 3 to
// 11 stand alone, each a little less sharp than the one before.
std::vector<photo::Photo> poses() {
  // Photo 2 lies further from 0 than photo 1 does, which makes it the second shot although it is
  // the less sharp of the two.
  std::vector<Shot> s = {{.at = 0, .sharp = 0.9, .angle = 0},
                         {.at = 5, .sharp = 0.85, .angle = 15},
                         {.at = 10, .sharp = 0.8, .angle = 25}};
  // Sharpness runs from 0.7 down to 0.62, so the latest photos are the ones that find the album
  // full. With the pose group they make ten groups, more than the 8 photos asked for.
  for (int i = 0; i < 9; ++i) s.push_back({.at = 70.0 + 60 * i, .sharp = 0.7 - 0.01 * i});
  return shoot(s);
}

// Six photos a minute apart, each less sharp than the one before.
std::vector<photo::Photo> six() {
  // Sharpness falls from 0.9 to 0.4, so a choice of three is 0 1 2 until moment words change it.
  std::vector<Shot> s;
  for (int i = 0; i < 6; ++i) s.push_back({.at = 60.0 * i, .sharp = 0.9 - 0.1 * i});
  return shoot(s);
}

// Lists the IDs and not the places in the result, so the text shows which photos of the shoot were
// taken.
std::vector<std::string> ids(const std::vector<photo::Photo>& photos) {
  std::vector<std::string> out;
  for (const auto& p : photos) out.push_back(std::to_string(p.ID));
  return out;
}

TEST(Pick, ChoosingAndReasons) {
  // Only 4 and 5 are named, and neither is among the three worthiest. Photo 4 is the sharper and
  // comes in; 2 is the least worthy of 0 1 2 and gives way, so the choice becomes 0 1 4 and photo
  // 2 is reported as album-full.
  const std::vector<std::string> toast = {"", "", "", "", "toast", "toast"};
  struct Case {
    const char* what;
    std::vector<photo::Photo> photos;
    int64_t count;
    std::string mode;
    std::vector<std::string> words;
    std::string chosen;
    std::vector<std::string> why;
  };
  // An empty list of reasons is expected whenever the count takes in the whole shoot. In the
  // balanced case with 8 photos the second shot uses one of the eight places, so photo 9 drops out
  // although the plain mode takes it.
  const Case cases[] = {
      {"as many as the shoot", bursts(), 7, "", {}, "0 1 2 3 4 5 6", {}},
      {"more than the shoot", bursts(), 9, "balanced", {}, "0 1 2 3 4 5 6", {}},
      {"fewer groups than the count: picks and the worthiest filler", bursts(), 5, "", {}, "0 2 3 4 6",
       {"0 best-of-pose of 2", "1 better-shot-used of 2", "2 part-of-day", "3 part-of-day", "4 best-of-pose of 3",
        "5 better-shot-used of 3", "6 part-of-day"}},
      {"more groups than the count", bursts(), 3, "", {}, "0 2 4",
       {"0 best-of-pose of 2", "1 better-shot-used of 2", "2 part-of-day", "3 better-shot-used of 3",
        "4 best-of-pose of 3", "5 better-shot-used of 3", "6 album-full use 3"}},
      {"balanced adds a second shot", poses(), 8, "balanced", {}, "0 2 3 4 5 6 7 8",
       {"0 best-of-pose of 3", "1 better-shot-used of 3", "2 second-shot of 3", "3 part-of-day", "4 part-of-day",
        "5 part-of-day", "6 part-of-day", "7 part-of-day", "8 part-of-day", "9 album-full use 8",
        "10 album-full use 8", "11 album-full use 8"}},
      {"plain mode has no second shot", poses(), 8, "", {}, "0 3 4 5 6 7 8 9",
       {"0 best-of-pose of 3", "1 better-shot-used of 3", "2 better-shot-used of 3", "3 part-of-day", "4 part-of-day",
        "5 part-of-day", "6 part-of-day", "7 part-of-day", "8 part-of-day", "9 part-of-day", "10 album-full use 8",
        "11 album-full use 8"}},
      {"balanced below 8 is plain", poses(), 7, "balanced", {}, "0 3 4 5 6 7 8",
       {"0 best-of-pose of 3", "1 better-shot-used of 3", "2 better-shot-used of 3", "3 part-of-day", "4 part-of-day",
        "5 part-of-day", "6 part-of-day", "7 part-of-day", "8 part-of-day", "9 album-full use 7",
        "10 album-full use 7", "11 album-full use 7"}},
      {"a named moment swapped in", six(), 3, "", toast, "0 1 4",
       {"0 part-of-day", "1 part-of-day", "2 album-full use 3", "3 album-full use 3", "4 moment toast",
        "5 album-full use 3"}},
      {"moment words of another length", six(), 3, "", {"", "", "", "toast", "toast"}, "0 1 2",
       {"0 part-of-day", "1 part-of-day", "2 part-of-day", "3 album-full use 3", "4 album-full use 3",
        "5 album-full use 3"}},
  };
  for (const auto& c : cases) {
    // Names the case in the failure message of both checks below.
    SCOPED_TRACE(c.what);
    Choice got = ChooseWhy(c.photos, c.count, {}, c.mode, c.words);
    EXPECT_EQ(text(ids(got.photos)), c.chosen);
    EXPECT_EQ(lines(got.why), c.why);
  }
}

TEST(Pick, WeighedPositions) {
  struct Case {
    const char* what;
    std::vector<photo::Photo> photos;
    int64_t count;
    std::string mode;
    std::string want;
  };
  // One photo per group is enough while the groups outnumber the count. With a count of 5 and four
  // groups a filler is needed, so every photo has to be scored. Balanced mode adds photo 2, the
  // possible second shot.
  const Case cases[] = {
      {"one per group", bursts(), 3, "", "0 2 4 6"},
      {"fewer groups than the count: all", bursts(), 5, "", "0 1 2 3 4 5 6"},
      {"balanced adds second shots in order", poses(), 8, "balanced", "0 2 3 4 5 6 7 8 9 10 11"},
      {"plain", poses(), 8, "", "0 3 4 5 6 7 8 9 10 11"},
  };
  for (const auto& c : cases) EXPECT_EQ(text(Weighed(c.photos, c.count, c.mode)), c.want) << c.what;
}

TEST(Pick, MeasuresAndNearCopies) {
  // The base for the factors by person: 0.6 becomes 0.78 for one of the couple and 0.48 for other
  // people.
  const auto one = shoot({{.at = 0, .sharp = 0.6}});
  // A beauty of 5.8 leaves the worth at 0.6, and 2.9 halves it to 0.3. The second photo is also
  // measured with a who list of one entry, which must not reach it.
  const auto scored = shoot({{.sharp = 0.6, .beauty = 5.8}, {.sharp = 0.6, .beauty = 2.9}});
  // The same fingerprint one second apart does not make one instant here, because sharpness was
  // not judged. The next shoot shows that a matching pose still groups unjudged photos.
  const auto unjudged = shoot({{.at = 0, .print = 1, .judged = false}, {.at = 1, .print = 1, .judged = false}});
  const auto unjudgedPose = shoot({{.at = 0, .angle = 0, .judged = false}, {.at = 1, .angle = 10, .judged = false}});
  // The first two fingerprints differ in 14 bits, the last two in 15, so the limit for photos
  // without times lies between those steps.
  const auto noTimes = shoot({{.print = 0}, {.print = 0x3FFF}, {.print = 0x7FFF3FFF}});
  const auto poseNoTimes = shoot({{.angle = 0}, {.angle = 20}});
  // The pictures are identical, so the 61 seconds alone keep the two apart.
  const auto slowPose = shoot({{.at = 0, .angle = 0}, {.at = 61, .angle = 0}});
  // The gaps are 20 and 20.5 seconds, one on each side of the limit.
  const auto burst20 = shoot({{.at = 0, .print = 5}, {.at = 20, .print = 5}, {.at = 40.5, .print = 5}});
  // Each step is alike enough, but the third is too far from the first: a new group.
  const auto drift = shoot({{.at = 0, .angle = 0}, {.at = 1, .angle = 20}, {.at = 2, .angle = 40}});
  // The sharpest blinks; a smiling photo nearly as sharp wins, one much less sharp never.
  const auto blink = shoot({{.at = 0, .sharp = 0.9, .print = 3, .smile = 0},
                            {.at = 1, .sharp = 0.8, .print = 3, .smile = 1},
                            {.at = 2, .sharp = 0.7, .print = 3, .smile = 1}});
  // The smiling photo is 0.2 less sharp, against 0.1 for the winner in blink.
  const auto blinkFar = shoot({{.at = 0, .sharp = 0.9, .print = 3, .smile = 0}, {.at = 1, .sharp = 0.7, .print = 3, .smile = 1}});
  // The shared fingerprint groups these two despite the 40 degrees between them. Both have
  // pictures, so the size of the group is what rules out a second shot.
  const auto pairWithPicture = shoot({{.at = 0, .angle = 0, .print = 1}, {.at = 1, .angle = 40, .print = 1}});
  // Three members would be enough for a second shot, but the pick has no picture to compare the
  // others with.
  const auto threeNoPicture = shoot({{.at = 0, .print = 1}, {.at = 1, .angle = 40, .print = 1}, {.at = 2, .angle = 60, .print = 1}});
  // A1 A2 B1, with A1 and A2 one instant; and the same ids in another order of the album.
  const auto copies = shoot({{.at = 0, .print = 4}, {.at = 1, .print = 4}, {.at = 100}});
  const auto threeOfOne = shoot({{.at = 0, .print = 4}, {.at = 1, .print = 4}, {.at = 2, .print = 4}});
  // Photos 1 and 2 are the near copies; 0, 3 and 4 stand alone and can be placed between them.
  const auto album = shoot({{.at = 0}, {.at = 100, .print = 4}, {.at = 101, .print = 4}, {.at = 200}, {.at = 300}});

  // Blinking eyes: the first member's strength falls below the second's.
  photo::Photo eyesShut = blink[0];
  eyesShut.Faces[0].EyesClosed = 1;
  auto blinking = blink;
  blinking[0] = eyesShut;
  auto blinkingFar = blinkFar;
  // The changed photo serves here too, since the first shot of blinkFar has the same values as the
  // first of blink.
  blinkingFar[0] = eyesShut;

  auto worthText = [](const std::vector<photo::Photo>& p, const WhoList& who, int64_t pos) {
    return fmt::format("{:.4f}", worth(p, who, pos));
  };
  auto groupsOf = [](const std::vector<photo::Photo>& p) { return text(nearCopyGroups(p)); };
  // The picks must come from the same groups that are passed on, because both lists are matched
  // group by group. The answer has one entry per group, so the ten groups of poses() give ten
  // numbers.
  auto secondsOf = [](const std::vector<photo::Photo>& p) {
    Groups g = nearCopyGroups(p);
    return text(secondShots(p, picturesOf(p), g, bestOfEachGroup(p, g).picks));
  };

  struct Case {
    const char* what;
    std::string got;
    std::string want;
  };
  // In the last keep-apart case, 0 3 4 1 2 ends with the two copies. Photo 2 moves forward to the
  // gap nearest the back that does not touch 1, between 3 and 4, which gives 0 3 2 4 1.
  const Case cases[] = {
      {"worth without who", worthText(one, {}, 0), "0.6000"},
      {"worth of the couple", worthText(one, {1}, 0), "0.7800"},
      {"worth of other people", worthText(one, {2}, 0), "0.4800"},
      {"worth of nobody of note", worthText(one, {0}, 0), "0.6000"},
      {"worth beyond the who list", worthText(scored, {1}, 1), "0.3000"},
      {"beauty 5.8 leaves it", worthText(scored, {}, 0), "0.6000"},
      {"sharpness score unjudged", fmt::format("{}", sharpnessScore(unjudged[0])), "0.5"},
      {"unjudged: no instant", groupsOf(unjudged), "[0][1]"},
      {"unjudged: a pose still groups", groupsOf(unjudgedPose), "[0 1]"},
      {"no times: fingerprints alone, 14 bits apart", groupsOf(noTimes), "[0 1][2]"},
      {"no times: a pose", groupsOf(poseNoTimes), "[0 1]"},
      {"a pose more than 60 s later", groupsOf(slowPose), "[0][1]"},
      {"20 s is one instant, 20.5 s not", groupsOf(burst20), "[0 1][2]"},
      {"a pose needs likeness to the first", groupsOf(drift), "[0 1][2]"},
      {"pick: stronger and nearly as sharp", text(bestOfEachGroup(blinking, nearCopyGroups(blinking)).picks), "1"},
      {"others: the rest in order", text(bestOfEachGroup(blinking, nearCopyGroups(blinking)).others), "0 2"},
      {"pick: never one 0.2 less sharp", text(bestOfEachGroup(blinkingFar, nearCopyGroups(blinkingFar)).picks), "0"},
      {"second shot: the least alike", secondsOf(poses()), "2 -1 -1 -1 -1 -1 -1 -1 -1 -1"},
      {"second shot: not of two", secondsOf(pairWithPicture), "-1"},
      {"second shot: not without the pick's picture", secondsOf(threeNoPicture), "-1"},
      {"keep apart: A1 A2 B1", text(KeepApart(copies, {0, 1, 2})), "0 2 1"},
      {"keep apart: one group keeps its order", text(KeepApart(threeOfOne, {2, 0, 1})), "2 0 1"},
      {"keep apart: two ids", text(KeepApart(copies, {0, 1})), "0 1"},
      {"keep apart: waiting photo goes into a gap", text(KeepApart(album, {1, 2, 0, 3})), "1 0 2 3"},
      {"keep apart: copies at the end, first gap", text(KeepApart(album, {0, 3, 1, 2})), "0 2 3 1"},
      {"keep apart: the gap nearest the back", text(KeepApart(album, {0, 3, 4, 1, 2})), "0 3 2 4 1"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
}

// Picture codes of different lengths are not alike at all, and comparing them reads nothing
// past the shorter one.
TEST(Pick, LikenessOfCodesOfDifferentLength) {
  // The two codes agree in their first two entries, so a product over the shorter length would
  // give 1. The expected 0 shows that the lengths are compared first.
  std::vector<float> shortCode = {1, 0};
  std::vector<float> longCode = {1, 0, 0};
  EXPECT_EQ(likeness(shortCode, longCode), 0);
  EXPECT_EQ(likeness(longCode, shortCode), 0);
  EXPECT_NEAR(likeness(longCode, longCode), 1, 1e-12);
  // Two shots of one pose whose codes came from models of different sizes are no pose.
  auto p = shoot({{.at = 0, .angle = 0}, {.at = 1, .angle = 0}});
  // The two shots have the same angle and are one second apart, so only the extra entry keeps them
  // from being one pose.
  p[1].Picture.push_back(128);
  EXPECT_EQ(text(nearCopyGroups(p)), "[0][1]");
}

TEST(Pick, BalancedChoiceFillsUpFromTheFirstChoice) {
  // Groups [0 1] [2 3] and 14 photos alone; the first two groups have second shots 1 and 3.
  std::vector<Shot> s;
  // Sharpness falls with the position, so worth order and story order are the same here.
  for (int i = 0; i < 18; ++i) s.push_back({.at = 60.0 * i, .sharp = 0.9 - 0.01 * i});
  auto photos = shoot(s);
  Groups groups = {{0, 1}, {2, 3}};
  // Written out by hand, so the case does not depend on nearCopyGroups. Two pairs and 14 single
  // photos make 16 groups, exactly the count asked for.
  for (int64_t i = 4; i < 18; ++i) groups.push_back({i});
  Positions seconds(groups.size(), -1);
  seconds[0] = 1;
  seconds[1] = 3;
  Positions picks = {0, 2};
  // The picks, like the second shots, stand in group order: entry 1 of both lists belongs to the
  // group [2 3].
  for (int64_t i = 4; i < 18; ++i) picks.push_back(i);
  // The second choice leaves out the two groups with second shots: none can be added, so the
  // result is filled from the first choice, worthiest first.
  auto chooser = [&](int64_t k) {
    // A request for the full count returns every pick. Any other number returns the 14 single
    // photos, whatever was asked, so a second choice that makes room for second shots loses both
    // pairs.
    if (k == 16) return picks;
    return Positions{4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17};
  };
  Balanced b = withSecondShots(photos, {}, groups, seconds, 16, chooser);
  // The filled-in photos follow the second choice instead of being sorted into it. Photo 0, with
  // sharpness 0.9, comes before 2 with 0.88.
  EXPECT_EQ(text(b.chosen), "4 5 6 7 8 9 10 11 12 13 14 15 16 17 0 2");
  EXPECT_TRUE(b.secondsUsed.empty());
}

}  // namespace
}  // namespace pick
