/*
 * Builds shoots whose clock error is known and checks what the alignment makes of them. Photos of
 * one scene share a picture code, so look-alikes arise across cameras by design, and twoCameras
 * sets the second camera's clock off by a chosen amount. The tests cover finding and applying
 * shifts, the limits below which nothing may move, the helpers for names and looks, realigning,
 * and the warnings for cameras a day apart.
 */
#include "photo/camera_clocks.h"

#include <gtest/gtest.h>

#include <random>

namespace photo {
namespace {

using std::chrono::hours;
using std::chrono::minutes;
using std::chrono::seconds;

const core::Time kStart = core::Time::from_civil(2025, 6, 14, 12, 0, 0, 0, 0);

core::Time after(const core::Time& t, std::chrono::nanoseconds d) { return t.add_ns(d.count()); }

// A picture code per scene: random enough that two scenes never look alike.
std::vector<uint8_t> sceneCode(int scene) {
  // The seed depends on the scene alone, so both cameras get identical codes for it, at distance
  // 0, and repeated runs see the same bytes.
  std::mt19937 gen(static_cast<uint32_t>(scene) * 7919u + 1);
  std::vector<uint8_t> code(32);
  for (auto& b : code) b = static_cast<uint8_t>(gen());
  return code;
}

Photo shot(const std::string& camera, int scene, core::Time at, const std::string& name) {
  Photo p;
  p.Path = "/shoot/" + name;
  p.Camera = camera;
  p.TakenAt = at;
  p.HasTime = true;
  // photosByCamera asks for a camera, a time, this flag and colour, so a shot counts unless a test
  // changes it.
  p.Judged = true;
  p.Picture = sceneCode(scene);
  return p;
}

// The main camera shoots 20 scenes five minutes apart; a second camera whose clock runs
// `ahead` catches the first `count` of the same scenes ten seconds later.
std::vector<Photo> twoCameras(int count, std::chrono::nanoseconds ahead) {
  std::vector<Photo> photos;
  for (int k = 0; k < 20; ++k) {
    // The main camera fills positions 0 to 19, so position 20 + k holds the twin of position k;
    // the tests index by this.
    photos.push_back(shot("Main", k, after(kStart, minutes(5) * k), "a" + std::to_string(k) + ".jpg"));
  }
  for (int k = 0; k < count; ++k) {
    auto at = after(kStart, minutes(5) * k + seconds(10) + ahead);
    photos.push_back(shot("Second #00123456", k, at, "b" + std::to_string(k) + ".jpg"));
  }
  numberInOrder(photos);
  return photos;
}

TEST(CameraClocks, SecondCameraTwoHoursOffIsFoundWithEnoughMatches) {
  auto photos = twoCameras(8, hours(2));
  auto fixes = alignCameraClocks(photos);
  ASSERT_EQ(fixes.size(), 1u);
  EXPECT_EQ(fixes[0].Camera, "Second #00123456");
  // Exactly two hours although the twins lie 10 s apart: the votes round to −120 minutes, and the
  // shifts that tie lie evenly around it.
  EXPECT_EQ(fixes[0].Shift, -hours(2));
  EXPECT_EQ(fixes[0].Photos, 8);
  // Every photo of the second camera now sits ten seconds after its twin.
  for (size_t i = 20; i < photos.size(); ++i) {
    EXPECT_EQ(photos[i].TakenAt.sub_ns(photos[i - 20].TakenAt), std::chrono::nanoseconds(seconds(10)).count());
    EXPECT_EQ(photos[i].ClockFix, -hours(2));
  }
  auto reported = ClockFixes(photos);
  ASSERT_EQ(reported.size(), 1u);
  EXPECT_EQ(reported[0].Name, "Second");
  EXPECT_EQ(reported[0].Photos, 8);
}

TEST(CameraClocks, TooFewCountablePhotosAreLeftAlone) {
  auto photos = twoCameras(7, hours(2));
  EXPECT_TRUE(alignCameraClocks(photos).empty());

  // Mono photos and photos without a small look don't count towards the eight, but move
  // with their camera once it is moved.
  photos = twoCameras(10, hours(2));
  // Three of ten drop out and leave seven, one short of the minimum. In the next round two drop
  // out, eight remain, and the camera moves with all ten photos.
  photos[20].Mono = true;
  photos[21].Judged = false;
  photos[22].Mono = true;
  EXPECT_TRUE(alignCameraClocks(photos).empty());
  photos = twoCameras(10, hours(2));
  photos[20].Mono = true;
  photos[21].Judged = false;
  auto fixes = alignCameraClocks(photos);
  ASSERT_EQ(fixes.size(), 1u);
  EXPECT_EQ(fixes[0].Photos, 10);
  EXPECT_EQ(photos[20].ClockFix, -hours(2));
}

TEST(CameraClocks, DaysOffAreFoundLikeMinutes) {
  // Proposals come from the time differences of look-alikes and not from a search over a range, so
  // 400 days are found as easily as minutes. The 10 s between twins vanish when the votes are
  // rounded.
  auto photos = twoCameras(10, hours(24 * 400) + minutes(7));
  auto fixes = alignCameraClocks(photos);
  ASSERT_EQ(fixes.size(), 1u);
  EXPECT_EQ(fixes[0].Shift, -(hours(24 * 400) + minutes(7)));
}

TEST(CameraClocks, CamerasInStepAndUnknownCamerasStay) {
  // With clocks in step the twins already match at shift 0, so no candidate can beat that score by
  // the factor 1.3.
  auto photos = twoCameras(10, seconds(0));
  EXPECT_TRUE(alignCameraClocks(photos).empty());
  photos = twoCameras(10, hours(2));
  for (size_t i = 20; i < photos.size(); ++i) photos[i].Camera.clear();
  EXPECT_TRUE(alignCameraClocks(photos).empty());
  for (const auto& p : photos) EXPECT_EQ(p.ClockFix.count(), 0);
}

TEST(CameraClocks, ShiftThreshold) {
  struct Case {
    std::chrono::nanoseconds shift;
    bool applies;
  } cases[] = {
      {std::chrono::milliseconds(59999), false}, {seconds(60), true},   {-std::chrono::milliseconds(59999), false},
      {-seconds(60), true},                      {std::chrono::nanoseconds(0), false},
  };
  for (const auto& c : cases) EXPECT_EQ(shiftApplies(c.shift), c.applies) << c.shift.count();
}

TEST(CameraClocks, BiggestCameraTiesGoToTheFirstKey) {
  // The map sorts its keys, so A is met before B however the braces list them.
  CameraGroups g{{"B", {1, 2}}, {"A", {3, 4}}, {"C", {5}}};
  EXPECT_EQ(biggestCamera(g), "A");
  EXPECT_EQ(biggestCamera({}), "");
}

TEST(CameraClocks, TopMinutesByWeightThenSmallerMinute) {
  std::map<int64_t, double> votes{{5, 1.0}, {-3, 1.0}, {7, 2.0}, {0, 0.5}};
  auto top = topMinutes(votes, 3);
  ASSERT_EQ(top.size(), 3u);
  // Minute 7 leads with weight 2; −3 and 5 tie at weight 1, so the smaller minute goes first, and
  // 0 falls outside the three.
  EXPECT_EQ(top[0], minutes(7));
  EXPECT_EQ(top[1], minutes(-3));
  EXPECT_EQ(top[2], minutes(5));
}

TEST(CameraClocks, LookDistanceFallsBackToPalettesAndScenes) {
  Photo a, b;
  EXPECT_NEAR(lookDistance(a, b), 1 / 0.3 * (0.25 + 0.75), 1e-12);  // 3.33: never a match
  a.Picture = sceneCode(1);
  b.Picture = sceneCode(1);
  EXPECT_DOUBLE_EQ(lookDistance(a, b), 0);
  // One empty code is enough to switch to palette and scene, even though the other photo still has
  // its own.
  b.Picture.clear();
  a.Palette.assign(64, 10);
  b.Palette.assign(64, 10);
  a.Scene.assign(48, 100);
  b.Scene.assign(48, 100);
  EXPECT_DOUBLE_EQ(lookDistance(a, b), 0);
  b.Palette[0] = 255;  // 245 / 510 of the palette's share
  EXPECT_NEAR(lookDistance(a, b), 245.0 / 510 * 0.75 / 0.3, 1e-12);
}

TEST(CameraNames, SerialsOnlyWhereOneModelHasTwoBodies) {
  std::vector<Photo> photos(5);
  photos[0].Camera = "Body X #ABC1234";
  photos[1].Camera = "Body X #9876";
  photos[2].Camera = "Solo #77775555";
  photos[3].Camera = "";
  photos[4].Camera = "Body X #9876";
  auto names = CameraNames(photos);
  EXPECT_EQ(names["Body X #ABC1234"], "Body X (serial ending 1234)");
  EXPECT_EQ(names["Body X #9876"], "Body X (serial ending 9876)");
  EXPECT_EQ(names["Solo #77775555"], "Solo");
  EXPECT_EQ(names.count(""), 1u);
  EXPECT_EQ(cameraModel("M #1 #2"), "M");
  EXPECT_EQ(cameraSerial("M #1 #2"), "1 #2");
}

TEST(RealignClocks, SameListWhenNothingMovedFar) {
  auto photos = twoCameras(10, hours(2));
  alignCameraClocks(photos);
  // Nudge the recorded shift by 100 s: still within tolerance, so the old shift stays.
  for (size_t i = 20; i < photos.size(); ++i) {
    // Time and shift move together, so subtracting the shift still gives the camera's own clock.
    // The fresh alignment therefore finds −2 h again, 100 s from the recorded value, where more
    // than 120 s would be needed for a new list.
    photos[i].TakenAt = after(photos[i].TakenAt, seconds(100));
    photos[i].ClockFix += seconds(100);
  }
  EXPECT_EQ(RealignClocks(photos), std::nullopt);
}

TEST(RealignClocks, NewMatchesMoveTheCameraAndRenumber) {
  auto photos = twoCameras(10, hours(2));  // never aligned: shifts all 0
  auto realigned = RealignClocks(photos);
  ASSERT_TRUE(realigned);
  const auto& moved = *realigned;
  ASSERT_EQ(moved.size(), photos.size());
  for (size_t i = 0; i < moved.size(); ++i) EXPECT_EQ(moved[i].ID, static_cast<int64_t>(i));
  // Story order now pairs each twin: a0, b0, a1, b1 …
  EXPECT_EQ(moved[0].Path, "/shoot/a0.jpg");
  EXPECT_EQ(moved[1].Path, "/shoot/b0.jpg");
  EXPECT_EQ(moved[1].ClockFix, -hours(2));
}

TEST(ClockWarnings, DayApartEdges) {
  struct Case {
    int count;
    std::chrono::nanoseconds apart;
    bool warned;
  } cases[] = {
      {8, hours(24), true},
      {7, hours(24), false},
      {8, hours(23) + minutes(59), false},
      {8, -hours(30), true},
  };
  for (const auto& c : cases) {
    std::vector<Photo> photos;
    // Twenty photos a minute apart put the middle one, index 10, at minute 10.
    for (int k = 0; k < 20; ++k) photos.push_back(shot("Main", k, after(kStart, minutes(1) * k), "a"));
    // The other camera's middle time (index n/2 of its sorted times) lies `apart` from the main one's.
    core::Time mainMiddle = after(kStart, minutes(1) * 10);
    for (int k = 0; k < c.count; ++k) {
      // The photo with k = count / 2 lands exactly at the wanted distance; with 8 photos that is k
      // = 4, the one middleTime picks.
      auto at = after(mainMiddle, c.apart + minutes(1) * (k - c.count / 2));
      photos.push_back(shot("Other", 100 + k, at, "b"));
    }
    auto warnings = ClockWarnings(photos);
    ASSERT_EQ(warnings.size(), c.warned ? 1u : 0u) << c.count << " " << c.apart.count();
    if (c.warned) {
      EXPECT_EQ(warnings[0].Camera, "Other");
      EXPECT_EQ(warnings[0].Apart, c.apart);
      EXPECT_EQ(warnings[0].Photos, c.count);
    }
  }
}

TEST(ClockWarnings, EqualCountsMakeTheFirstKeyMain) {
  std::vector<Photo> photos;
  for (int k = 0; k < 8; ++k) photos.push_back(shot("B", k, after(kStart, minutes(1) * k), "b"));
  // A sorts first and so becomes main on equal counts, though B comes first in the list. B is the
  // one reported, and its photos lie 48 h earlier, hence the minus sign.
  for (int k = 0; k < 8; ++k) photos.push_back(shot("A", k, after(kStart, hours(48) + minutes(1) * k), "a"));
  auto warnings = ClockWarnings(photos);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].Camera, "B");
  EXPECT_EQ(warnings[0].Apart, -hours(48));
}

}  // namespace
}  // namespace photo
