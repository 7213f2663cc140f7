/*
 * Drives the passes that run after a shoot is opened, with the download, the models, the face
 * finder and the clock replaced by hooks on the service. The tests open a shoot, keep the key it
 * was given, and hand that key to the pass; the pass compares it with the session to learn whether
 * the same shoot is still open. Results are then read from the session under the album lock, or
 * from the shoot's memory file on disk. Hooks have to be in place before the pass that calls them
 * starts. The batching of results is tested by itself, without a service.
 */
#include "studio/passes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <future>
#include <random>

#include "album/focus.h"
#include "photo/camera_clocks.h"
#include "studio/held_cover_testing.h"
#include "studio/open_album_testing.h"
#include "studio/plan_build_testing.h"
#include "studio/plan_build.h"
#include "studio/studio.h"

namespace studio {
namespace {

namespace fs = std::filesystem;
using namespace albumtest;
using Clock = std::chrono::steady_clock;

// Judged photos nobody looked at yet, with no capture time, so the clocks leave them alone.
std::vector<photo::Photo> judged(int n, const std::string& folder) {
  // The same i goes to photoAt and into the file name, so judged(3, f) gives IMG_0.jpg to
  // IMG_2.jpg, and a test can pick a photo by its number.
  std::vector<photo::Photo> out;
  for (int i = 0; i < n; ++i) {
    photo::Photo p = photoAt(i, folder + "/IMG_" + std::to_string(i) + ".jpg");
    p.Judged = true;
    out.push_back(std::move(p));
  }
  return out;
}

// Stands in for the models: the copy comes back marked as looked at, and the empty optional says
// that nothing failed.
std::pair<photo::Photo, std::optional<core::Error>> lookedUp(const photo::Photo& p) {
  photo::Photo out = p;
  out.Looked = true;
  return {out, std::nullopt};
}

// By default there is nothing to download and every look succeeds, so a test replaces only the
// hook it is about.
struct LookCloser : ::testing::Test {
  Service svc;
  // Members are initialised in the order they are declared, so svc has to stay above the folder
  // that is built from its directory.
  std::string folder = svc.dir.path() + "/shoot";

