#pragma once
#include "picture/picture.h"

namespace accounts {

// The centred square of the picture's shorter side, scaled to side × side with the Catmull-Rom
// kernel into a new RGBA picture.
picture::RGBA middleSquare(const picture::Picture& p, int side);

}  // namespace accounts
