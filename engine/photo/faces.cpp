/*
 * Finds faces in photos, with a shared fast finder when one can be made and with a cascade over a
 * gray picture otherwise. The fast finder is made on first use, kept under one lock and handed out
 * as a shared pointer, so it can be let go while a search still runs. Both paths end in the same
 * filter, which drops small finds that sit where a larger face's body would be. Copies set aside
 * for later go through the cascade on several workers, and the results are then merged into the
 * photo list by path.
 */
#include "photo/faces.h"

#include <sched.h>

#include <cmath>
#include <mutex>
#include <thread>

#include "core/thread.h"
#include "photo/rest.h"
#include "photo/upright.h"
#include "photo/work_queue.h"
#include "photo/yunet.h"
#include "safego/safego.h"

namespace photo {

// Counts the processors this process may run on, which can be fewer than the machine has. If the
// mask cannot be read, the library's count is used, and that may be 0 when unknown. The result is
// at least 1, because FindFaces starts this many workers and with none no copy would be looked at.
int processorCount() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    int n = CPU_COUNT(&set);
    if (n > 0) return n;
  }
  unsigned n = std::thread::hardware_concurrency();
  return n > 0 ? static_cast<int>(n) : 1;
}

// ---- the fast finder -------------------------------------------------------------------------

namespace {

// Guards the three variables below. At most one of finder and finder_error is set; with neither,
// the next call to theFastFinder tries to make a finder.
std::mutex finder_mu;
// On this system the fast finder is the YuNet finder, when its files are present.
FastFinderMaker finder_maker = yunetFastFinder;
std::shared_ptr<fastFinder> finder;
std::optional<core::Error> finder_error;

}  // namespace

void setFastFinderMaker(FastFinderMaker maker) {
  std::lock_guard lock(finder_mu);
  // Affects only the next making: a finder already held, or a kept error, stays in use.
  finder_maker = std::move(maker);
}

core::Result<std::shared_ptr<fastFinder>> newFastFinder() {
  // Called by theFastFinder, which holds the finder lock.
  const FastFinderMaker& maker = finder_maker;
  if (!maker) return core::fail("there is no fast face finder on this computer");
  auto made = maker();
  if (!made) return core::fail(made.error());
  if (!*made) return core::fail("there is no fast face finder on this computer");
  // The finder is closed when the last search that holds it lets go, so forgetting it never
  // pulls it from under a running search.
  std::shared_ptr<fastFinder> held(made->release(), [](fastFinder* f) {
    f->close();
    delete f;
  });
  // A finder that cannot look at a blank picture will not look at photos either.
  Image probe(256, 256);
  std::fill(probe.pix.data(), probe.pix.data() + probe.pix.size(), uint8_t{0});
  // On failure held goes out of scope here, and its deleter closes the finder.
  if (auto r = held->faces(probe); !r) return core::fail(r.error());
  return held;
}

// The caller gets its own share of the finder, so letFastFinderGo may run during a search. After
// that the next call makes a new one.
core::Result<std::shared_ptr<fastFinder>> theFastFinder() {
  static std::once_flag resting;
  std::call_once(resting, [] { onRest(restingPart::fastFinder, letFastFinderGo); });
  std::lock_guard lock(finder_mu);
  if (!finder && !finder_error) {
    auto made = newFastFinder();
    if (made) {
      finder = *made;
    } else if (!made.error().is(ErrFaceFinderNotHereYet)) {
      // Files that are not here yet may arrive later; any other failure is kept for good.
      finder_error = made.error();
    } else {
      return core::fail(made.error());
    }
  }
  if (finder_error) return core::fail(*finder_error);
  return finder;
}

void letFastFinderGo() {
  // Takes over the finder under the lock and is destroyed after the inner block, so closing does
  // not hold up other callers. A kept error is not cleared.
  std::shared_ptr<fastFinder> going;
  {
    std::lock_guard lock(finder_mu);
    going = std::move(finder);
    finder.reset();
  }
}

void resetFastFinderForTest() {
  // Declared before the lock, and so destroyed after the lock is released.
  std::shared_ptr<fastFinder> going;
  std::lock_guard lock(finder_mu);
  going = std::move(finder);
  finder.reset();
  finder_error.reset();
  finder_maker = nullptr;
}

std::optional<std::string> FastFaces() {
  aiHold hold = usingAI();
  auto f = theFastFinder();
  if (!f) return std::nullopt;
  return (*f)->name();
}

// An empty list means the finder looked and found none; nullopt means it could not look. findFaces
// falls back to the cascade only for nullopt.
std::optional<std::vector<Face>> facesInUpright(const Image& upright) {
  auto f = theFastFinder();
  if (!f) return std::nullopt;
  auto found = (*f)->faces(upright);
  if (!found) return std::nullopt;
  return *found;
}