  void SetUp() override {
    fs::create_directories(folder);
    // Zero left to fetch sends the pass straight to looking.
    svc.s->afterShoot.photoAIToFetch = [] { return int64_t{0}; };
    svc.s->afterShoot.lookCloserAt = lookedUp;
  }
  std::string open(std::vector<photo::Photo> photos, const std::string& where) {
    return openShoot(*svc.s, where, "", std::move(photos));
  }
  // Returns a copy made under the album lock, so the stage and the counts a test compares belong
  // to the same moment. It takes the lock itself: call it before locking mu in a test.
  aiProgress progress() {
    std::lock_guard lock(svc.s->mu);
    return svc.s->sess.photoAI;
  }
  std::string stage() { return progress().stage; }
  // Tells only that the memory file is there, not what it holds.
  bool remembered(const std::string& f) { return fs::exists(shootMemoryPath(*svc.s, f)); }
};

// Follows one pass through both stages. The hooks write down the stage they see while they run,
// because afterwards only "done" is left to read.
TEST_F(LookCloser, FetchesThenLooksThenIsDoneAndRemembersTheShoot) {
  std::vector<std::string> seen;
  bool fetched = false;
  // Answers 100 until the fetch has run and 0 from then on, as a real download would.
  svc.s->afterShoot.photoAIToFetch = [&] { return fetched ? int64_t{0} : int64_t{100}; };
  svc.s->afterShoot.fetchPhotoAI = [&](const std::function<void(int64_t, int64_t)>& report) {
    seen.push_back(stage());
    report(40, 100);
    // The report has to reach the session while the fetch is still running, or a progress bar
    // would have nothing to show.
    aiProgress p = progress();
    EXPECT_EQ(p.done, 40);
    EXPECT_EQ(p.total, 100);
    fetched = true;
    return core::Status{};
  };
  // Looks may run on several threads at once, so the list they all append to needs its own lock.
  std::mutex mu;
  svc.s->afterShoot.lookCloserAt = [&](const photo::Photo& p) {
    std::lock_guard lock(mu);
    seen.push_back(stage());
    return lookedUp(p);
  };
  auto photos = judged(4, folder);
  photos.push_back(photoAt(4, folder + "/IMG_4.jpg"));  // not judged: left for another time
  std::string key = open(photos, folder);

  lookCloser(*svc.s, folder, key);

  // One entry from the fetch and one for each of the four judged photos; the fifth photo must add
  // none.
  ASSERT_EQ(seen.size(), 5u);
  EXPECT_EQ(seen[0], "fetching");
  for (size_t i = 1; i < seen.size(); ++i) EXPECT_EQ(seen[i], "looking");
  aiProgress p = progress();
  EXPECT_EQ(p.stage, "done");
  // The counts cover the judged photos alone, so they end at 4 although the shoot holds 5.
  EXPECT_EQ(p.done, 4);
  EXPECT_EQ(p.total, 4);
  EXPECT_EQ(p.looked, 4);
  EXPECT_TRUE(p.error.empty());
  EXPECT_TRUE(remembered(folder));
  // Locked only now, since progress() above takes the same lock.
  std::lock_guard lock(svc.s->mu);
  EXPECT_EQ(svc.s->sess.shootKey, key);  // no clock moved: the same numbers
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(svc.s->sess.shoot[i].Looked) << i;
  EXPECT_FALSE(svc.s->sess.shoot[4].Looked);
}

// Shows how the two counts differ: done counts the work of this pass, which is 0, while looked
// also counts the 3 photos that came in already looked at.
TEST_F(LookCloser, NothingToLookAtIsDoneAtOnce) {
  auto photos = judged(3, folder);
  for (auto& p : photos) p.Looked = true;
  std::string key = open(photos, folder);
  svc.s->afterShoot.lookCloserAt = [](const photo::Photo& p) -> std::pair<photo::Photo, std::optional<core::Error>> {
    // ADD_FAILURE works in a function that returns a value, where the ASSERT macros do not
    // compile.
    ADD_FAILURE() << "looked at " << p.Path;
    return {p, std::nullopt};
  };
  lookCloser(*svc.s, folder, key);
  aiProgress p = progress();
  EXPECT_EQ(p.stage, "done");
  EXPECT_EQ(p.done, 0);
  EXPECT_EQ(p.looked, 3);
}

// One look returns an error and another throws, and neither may end the pass. All 5 photos count
// as done, so the progress reaches its total, but only 5 - 2 = 3 count as looked.
TEST_F(LookCloser, APhotoThatCannotBeLookedAtCountsAsDoneButNotLooked) {
  svc.s->afterShoot.lookCloserAt = [](const photo::Photo& p) -> std::pair<photo::Photo, std::optional<core::Error>> {
    if (p.ID == 1) return {p, core::Error("the file is gone")};
    if (p.ID == 2) throw std::runtime_error("the models failed");
    return lookedUp(p);
  };
  std::string key = open(judged(5, folder), folder);
  lookCloser(*svc.s, folder, key);
  aiProgress p = progress();
  EXPECT_EQ(p.stage, "done");
  EXPECT_EQ(p.done, 5);
  EXPECT_EQ(p.looked, 3);
}

// The third look opens another folder while the pass is running. From then on the pass holds an
// old key and must neither merge, nor report progress, nor write a memory file.
TEST_F(LookCloser, AnotherFolderOpenedMidPassMergesNothingMoreAndRemembersNothing) {
  // Every result is merged at once, so a merge after the switch would show.
  std::atomic<int64_t> ticks{0};
  // Each reading is three seconds after the one before: 0, 3, 6 and so on. That is longer than the
  // gap kept between merges, so no result waits for a later one.
  svc.s->afterShoot.passClock = [&] { return Clock::time_point(std::chrono::seconds(3 * ticks++)); };
  const int n = 60;
  auto photos = judged(n, folder);
  std::string other = svc.dir.path() + "/other";
  fs::create_directories(other);
  // Atomic, so that exactly one call sees the count reach 3 and the other folder is opened once.
  std::atomic<int> calls{0};
  svc.s->afterShoot.lookCloserAt = [&](const photo::Photo& p) {
    // The other folder holds photos of the same paths: only the key can keep them apart.
    if (++calls == 3) open(photos, other);
    return lookedUp(p);
  };
  // open takes its photos by value, so the list is still whole when the hook opens it a second
  // time.
  std::string key = open(photos, folder);

  lookCloser(*svc.s, folder, key);

  // Looks already under way may still finish, so the test asks for fewer than 60 calls and not for
  // an exact number.
  EXPECT_LT(calls.load(), n);  // the feeding stopped
  EXPECT_FALSE(remembered(folder));
  EXPECT_FALSE(remembered(other));
  aiProgress p = progress();
  // This is the progress of the other shoot, where no pass has started; a stage or count here
  // would have come from the old one.
  EXPECT_EQ(p.stage, "");
  EXPECT_EQ(p.done, 0);
  EXPECT_EQ(p.looked, 0);
  std::lock_guard lock(svc.s->mu);
  EXPECT_EQ(svc.s->sess.folder, other);
  for (const auto& ph : svc.s->sess.shoot) EXPECT_FALSE(ph.Looked) << ph.Path;
}

// A failed download ends the pass in the stage "failed", and the retry route is what starts it
// again. The route is called once before the failure and once after it.
TEST_F(LookCloser, AFailedDownloadWaitsForTheRetryRoute) {
  svc.s->afterShoot.photoAIToFetch = [] { return int64_t{100}; };
  svc.s->afterShoot.fetchPhotoAI = [](const std::function<void(int64_t, int64_t)>&) {
    return core::Status(core::fail("no network"));
  };
  std::string key = open(judged(2, folder), folder);

  // Nothing failed yet: the route starts nothing.
  EXPECT_EQ(bodyOf(svc.post("/api/photo-ai/retry")), core::json::Value::object());
  // A pass started by mistake would run as passWork, so wait for that before looking at the stage.
  svc.s->passWork.wait();
  EXPECT_EQ(stage(), "");

  lookCloser(*svc.s, folder, key);
  aiProgress failed = progress();
  EXPECT_EQ(failed.stage, "failed");
  // The session holds a sentence for the user, not the error text "no network" that the hook
  // returned.
  EXPECT_EQ(failed.error, "Photo tools could not be downloaded. Check your internet connection.");

  // Both hooks change together: the fetch now succeeds and nothing is left to fetch, so the retry
  // can go on to the looking.
  svc.s->afterShoot.fetchPhotoAI = [](const std::function<void(int64_t, int64_t)>&) { return core::Status{}; };
  svc.s->afterShoot.photoAIToFetch = [] { return int64_t{0}; };
  Response r = svc.post("/api/photo-ai/retry");
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(bodyOf(r), core::json::Value::object());
  // The answer of the route says nothing about the pass being finished; its result can be read
  // only after this wait.
  svc.s->passWork.wait();
  aiProgress p = progress();
  EXPECT_EQ(p.stage, "done");
  EXPECT_EQ(p.looked, 2);
  EXPECT_TRUE(p.error.empty());
}

// Results arrive on a fake clock a fixed step apart.
struct Batches {
  std::vector<std::pair<Clock::duration, size_t>> merges;  // when, and how many photos
  // How many results have been handed out, and also the number of the next photo.
  int64_t handed = 0;
  int64_t total;
  Clock::duration step;
  Clock::duration at{};

