#include "album/album.h"

#include <cmath>

namespace album {

bool UsableAspect(double aspect) { return std::isfinite(aspect) && aspect > 0; }

double Area::Aspect() const {
  if (!(height > 0)) return 0;
  double a = width / height;
  return UsableAspect(a) ? a : 0;
}

}  // namespace album
