#pragma once
// Our own evaluator for a boosted cascade of local-binary-pattern features in the XML form
// of the frontal-face cascade that Debian's opencv-data carries.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "photo/decode.h"

namespace photo {

// Where the frontal-face cascade is installed (package opencv-data).
inline constexpr const char* kFaceCascadePath = "/usr/share/opencv4/lbpcascades/lbpcascade_frontalface.xml";

struct CascadeParams {
  int min_size = 20;       // smallest face, pixels
  int max_size = 0;        // largest face, pixels
  double shift = 0.05;     // step of the window as a share of its size
  double scale = 1.06;     // factor between window sizes
  double angle = 0;        // only upright faces are looked for
};

// One find: its centre, its square size in pixels and its quality (for a raw find 1; for a
// cluster the number of raw finds in it).
struct Detection {
  double row = 0;
  double col = 0;
  double size = 0;
  double quality = 0;
};

class Cascade {
 public:
  static core::Result<Cascade> Load(const std::string& path);
  static core::Result<Cascade> Parse(std::string_view xml);

  // Every window the cascade accepts, smallest windows first, row by row.
  std::vector<Detection> Run(const GrayImage& gray, const CascadeParams& params) const;

  int window() const { return window_; }
  size_t stages() const { return stages_.size(); }

 private:
  struct Weak {
    int feature;
    int32_t subset[8];
    float leaf[2];
  };
  struct Stage {
    float threshold;
    int first, count;  // into weaks_
  };
  struct Rect {
    int x, y, w, h;
  };
  int window_ = 0;
  std::vector<Stage> stages_;
  std::vector<Weak> weaks_;
  std::vector<Rect> features_;
};

// Groups overlapping finds: each find not yet taken starts a cluster of every later find whose
// overlap (intersection over union) with it is above `overlap`; a cluster has the mean centre
// and size and the summed quality of its finds.
std::vector<Detection> clusterDetections(const std::vector<Detection>& raw, double overlap);

}  // namespace photo
