/*
 * Scores a photo as a pick and sorts its proportions into shapes. Strength multiplies sharpness by
 * the expression measure, which drops faces that fail counts() or are small beside the widest one.
 * The size helpers share one finite-and-positive test for aspects.
 */
#include "photo/record.h"

#include <algorithm>
#include <cmath>

#include "core/ids.h"

namespace photo {

// A Turn of 0.3f widens to slightly above 0.3, so it fails.
bool Face::counts() const { return Read && !NotFace && static_cast<double>(Turn) < 0.3; }

double Photo::Strength() const {
  if (!Judged) return 0.5;
  return faceLook(Faces) * Sharpness;
}

Shape ShapeOf(double aspect) {
  if (aspect >= 2) return Shape(ShapePanorama);
  if (aspect > 1.12) return Shape(ShapeLandscape);
  if (aspect < 0.89) return Shape(ShapePortrait);
  return Shape(ShapeSquare);
}

double faceLook(const std::vector<Face>& faces) {
  double widest = 0;
  for (const Face& f : faces) {
    if (f.counts() && f.W > widest) widest = f.W;
  }
  double worst = 0, sum = 0;
  int count = 0;
  for (const Face& f : faces) {
    if (!f.counts() || f.W < 0.5 * widest) continue;
    // Spreads 0.35 … 0.75 over 0 … 1: a reading of 0.55 gives 0.5, which takes a quarter off the
    // result.
    double closed = std::min(1.0, std::max(0.0, (static_cast<double>(f.EyesClosed) - 0.35) / 0.4));
    worst = std::max(worst, closed);
    sum += static_cast<double>(f.Smile);
    ++count;
  }
  if (count == 0) return 1;
  return (1 - 0.5 * worst) * (0.9 + 0.2 * sum / count);
}

bool usableAspect(double aspect) { return std::isfinite(aspect) && aspect > 0; }

bool hasUsableSize(const Photo& p) { return p.Width > 0 && p.Height > 0 && usableAspect(p.Aspect); }

double aspectOf(int64_t width, int64_t height) {
  if (width <= 0 || height <= 0) return 0;
  double a = static_cast<double>(width) / static_cast<double>(height);
  return usableAspect(a) ? a : 0;
}

void numberInOrder(std::vector<Photo>& photos) {
  for (size_t i = 0; i < photos.size(); ++i) photos[i].ID = static_cast<int64_t>(i);
}

}  // namespace photo
