#pragma once
// The beauty score: an aesthetic model that sees a photo close to its own aspect, cut into at
// most 256 patches of 16 × 16 pixels whose grid follows the photo's shape. One number a photo,
// kept in the record's Beauty (0: not scored).
#include <functional>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <stop_token>
#include <utility>
#include <vector>

#include "core/error.h"
#include "photo/decode.h"
#include "photo/models.h"
#include "photo/onnx.h"
#include "photo/onnx_session.h"
#include "photo/record.h"

namespace photo {

// The loaded beauty AI.
class beautyScorer {
 public:
  virtual ~beautyScorer() = default;
  virtual core::Result<float> beauty(const std::vector<float>& patches, int rows, int columns) = 0;
  virtual void close() = 0;
  // Makes `beauty` accept grids of n patches.
  virtual core::Status readyFor(int n) = 0;
};

class ortBeauty : public beautyScorer {
 public:
  explicit ortBeauty(std::shared_ptr<onnxRuntime> ort) : ort_(std::move(ort)) {}
  ~ortBeauty() override { close(); }
  core::Result<float> beauty(const std::vector<float>& patches, int rows, int columns) override;
  void close() override;
  core::Status readyFor(int n) override;

 private:
  std::shared_ptr<onnxRuntime> ort_;
  std::shared_mutex mu_;
  int patches_ = 0;
  std::unique_ptr<ortSession> session_;
};

// Gives a decoded upright picture of a photo when it has one (the cached 1600-pixel copy).
using lookProvider = std::function<std::optional<Image>(const Photo&)>;

struct beautyNeeds {
  int64_t toFetch = 0;
  bool canRun = true;
};
beautyNeeds BeautyNeeds();
core::Status FetchBeauty(std::stop_token stop, const std::function<void(int64_t done, int64_t total)>& progress);
// Scores every photo not yet scored; the photos with their scores, and an error or none.
std::pair<std::vector<Photo>, std::optional<core::Error>> ScoreBeauty(
    const std::vector<Photo>& photos, const lookProvider& look, int workers,
    const std::function<void(int done, int total)>& progress, const std::function<bool()>& stop);
// The pass itself on a given scorer (ScoreBeauty after it got the beauty AI).
std::pair<std::vector<Photo>, std::optional<core::Error>> scoreWith(
    beautyScorer& scorer, const std::vector<Photo>& photos, const lookProvider& look, int workers,
    const std::function<void(int done, int total)>& progress, const std::function<bool()>& stop);

core::Result<std::shared_ptr<beautyScorer>> theBeautyAI();
void letBeautyGo();
core::Result<float> beautyOf(beautyScorer& scorer, const lookProvider& look, const Photo& photo);
std::pair<int, int> beautyGrid(int64_t height, int64_t width);
std::vector<float> naflexInput(const Image& upright, int rows, int columns);
std::vector<std::vector<double>> resizeWeights(int n);
std::vector<float> placeWeights(int rows, int columns);
core::Result<std::unique_ptr<beautyScorer>> newBeautyAI();

// The model file (tests put a small model with the same ports in its place).
const aiModel& beautyModelFile();
void setBeautyModelForTest(std::optional<aiModel> row);

}  // namespace photo