  Batches(int64_t n, Clock::duration s) : total(n), step(s) {}
  // refuseAt counts merges from 1: run(1) refuses the first one. The default of -1 refuses none,
  // since the count is at least 1 when it is compared.
  bool run(int refuseAt = -1) {
    return collectBatches(
        [this]() -> std::optional<photo::Photo> {
          // An empty optional marks the end of the results.
          if (handed == total) return std::nullopt;
          // Time moves on before a photo is handed out, so the first one arrives after one step
          // and not at zero. With a step of 700 ms they come at 700, 1400, 2100.
          at += step;
          return photoAt(handed++, "p");
        },
        [this, refuseAt](std::vector<photo::Photo> batch) {
          // Noted before the answer is given, so a refused merge is listed too.
          merges.emplace_back(at, batch.size());
          return static_cast<int>(merges.size()) != refuseAt;
        },
        [this] { return Clock::time_point(at); }, kMergeEvery);
  }
};

// With a step of 300 ms the first merge can come at 2100 ms at the earliest, when seven results
// have arrived.
TEST(CollectBatches, MergesAtLeastTwoSecondsApartAndOnceAtTheEnd) {
  using std::chrono::milliseconds;
  // With the two short steps results have to pile up between merges; with the long one each result
  // arrives after the gap has already passed.
  for (auto step : {milliseconds(300), milliseconds(700), milliseconds(2500)}) {
    Batches b(20, step);
    EXPECT_TRUE(b.run());
    ASSERT_FALSE(b.merges.empty());
    size_t merged = 0;
    // Starts at zero, so the first merge has to keep its distance from the beginning as well.
    Clock::duration last{};
    for (size_t i = 0; i < b.merges.size(); ++i) {
      merged += b.merges[i].second;
      // The last merge is left out: it brings in whatever remains when the results end, however
      // soon that is.
      if (i + 1 < b.merges.size()) {
        EXPECT_GE(b.merges[i].first - last, kMergeEvery) << step.count() << " " << i;
      }
      last = b.merges[i].first;
    }
    // No result is lost or merged twice, the remainder at the end included.
    EXPECT_EQ(merged, 20u) << step.count();
    if (step < kMergeEvery) {
      EXPECT_LT(b.merges.size(), 20u) << step.count();
    }
  }
}

TEST(CollectBatches, ARefusedMergeDropsEveryRemainingResult) {
  Batches b(20, std::chrono::milliseconds(1000));
  // The first merge is refused, and the list staying at one entry shows that the closing merge is
  // skipped too.
  EXPECT_FALSE(b.run(1));
  EXPECT_EQ(b.merges.size(), 1u);
  EXPECT_EQ(b.handed, 20);  // drained, so no worker stays blocked
}

// ---- faces later ----

struct FacesLater : ::testing::Test {
  Service svc;
  std::string folder = svc.dir.path() + "/shoot";
  projects::Project record;
  std::vector<photo::Photo> shoot;
  // What the face finder answers, by photo path.
  foundFaces faces;

