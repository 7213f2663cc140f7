/*
 * Gives photos a beauty score from an AI model that looks at a photo as a grid of 16 by 16 pixel
 * patches. ScoreBeauty obtains the shared scorer, and scoreWith groups the photos by patch count,
 * readies the scorer once per group and spreads the photos over worker threads. For each photo,
 * beautyOf opens an upright picture, picks the grid and builds the model's input. The session is
 * open for one patch count at a time, so readyFor must succeed for a count before beauty is called
 * with it.
 */
#include "photo/beauty.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <mutex>

#include "core/thread.h"
#include "memory/memory.h"
#include "photo/photo_ai.h"
#include "photo/rest.h"
#include "photo/scan.h"
#include "photo/upright.h"
#include "photo/work_queue.h"
#include "safego/safego.h"

namespace photo {

namespace {

constexpr int kPatch = 16;
constexpr int kMostPatches = 256;

std::mutex modelMu;
std::optional<aiModel> modelOverride;

std::mutex beautyMu;
std::shared_ptr<beautyScorer> loaded;

}  // namespace

const aiModel& beautyModelFile() {
  std::lock_guard l(modelMu);
  return modelOverride ? *modelOverride : beautyModel;
}

void setBeautyModelForTest(std::optional<aiModel> row) {
  std::lock_guard l(modelMu);
  modelOverride = std::move(row);
}

// ---- the scorer --------------------------------------------------------------------------

core::Status ortBeauty::readyFor(int n) {
  // The exclusive lock waits for running beauty calls, which hold it shared, so a session is not
  // closed under them.
  std::unique_lock l(mu_);
  if (session_ && patches_ == n) return {};
  if (session_) {
    session_->close();
    session_.reset();
  }
  // Cleared before loading, so a failed load leaves the scorer plainly closed and the next call
  // tries again.
  patches_ = 0;
  ortSizes sizes{{"n", n}};
  auto s = loadSized(*ort_, beautyModelFile(), {"score"}, &sizes);
  if (!s) return core::fail(s.error());
  session_ = std::move(*s);
  patches_ = n;
  return {};
}

core::Result<float> ortBeauty::beauty(const std::vector<float>& patches, int rows, int columns) {
  std::shared_lock l(mu_);
  const int n = rows * columns;
  // Refuses a grid of another size, since the session was loaded with n fixed. Grids of 13 by 19
  // and 19 by 13 both have 247 patches and can share one session.
  if (!session_ || n != patches_) return core::fail(core::errorf("the beauty AI is not open for {} patches", n));
  std::vector<float> weights = placeWeights(rows, columns);
  auto out = session_->runAll({ortTensor(patches, {1, n, 768}), ortTensor(weights, {n, 256})}, {"score"});
  if (!out) return core::fail(out.error());
  const auto& score = (*out)["score"];
  if (score.empty()) return core::fail("no photo AI on this computer");
  return score[0];
}

void ortBeauty::close() {
  std::unique_lock l(mu_);
  if (session_) {
    session_->close();
    session_.reset();
  }
  patches_ = 0;
}

core::Result<std::unique_ptr<beautyScorer>> newBeautyAI() {
  auto rt = runtimeForAI();
  if (!rt) return core::fail(rt.error());
  return std::unique_ptr<beautyScorer>(new ortBeauty(*rt));
}

core::Result<std::shared_ptr<beautyScorer>> theBeautyAI() {
  static std::once_flag resting;
  std::call_once(resting, [] { onRest(restingPart::beauty, letBeautyGo); });
  // Held while the scorer is made, so two callers cannot make two. Failures are not remembered, so
  // a call after the model has been fetched can succeed.
  std::lock_guard l(beautyMu);
  if (loaded) return loaded;
  if (!beautyModelFile().present()) return core::fail("the beauty AI isn't here yet");
  auto made = newBeautyAI();
  if (!made) return core::fail(made.error());
  loaded = std::move(*made);
  return loaded;
}

void letBeautyGo() {
  std::lock_guard l(beautyMu);
  if (!loaded) return;
  // Closed before the reference is dropped, so the session goes even if a caller still holds the
  // scorer; an ortBeauty then fails in beauty until readyFor is called again.
  loaded->close();
  loaded.reset();
}

// ---- the photo's grid and patches ----------------------------------------------------------

std::pair<int, int> beautyGrid(int64_t height, int64_t width) {
  // Both sides must be above zero, which scoreWith ensures by skipping photos without a size. The
  // cost is the log distance from the photo's shape less a small reward per patch, and i times c
  // stays within 256. A photo of height 2 to width 3 has L = 20 and gets 13 rows by 19 columns
  // (0.026 - 0.247 = -0.221), ahead of 12 by 20 at about -0.135. A square one gets 16 by 16.
  const double r = static_cast<double>(height) / static_cast<double>(width);
  const int L = static_cast<int>(std::floor(std::sqrt(kMostPatches * std::max(r, 1 / r)))) + 1;
  std::pair<int, int> best{1, 1};
  double bestCost = 0;
  for (int i = 1; i <= L; ++i) {
    const int c = std::min(kMostPatches / i, L);
    const double cost = std::fabs(std::log(static_cast<double>(i) / c / r)) - 0.001 * i * c;
    if (i == 1 || cost < bestCost) {
      best = {i, c};
      bestCost = cost;
    }
  }
  return best;
}

std::vector<float> naflexInput(const Image& upright, int rows, int columns) {
  // Stretched to fill the grid exactly, so 13 rows by 19 columns become 304 by 208 pixels and no
  // patch is partly empty.
  Image p = tentResize(upright, columns * kPatch, rows * kPatch);
  std::vector<float> out(static_cast<size_t>(rows) * columns * 768);
  for (int i = 0; i < rows; ++i) {
    for (int j = 0; j < columns; ++j) {
      float* patch = out.data() + (static_cast<size_t>(i) * columns + j) * 768;
      for (int k = 0; k < kPatch; ++k) {
        const uint8_t* px = p.at(j * kPatch, i * kPatch + k);
        for (int l = 0; l < kPatch; ++l, px += 4) {
          // A patch is 16 rows of 48 floats, three colours per pixel with the fourth byte skipped.
          // Byte 0 becomes -1 and 255 becomes 1.
          for (int m = 0; m < 3; ++m) patch[k * 48 + l * 3 + m] = static_cast<float>(px[m] / 127.5 - 1);
        }
      }
    }
  }
  return out;
}

// Row i says how much each of 16 source places adds to place i of n, by a tent filter that widens
// when n is below 16. For n = 8 and i = 0, the centre is 1 and the half-width 2, so places 0 to 2
// weigh 0.75, 0.75 and 0.25, which become 3/7, 3/7 and 1/7. For n = 16 each place simply takes its
// own source.
std::vector<std::vector<double>> resizeWeights(int n) {
  std::vector<std::vector<double>> t(static_cast<size_t>(n), std::vector<double>(kPatch, 0.0));
  const double b = static_cast<double>(kPatch) / n, d = std::max(b, 1.0);
  for (int i = 0; i < n; ++i) {
    const double e = (i + 0.5) * b;
    const int from = std::max(0, static_cast<int>(e - d + 0.5));
    const int to = std::min(kPatch, static_cast<int>(e + d + 0.5));
    double sum = 0;
    for (int k = from; k < to; ++k) {
      double w = std::max(0.0, 1 - std::fabs((k - e + 0.5) / d));
      t[static_cast<size_t>(i)][static_cast<size_t>(k)] = w;
      sum += w;
    }
    // Dividing by the sum makes up for the part of the tent cut off at the edges, so a row adds up
    // to 1.
    if (sum > 0) {
      for (double& w : t[static_cast<size_t>(i)]) w /= sum;
    }
  }
  return t;
}

// Combines the row and column weights by multiplying them, giving each patch 256 weights over a 16
// by 16 table. Patches come in the same row-by-row order as in naflexInput, and the two must stay
// in step.
std::vector<float> placeWeights(int rows, int columns) {
  const auto R = resizeWeights(rows), C = resizeWeights(columns);
  std::vector<float> out(static_cast<size_t>(rows) * columns * 256);
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < columns; ++j)
      for (int k = 0; k < kPatch; ++k)
        for (int l = 0; l < kPatch; ++l)
          out[(static_cast<size_t>(i) * columns + j) * 256 + k * 16 + l] =
              static_cast<float>(R[static_cast<size_t>(i)][static_cast<size_t>(k)] *
                                 C[static_cast<size_t>(j)][static_cast<size_t>(l)]);
  return out;
}

