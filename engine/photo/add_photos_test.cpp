/*
 * Tests adding photos to a shoot at two levels. The AddToShoot tests run on real files copied into
 * a temporary folder, while the camera clock tests build records in memory and call
 * alignAddedCameras directly. In those, n marks where the shoot ends and the added photos begin,
 * so it is taken before the added ones are pushed.
 */
#include "photo/add_photos.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "photo/camera_clocks.h"
#include "photo/scan_testing.h"

namespace photo {
namespace {

namespace fs = std::filesystem;
using std::chrono::hours;
using std::chrono::minutes;
using std::chrono::seconds;
using testing::TempDir;

const std::string kShoot = std::string(TV_TEST_DIR) + "/testdata/shoot";

std::string copyInto(const TempDir& dir, const std::string& name) {
  fs::copy_file(fs::path(kShoot) / name, dir.path / name);
  return dir / name;
}

ScanOptions plain() {
  ScanOptions o;
  o.DecodeWhenNoPreview = true;
  o.Workers = 2;
  return o;
}

TEST(AddToShoot, AddedPhotosJoinInStoryOrderAndEveryIdIsRenumbered) {
  TempDir dir;
  copyInto(dir, "astronaut.jpg");
  copyInto(dir, "chelsea.jpg");
  auto shoot = Scan(dir.path.string(), plain());
  ASSERT_TRUE(shoot) << shoot.error().message();
  ASSERT_EQ(shoot->size(), 2u);
  // Kept to show later that AddToShoot worked on a copy.
  auto before = *shoot;

  std::string added = copyInto(dir, "coffee.jpg");
  auto all = AddToShoot(*shoot, {added}, plain());
  ASSERT_TRUE(all) << all.error().message();
  EXPECT_EQ(*shoot, before);  // the shoot given is never changed
  ASSERT_EQ(all->size(), 3u);
  // Coffee was taken first, so it leads and everything after it moves up one.
  EXPECT_EQ(fs::path((*all)[0].Path).filename(), "coffee.jpg");
  EXPECT_EQ(fs::path((*all)[1].Path).filename(), "astronaut.jpg");
  EXPECT_EQ(fs::path((*all)[2].Path).filename(), "chelsea.jpg");
  for (size_t i = 0; i < all->size(); ++i) EXPECT_EQ((*all)[i].ID, static_cast<int64_t>(i));
  // The added photo's sharpness is on the shoot's scale, not its raw measure.
  EXPECT_GT((*all)[0].Sharpness, 0);
  EXPECT_LT((*all)[0].Sharpness, 1);
}

TEST(AddToShoot, NothingReadableIsAnErrorNamingTheCount) {
  TempDir dir;
  // Both names have photo extensions but hold plain text, so the failure comes from the content.
  std::ofstream(dir / "a.jpg") << "not a photo";
  std::ofstream(dir / "b.png") << "nor this";
  auto r = AddToShoot({}, {dir / "a.jpg", dir / "b.png"}, plain());
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message(), "none of the 2 files could be read as photos");
}

TEST(AddToShoot, StoppedAdditionAddsNothing) {
  TempDir dir;
  std::string added = copyInto(dir, "coffee.jpg");
  ScanOptions o = plain();
  // Stop answers true from the start, so the readable file must still end in ErrStopped and not in
  // a list of one.
  o.Stop = [] { return true; };
  auto r = AddToShoot({}, {added}, o);
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().is(ErrStopped));
}

TEST(AddToShoot, ShootPhotosGoneFromDiskGiveNoSharpnessScale) {
  // Judged and a score of 0.5 get these records past the first filter, so it is the missing file
  // that rules them out.
  std::vector<Photo> shoot(2);
  for (auto& p : shoot) {
    p.Path = "/nowhere/gone.jpg";
    p.Judged = true;
    p.Sharpness = 0.5;
  }
  EXPECT_FALSE(typicalSharpness(shoot, plain()));
}

// Records for the camera tests: each scene has a picture code of its own.
Photo shot(const std::string& camera, int scene, std::chrono::nanoseconds at) {
  static const core::Time start = core::Time::from_civil(2025, 6, 14, 12, 0, 0, 0, 0);
  // Seeding from the scene alone gives the same 32 bytes for the same scene whatever the camera or
  // time, which is how the tests make look-alikes across cameras.
  std::mt19937 gen(static_cast<uint32_t>(scene) * 7919u + 1);
  Photo p;
  p.Camera = camera;
  p.TakenAt = start.add_ns(at.count());
  p.HasTime = true;
  p.Judged = true;
  p.Picture.resize(32);
  for (auto& b : p.Picture) b = static_cast<uint8_t>(gen());
  return p;
}

std::vector<Photo> mainShoot() {
  std::vector<Photo> shoot;
  // Scenes 0 to 19, five minutes apart, from 12:00 to 13:35.
  for (int k = 0; k < 20; ++k) shoot.push_back(shot("Main", k, minutes(5) * k));
  return shoot;
}

TEST(AlignAddedCameras, KnownShiftIsReusedWithoutMatching) {
  auto combined = mainShoot();
  Photo shifted = shot("Second", 99, hours(3));
  shifted.ClockFix = hours(3);
  combined.push_back(shifted);
  size_t n = combined.size();
  // One added photo of the shifted camera, with no look-alike at all.
  combined.push_back(shot("Second", 100, minutes(1)));
  alignAddedCameras(combined, n);
  EXPECT_EQ(combined.back().ClockFix, hours(3));
  // The added photo was read as 12:01 and must come out as 15:01, moved by the shift its camera
  // already had.
  EXPECT_EQ(combined.back().TakenAt.sub_ns(shot("Second", 100, minutes(1)).TakenAt),
            std::chrono::nanoseconds(hours(3)).count());
}

TEST(AlignAddedCameras, NewCameraIsMatchedOnlyWithEnoughPhotos) {
  for (int count : {7, 10}) {
    auto combined = mainShoot();
    size_t n = combined.size();
    // Each new photo repeats a main scene, 2 hours and 10 seconds later.
    for (int k = 0; k < count; ++k) combined.push_back(shot("New", k, minutes(5) * k + seconds(10) + hours(2)));
    alignAddedCameras(combined, n);
    for (size_t i = n; i < combined.size(); ++i) {
      // Seven photos are too few and stay as read. Ten are shifted by exactly minus two hours, so
      // the ten seconds are left in place and not taken for clock error.
      EXPECT_EQ(combined[i].ClockFix, count >= 8 ? -hours(2) : std::chrono::nanoseconds(0)) << count;
    }
  }
}

TEST(AlignAddedCameras, CamerasOfTheShootAreNeverRealigned) {
  auto combined = mainShoot();
  // The shoot already had this camera, unshifted; its added photos stay as read even though
  // they would match after a shift.
  combined.push_back(shot("Second", 50, hours(9)));
  size_t n = combined.size();
  // These repeat scenes 0 to 9 two hours late, the pattern that gets a new camera shifted in the
  // test above. Only the camera's presence among the first n records holds them back.
  for (int k = 0; k < 10; ++k) combined.push_back(shot("Second", k, minutes(5) * k + hours(2)));
  alignAddedCameras(combined, n);
  for (size_t i = n; i < combined.size(); ++i) EXPECT_EQ(combined[i].ClockFix.count(), 0);
}

}  // namespace
}  // namespace photo