  // Leaves an album that was built automatically and not touched since, with the faces of its
  // photos still pending. Each test starts from there.
  void SetUp() override {
    fs::create_directories(folder);
    auto [p, created] = svc.s->library->Create("Ana & Leo", "Ana", folder, "12x12");
    ASSERT_TRUE(created);
    record = p;
    shoot = buildtest::shootOf(120, folder);
    for (auto& ph : shoot) {
      ph.FacesPending = true;
      // One small face near the top left corner, from 0.05 to 0.15 both ways, far enough from the
      // middle that turning a box to it shows in the focus.
      faces[ph.Path] = {photo::Face{.X = 0.05, .Y = 0.05, .W = 0.1, .H = 0.1}};
    }
    svc.s->afterShoot.findFaces = [this](const std::vector<photo::FaceCopy>&) { return faces; };
    // Planned before the shoot is opened, because it is the opening that has to build the album;
    // the assertions below check that it did.
    planFirstBuild(*svc.s, record.id, 10, std::nullopt, {}, std::nullopt, std::nullopt);
    key = openShoot(*svc.s, folder, record.id, shoot);
    std::lock_guard lock(svc.s->mu);
    ASSERT_TRUE(svc.s->sess.design);
    ASSERT_TRUE(svc.s->sess.autoBuilt);
    ASSERT_TRUE(svc.s->sess.facesPending);
  }
  std::string key;

