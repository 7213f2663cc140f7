#pragma once

namespace album {

// The share of a photo that a frame of another aspect cuts away: 1 when either aspect is 0 or
// less.
double CropShare(double photoAspect, double frameAspect);

}  // namespace album