std::optional<std::vector<Face>> fastFaces(const Image* picture, int turn) {
  if (!picture) return std::nullopt;
  aiHold hold = usingAI();
  // Asked first so that the picture is not turned and scaled for nothing when there is no finder.
  if (!theFastFinder()) return std::nullopt;
  return facesInUpright(uprightColour(*picture, turn, kColourEdge));
}

// ---- faces on a photo ------------------------------------------------------------------------

std::vector<Face> findFaces(const Image* picture, int turn) {
  if (!picture || picture->empty()) return {};
  if (auto fast = fastFaces(picture, turn)) return withoutBodyFinds(*fast);
  GrayImage gray = uprightGray(*picture, turn);
  return withoutBodyFinds(facesIn(&gray));
}

bool onABody(const Face& f, const std::vector<Face>& all) {
  for (const Face& g : all) {
    if (&g == &f || g.W <= 0 || g.H <= 0) continue;
    if (!(f.W < 0.6 * g.W)) continue;
    double sideways = std::fabs((f.X + f.W / 2) - (g.X + g.W / 2)) / g.W;
    if (sideways > 0.75) continue;
    // Measured from the top of g in heights of g, so 1.5 is half a face below its lower edge. With
    // g at Y 0.1 and H 0.2, a find centred at 0.5 gives 2 and counts as on the body, if it is also
    // narrow enough and close enough sideways.
    double below = ((f.Y + f.H / 2) - g.Y) / g.H;
    if (below >= 1.5 && below <= 8) return true;
  }
  return false;
}

std::vector<Face> withoutBodyFinds(const std::vector<Face>& faces) {
  std::vector<Face> out;
  for (const Face& f : faces) {
    // Judged against the full list, not the survivors, so the order of the faces does not matter.
    if (!onABody(f, faces)) out.push_back(f);
  }
  return out;
}

const core::Result<Cascade>& faceCascade() {
  // Loaded once, and a failed load is kept too; facesIn then finds no faces.
  static const core::Result<Cascade> cascade = Cascade::Load(kFaceCascadePath);
  return cascade;
}

std::vector<Face> facesOfClusters(const std::vector<Detection>& clusters, int width, int height) {
  std::vector<Face> out;
  for (const Detection& d : clusters) {
    if (d.quality < kMinFaceQuality) continue;
    Face f;
    // From a centre in pixels to a top-left corner as a fraction of the picture. Nothing is
    // clamped, so a find at the edge can start below 0.
    f.X = (d.col - d.size / 2) / width;
    f.Y = (d.row - d.size / 2) / height;
    f.W = d.size / width;
    f.H = d.size / height;
    out.push_back(f);
  }
  return out;
}

std::vector<Face> facesIn(const GrayImage* gray) {
  const auto& cascade = faceCascade();
  if (!cascade || !gray || gray->empty()) return {};
  CascadeParams p;
  // Multiplied before dividing, as 6 / 10 in whole numbers would be 0; a shorter side of 300 gives
  // 180.
  p.max_size = std::min(gray->width, gray->height) * 6 / 10;
  auto clusters = clusterDetections(cascade->Run(*gray, p), 0.2);
  return facesOfClusters(clusters, gray->width, gray->height);
}

// ---- faces later -----------------------------------------------------------------------------

std::map<std::string, std::vector<Face>> FindFaces(const std::vector<FaceCopy>& copies) {
  std::map<std::string, std::vector<Face>> found;
  std::mutex mu;
  // Holds pointers into copies, which stay valid because the workers are joined before returning.
  WorkQueue<const FaceCopy*> queue(1);
  std::vector<core::Thread> workers;
  int n = processorCount();
  for (int i = 0; i < n; ++i) {
    workers.emplace_back([&] {
      while (auto c = queue.take()) {
        const FaceCopy* copy = *c;
        safego::Run("finding faces", [&] {
          // The search runs outside the lock. A copy without faces still gets an entry, an empty
          // list, which lets WithFaces clear its pending mark.
          auto faces = withoutBodyFinds(facesIn(&copy->Gray));
          std::lock_guard lock(mu);
          found[copy->Path] = std::move(faces);
        });
      }
    });
  }
  for (const FaceCopy& c : copies) queue.put(&c);
  // The workers loop until take comes back empty, so the queue is closed before the joins.
  queue.close();
  for (auto& w : workers) w.join();
  return found;
}

std::vector<Photo> WithFaces(const std::vector<Photo>& photos, const std::map<std::string, std::vector<Face>>& found) {
  std::vector<Photo> out = photos;
  for (Photo& p : out) {
    if (!p.FacesPending) continue;
    auto it = found.find(p.Path);
    // Without an entry the photo stays pending and can be tried again.
    if (it == found.end()) continue;
    p.Faces = it->second;
    p.FacesPending = false;
  }
  return out;
}

bool AnyFacesPending(const std::vector<Photo>& photos) {
  for (const Photo& p : photos) {
    if (p.FacesPending) return true;
  }
  return false;
}

}  // namespace photo