  // Runs the pass on the test's own thread with the folder, key and photos of the first opening,
  // even if another shoot has been opened since.
  void findFaces() { findFacesLater(*svc.s, folder, key, {}, shoot, {}); }
};

// Nobody has touched the album, so the pass may replace it whole. The new album has to start
// clean: no undo step leads back to the one without faces.
TEST_F(FacesLater, AnUntouchedAutomaticAlbumIsBuiltAgainWithAnEmptyHistory) {
  {
    std::lock_guard lock(svc.s->mu);
    session& sess = svc.s->sess;
    // A step that counts no edit, as a build leaves one.
    sess.keepStep("Built the album", sess.copyForHistory(*sess.design));
  }
  // Holding the pointer keeps the old album alive, so the new one cannot land at the same address
  // and pass for it.
  std::shared_ptr<album::Album> before = svc.s->sess.design;
  findFaces();
  std::lock_guard lock(svc.s->mu);
  session& sess = svc.s->sess;
  EXPECT_NE(sess.design, before);
  EXPECT_TRUE(sess.history.earlier.empty());
  EXPECT_TRUE(sess.history.earlierSteps.empty());
  // Equal counts mark the new album as untouched in its turn.
  EXPECT_EQ(sess.autoBuiltEdits, sess.edits);
  EXPECT_FALSE(sess.facesPending);
  for (const auto& p : sess.design->photos) {
    EXPECT_FALSE(p.FacesPending) << p.Path;
    EXPECT_EQ(p.Faces.size(), 1u) << p.Path;
  }
  EXPECT_TRUE(fs::exists(shootMemoryPath(*svc.s, folder)));
}

// The user has edited, so the pass may only turn boxes and not build again. Boxes 0 and 1 were set
// by hand and must stay as they are; the others must follow the faces.
TEST_F(FacesLater, AnEditedAlbumKeepsItsSpreadsAndOnlyUntouchedBoxesTurnToTheFaces) {
  album::Album edited;
  int64_t edits = 0;
  {
    std::lock_guard lock(svc.s->mu);
    session& sess = svc.s->sess;
    sess.remember("Zoomed a photo");
    album::Album& a = *sess.design;
    int k = 0;
    for (auto& sp : a.spreads) {
      for (auto& b : sp.boxes) {
        // The middle without zoom is how an untouched box looks. All boxes are set to it first, so
        // that only those changed below differ.
        b.focusX = 0.5;
        b.focusY = 0.5;
        b.zoom = 0;
        if (k == 0) b.zoom = 0.3;     // zoomed by hand
        if (k == 1) b.focusX = 0.4;   // moved by hand
        if (k == 2) b.area.width = 2 * b.area.height;  // untouched, and wider than its photo
        ++k;
      }
    }
    // There must be a box for each of the three cases and at least one ordinary box after them.
    ASSERT_GT(k, 3);
    // Taken after the changes by hand, so any difference found later is the work of the pass.
    edited = a;
    edits = sess.edits;
  }
  findFaces();
  std::lock_guard lock(svc.s->mu);
  session& sess = svc.s->sess;
  const album::Album& a = *sess.design;
  ASSERT_EQ(a.spreads.size(), edited.spreads.size());
  // However many boxes turn, the pass counts as a single edit.
  EXPECT_EQ(sess.edits, edits + 1);
  EXPECT_FALSE(sess.history.earlier.empty());
  int k = 0;
  for (size_t s = 0; s < a.spreads.size(); ++s) {
    ASSERT_EQ(a.spreads[s].boxes.size(), edited.spreads[s].boxes.size());
    for (size_t i = 0; i < a.spreads[s].boxes.size(); ++i, ++k) {
      const album::PhotoBox& now = a.spreads[s].boxes[i];
      const album::PhotoBox& was = edited.spreads[s].boxes[i];
      EXPECT_EQ(now.photoId, was.photoId);
      // k counts boxes across the whole album, in the same order as when they were changed.
      if (k < 2) {
        EXPECT_EQ(now.focusX, was.focusX) << k;
        EXPECT_EQ(now.focusY, was.focusY) << k;
        EXPECT_EQ(now.zoom, was.zoom) << k;
        continue;
      }
      // The expected focus comes from the photo as it is now, with its face, and from the present
      // shape of the box.
      auto [fx, fy] = album::FocusFor(now.area.Aspect(), a.photos[now.photoId]);
      EXPECT_EQ(now.focusX, fx) << k;
      EXPECT_EQ(now.focusY, fy) << k;
      // Only this box is sure to be wider than its photo and so to have room to move. For the
      // others FocusFor may rightly give the middle.
      if (k == 2) {
        EXPECT_NE(std::pair(now.focusX, now.focusY), std::pair(0.5, 0.5));
      }
    }
  }
  // Undoing does not bring pending faces back.
  for (const auto& c : sess.history.earlier) {
    for (const auto& p : *c.photos) EXPECT_FALSE(p.FacesPending) << p.Path;
  }
}

TEST_F(FacesLater, AnotherShootOpenMeanwhileIsLeftAloneButTheMemoryGetsTheFaces) {
  // Opens the parent directory as a shoot of its own, so the key that findFaces passes is no
  // longer the open one.
  openShoot(*svc.s, svc.dir.path(), "", buildtest::shootOf(5, svc.dir.path()));
  findFaces();
  std::lock_guard lock(svc.s->mu);
  EXPECT_EQ(svc.s->sess.folder, svc.dir.path());
  EXPECT_FALSE(fs::exists(shootMemoryPath(*svc.s, svc.dir.path())));
  EXPECT_TRUE(fs::exists(shootMemoryPath(*svc.s, folder)));
}

// ---- clocks ----

const core::Time kStart = core::Time::from_civil(2025, 6, 14, 12, 0, 0, 0, 0);

// The seed depends on the scene alone and mt19937 gives the same sequence everywhere, so two
// photos of one scene get equal codes and different scenes get unrelated ones.
std::vector<uint8_t> sceneCode(int scene) {
  std::mt19937 gen(static_cast<uint32_t>(scene) * 7919u + 1);
  std::vector<uint8_t> code(32);
  for (auto& b : code) b = static_cast<uint8_t>(gen());
  return code;
}

// The main camera shoots 20 scenes five minutes apart; a second camera, its clock two hours
// ahead, catches the first ten ten seconds later.
std::vector<photo::Photo> twoCameras(const std::string& folder) {
  using namespace std::chrono;
  std::vector<photo::Photo> out;
  auto shot = [&](const std::string& camera, int scene, nanoseconds at, const std::string& name) {
    // The 0 is only for now; numberInOrder gives the real numbers at the end.
    photo::Photo p = photoAt(0, folder + "/" + name);
    p.Camera = camera;
    p.TakenAt = kStart.add_ns(at.count());
    p.HasTime = true;
    p.Judged = true;
    // Equal codes are what shows that two cameras caught the same scene.
    p.Picture = sceneCode(scene);
    out.push_back(std::move(p));
  };
  for (int k = 0; k < 20; ++k) shot("Main", k, minutes(5) * k, "a" + std::to_string(k) + ".jpg");
  for (int k = 0; k < 10; ++k) shot("Second", k, minutes(5) * k + seconds(10) + hours(2), "b" + std::to_string(k) + ".jpg");
  // By the clocks as they stand the main camera ends at 13:35 and the second begins at 14:00:10,
  // so its photos take the numbers 20 to 29. Set back two hours, b0 falls at 12:00:10, between a0
  // at 12:00 and a1 at 12:05.
  photo::numberInOrder(out);
  return out;
}

// Every box's photo path, spread by spread.
std::vector<std::string> boxPaths(const album::Album& a) {
  // Compares files and not numbers, since new numbers are just what the clock pass hands out.
  std::vector<std::string> out;
  for (const auto& s : a.spreads) {
    for (const auto& b : s.boxes) out.push_back(a.photos.at(b.photoId).Path);
  }
  return out;
}

struct Clocks : ::testing::Test {
  Service svc;
  std::string folder = svc.dir.path() + "/shoot";
  std::string key;

