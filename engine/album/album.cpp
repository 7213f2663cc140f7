/*
 * Computes an area's aspect; the negated height test also catches NaN.
 */
#include "album/album.h"

namespace album {

double Area::Aspect() const {
  if (!(height > 0)) return 0;
  double a = width / height;
  return photo::usableAspect(a) ? a : 0;
}

}  // namespace album
