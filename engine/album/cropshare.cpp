/*
 * Takes 1 minus the smaller aspect over the larger: 1.5 in 1 loses 1/3.
 */
#include "album/cropshare.h"

namespace album {

double CropShare(double photoAspect, double frameAspect) {
  if (!(photoAspect > 0) || !(frameAspect > 0)) return 1;
  if (photoAspect > frameAspect) return 1 - frameAspect / photoAspect;
  return 1 - photoAspect / frameAspect;
}

}  // namespace album