  // An album of three spreads over the shoot, edited twice and one edit undone.
  void openEdited(const std::vector<photo::Photo>& photos) {
    // The album gets the same photo list as the shoot, so a box's number means the same photo in
    // both.
    key = openShoot(*svc.s, folder, "", photos);
    album::Album a = albumOf({"", "", ""});
    a.photos = album::List<photo::Photo>(photos);
    // Numbers from both cameras are used, so that renumbering has something to change: 25 is b5
    // and becomes 11, 21 is b1 and becomes 3, while 0 is a0 and stays 0.
    a.spreads[0].boxes = {boxOf(0, 1), boxOf(25, 5)};
    a.spreads[1].boxes = {boxOf(1, 1), boxOf(21, 5)};
    a.spreads[2].boxes = {boxOf(29, 1)};
    svc.open(a);
    std::lock_guard lock(svc.s->mu);
    session& sess = svc.s->sess;
    sess.remember("Swapped photos");
    std::swap(sess.design->spreads[0].boxes[0].photoId, sess.design->spreads[1].boxes[1].photoId);
    sess.remember("Swapped photos");
    std::swap(sess.design->spreads[2].boxes[0].photoId, sess.design->spreads[0].boxes[1].photoId);
    // Leaves one earlier copy, the album, and one later copy, so that both directions of the
    // history are covered.
    ASSERT_TRUE(sess.step(true));
  }
  // Box paths of every earlier copy, the album, and every later copy.
  std::vector<std::vector<std::string>> everyLook() {
    std::lock_guard lock(svc.s->mu);
    const session& sess = svc.s->sess;
    // In the order of the history, so a place in this list is also the number that /api/history/go
    // takes.
    std::vector<std::vector<std::string>> out;
    for (const auto& c : sess.history.earlier) out.push_back(boxPaths(c.whole()));
    out.push_back(boxPaths(*sess.design));
    for (const auto& c : sess.history.later) out.push_back(boxPaths(c.whole()));
    return out;
  }
};

TEST_F(Clocks, ASecondCameraTwoHoursOffRenumbersTheAlbumAndEveryUndoCopy) {
  openEdited(twoCameras(folder));
  const auto before = everyLook();
  std::shared_ptr<const album::List<photo::Photo>> shared;
  album::List<photo::Photo> sharedWas;
  std::vector<int64_t> idsWas;
  int64_t edits = 0;
  {
    std::lock_guard lock(svc.s->mu);
    shared = svc.s->sess.history.earlier.front().photos;
    // A copy of the contents beside the pointer: the pointer alone would not show a change made in
    // place.
    sharedWas = *shared;
    for (const auto& b : svc.s->sess.design->spreads[0].boxes) idsWas.push_back(b.photoId);
    edits = svc.s->sess.edits;
  }

  std::string now = realignClocks(*svc.s, key);

  EXPECT_NE(now, key);
  EXPECT_EQ(everyLook(), before);
  {
    std::lock_guard lock(svc.s->mu);
    session& sess = svc.s->sess;
    EXPECT_EQ(sess.shootKey, now);
    EXPECT_EQ(sess.edits, edits + 1);
    EXPECT_EQ(sess.shoot[1].Path, folder + "/b0.jpg");  // the twins now sit side by side
    std::vector<int64_t> ids;
    for (const auto& b : sess.design->spreads[0].boxes) ids.push_back(b.photoId);
    // The undo left 21 and 25 on this spread; in the new order the same files are 3 and 11.
    EXPECT_NE(ids, idsWas);
    for (size_t i = 0; i < sess.shoot.size(); ++i) EXPECT_EQ(sess.design->photos[i].Path, sess.shoot[i].Path);
    // The list the old copies shared is nobody's to change.
    EXPECT_EQ(*shared, sharedWas);
    for (const auto& c : sess.history.earlier) EXPECT_NE(c.photos, shared);
  }
  // Undo and redo show the same files as before.
  for (int to : {0, 2, 1}) {
    // Goes to the oldest look, then across the whole history to the newest, then back to the one
    // in the middle.
    Response r = svc.post("/api/history/go", R"({"to":)" + std::to_string(to) + "}");
    ASSERT_EQ(r.status, 200) << r.body;
    std::lock_guard lock(svc.s->mu);
    EXPECT_EQ(boxPaths(*svc.s->sess.design), before[to]) << to;
  }
}

TEST_F(Clocks, NoCameraMovedFarChangesNothing) {
  auto photos = twoCameras(folder);
  // Puts the clocks right before the shoot is opened, so the pass finds nothing left to move and
  // has to return the key it was given.
  photo::alignCameraClocks(photos);
  openEdited(photos);
  const auto before = everyLook();
  int64_t edits = svc.s->sess.edits;
  EXPECT_EQ(realignClocks(*svc.s, key), key);
  EXPECT_EQ(everyLook(), before);
  EXPECT_EQ(svc.s->sess.edits, edits);
  // A stale key changes nothing either.
  EXPECT_EQ(realignClocks(*svc.s, "0000000000000000"), "0000000000000000");
}

TEST_F(Clocks, AnUntouchedAutomaticAlbumIsBuiltAgain) {
  openEdited(twoCameras(folder));
  {
    std::lock_guard lock(svc.s->mu);
    session& sess = svc.s->sess;
    // Makes the edited album pass for an untouched one: there is an automatic build on record, and
    // no edit has been counted since.
    sess.autoBuilt = sess.guidelines;
    sess.autoBuiltEdits = sess.edits;
  }
  std::string now = realignClocks(*svc.s, key);
  EXPECT_NE(now, key);
  std::lock_guard lock(svc.s->mu);
  session& sess = svc.s->sess;
  // openEdited left one copy on each side, so empty lists show that the history was dropped.
  EXPECT_TRUE(sess.history.earlier.empty());
  EXPECT_TRUE(sess.history.later.empty());
  EXPECT_EQ(sess.autoBuiltEdits, sess.edits);
  // The rebuild worked out people and moments afresh, for the new numbers.
  EXPECT_EQ(sess.aiCache.shootKey, now);
}

// The people and moments of the new order are worked out before the untouched album is built
// again, outside the album lock: an edit sent meanwhile answers at once, and being the first
// touch, the album keeps it and takes the new numbers instead of being built again.
TEST_F(Clocks, AnEditAnswersWhileTheNewOrdersCacheIsMade) {
  openEdited(twoCameras(folder));
  auto cover = std::make_shared<heldcover::heldCouple<>>();
  {
    std::lock_guard lock(svc.s->mu);
    session& sess = svc.s->sess;
    sess.autoBuilt = sess.guidelines;
    sess.autoBuiltEdits = sess.edits;
    // Put in after the album is open, so that only the work of the pass is held.
    svc.s->cover = cover;
  }
  std::future<std::string> realigned = std::async(std::launch::async, [&] { return realignClocks(*svc.s, key); });
  // From here on the pass is known to be inside the cache work, so the edit really is sent during
  // it.
  ASSERT_TRUE(cover->waitUntilEntered());
  std::future<Response> edit = std::async(std::launch::async, [&] {
    return svc.post("/api/spreads/0/background", R"({"colour":"#F0F0E8"})");
  });
  // The outcome is kept and checked only after letThrough. Leaving the test earlier would hang,
  // because a future from std::async waits for its thread when it is destroyed.
  const bool answered = edit.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
  cover->letThrough();
  EXPECT_TRUE(answered) << "the edit waited for the cache";
  EXPECT_EQ(edit.get().status, 200);
  const std::string now = realigned.get();
  EXPECT_NE(now, key);
  std::lock_guard lock(svc.s->mu);
  session& sess = svc.s->sess;
  // A rebuild would have emptied the history, so a step in it shows that the album was kept.
  EXPECT_FALSE(sess.history.earlier.empty());
  EXPECT_EQ(sess.design->spreads.size(), 3u);
  EXPECT_EQ(sess.shoot[1].Path, folder + "/b0.jpg");
  for (size_t i = 0; i < sess.shoot.size(); ++i) EXPECT_EQ(sess.design->photos[i].Path, sess.shoot[i].Path);
  EXPECT_TRUE(sess.aiCache.filled);
  EXPECT_EQ(sess.aiCache.shootKey, now);
}

}  // namespace
}  // namespace studio
