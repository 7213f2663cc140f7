#pragma once

// Even frames: every photo of a page on one regular lattice of equal cells.

#include <cstdint>
#include <vector>

#include "layout/tree.h"
#include "spread/pages.h"

namespace spread {

// Up to n arrangements of the photos on a lattice of the area's space, best first; empty when
// the photos cannot be placed on any lattice.
std::vector<layout::Arrangement> evenBest(const Photos& photos, const pageArea& area, int64_t n);

}  // namespace spread