core::Result<float> beautyOf(beautyScorer& scorer, const lookProvider& look, const Photo& photo) {
  Image upright;
  std::optional<Image> given = look ? look(photo) : std::nullopt;
  if (given && !given->empty()) {
    // A picture from look gets no turn, so the provider has to hand it over upright already; only
    // one opened here is turned by the photo's own record.
    upright = uprightColour(*given, 0, kColourEdge);
  } else {
    auto decoded = openLook(photo);
    if (!decoded) return core::fail(decoded.error());
    upright = uprightColour(*decoded, static_cast<int>(photo.TurnClockwise), kColourEdge);
  }
  // Uses the recorded size and not the picture's, because scoreWith grouped by the same numbers
  // and the patch count must match the open session.
  auto [rows, columns] = beautyGrid(photo.Height, photo.Width);
  return scorer.beauty(naflexInput(upright, rows, columns), rows, columns);
}

// ---- the pass over a shoot -----------------------------------------------------------------

std::pair<std::vector<Photo>, std::optional<core::Error>> scoreWith(
    beautyScorer& scorer, const std::vector<Photo>& photos, const lookProvider& look, int workers,
    const std::function<void(int done, int total)>& progress, const std::function<bool()>& stop) {
  // Scores go into this copy, so the caller's list is still whole if the pass is stopped.
  std::vector<Photo> copy = photos;
  struct group {
    int patches = 0;
    std::vector<size_t> positions;
  };
  std::vector<group> groups;
  std::map<int, size_t> groupOf;
  int total = 0;
  for (size_t i = 0; i < copy.size(); ++i) {
    const Photo& p = copy[i];
    // Zero means not scored yet, so a photo that failed before is tried again and finished ones
    // are not repeated.
    if (p.Beauty != 0 || p.Width == 0 || p.Height == 0) continue;
    auto [rows, columns] = beautyGrid(p.Height, p.Width);
    const int n = rows * columns;
    auto [it, fresh] = groupOf.emplace(n, groups.size());
    if (fresh) groups.push_back({n, {}});
    groups[it->second].positions.push_back(i);
    ++total;
  }
  // Largest groups first, so if the scorer cannot be readied for a later count, the biggest groups
  // already have their scores.
  std::stable_sort(groups.begin(), groups.end(),
                   [](const group& a, const group& b) { return a.positions.size() > b.positions.size(); });

  std::atomic<int> done{0};
  PixelSpares spares;
  for (const group& g : groups) {
    if (auto st = scorer.readyFor(g.patches); !st) {
      // The scores of the groups before stay: they were finished and are good.
      return {std::move(copy), st.error()};
    }
    WorkQueue<size_t> queue(1);
    std::vector<core::Thread> pool;
    for (int w = 0; w < std::max(1, workers); ++w) {
      pool.emplace_back([&] {
        while (auto at = queue.take()) {
          // Each position is queued once, so workers write to different records and need no lock.
          Photo& p = copy[*at];
          safego::Run("scoring a photo", [&] {
            auto score = beautyOf(scorer, look, p);
            if (score) p.Beauty = *score;
          });
          // Counted whether or not a score came out, so failed photos still move progress towards
          // the total. The callback runs on worker threads and may be called by several at once.
          int now = done.fetch_add(1) + 1;
          if (progress) progress(now, total);
        }
      });
    }
    bool stopped = false;
    for (size_t at : g.positions) {
      if (stop && stop()) {
        stopped = true;
        break;
      }
      queue.put(at);
    }
    queue.close();
    // All workers must be done before the next readyFor changes the session, and before the copy
    // is returned.
    for (auto& t : pool) t.join();
    // Stopping drops even finished scores and returns the original list, unlike a failed readyFor,
    // which keeps them.
    if (stopped) return {photos, ErrStopped};
  }
  return {std::move(copy), std::nullopt};
}

std::pair<std::vector<Photo>, std::optional<core::Error>> ScoreBeauty(
    const std::vector<Photo>& photos, const lookProvider& look, int workers,
    const std::function<void(int done, int total)>& progress, const std::function<bool()>& stop) {
  aiHold hold = usingAI();
  auto ai = theBeautyAI();
  if (!ai) return {photos, ai.error()};
  auto result = scoreWith(**ai, photos, look, workers, progress, stop);
  // Our own reference goes first, so that letBeautyGo can free the scorer before memory is handed
  // back.
  ai->reset();
  letBeautyGo();
  memory::HandBack();
  return result;
}

beautyNeeds BeautyNeeds() {
  const aiModel& m = beautyModelFile();
  return {m.present() ? 0 : m.size, true};
}

core::Status FetchBeauty(std::stop_token stop, const std::function<void(int64_t, int64_t)>& progress) {
  const aiModel m = beautyModelFile();
  int64_t done = 0;
  return m.fetch(stop, [&](int64_t n) {
    // The fetch reports the bytes of each step, while progress wants the running sum: steps of 100
    // and 50 are passed on as 100 and 150.
    done += n;
    if (progress) progress(done, m.size);
  });
}

}  // namespace photo
