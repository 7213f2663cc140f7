#pragma once

// Even frames: every photo of a page on one regular lattice of at most 3 rows and 4 columns of
// equal cells, each frame covering a whole rectangle of cells.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "layout/tree.h"
#include "photo/record.h"
#include "spread/pages.h"

namespace spread {

// One frame's place on the lattice, in cells: rows r0..r1-1 and columns c0..c1-1.
struct unitCell {
  int r0 = 0;
  int c0 = 0;
  int r1 = 0;
  int c1 = 0;
  bool operator==(const unitCell&) const = default;
};
// A cut of a lattice: frames that cover every cell exactly once.
using LatticeCut = std::vector<unitCell>;

// Up to n arrangements of the photos on a lattice of the area's space, best first; empty when
// the photos cannot be placed on any lattice (the caller then uses the slicing-tree search).
std::vector<layout::Arrangement> evenBest(const Photos& photos, const pageArea& area, int64_t n);

// Places the photos on one cut; none when the cut cannot take them.
std::optional<layout::Arrangement> evenFit(const Photos& photos, const std::vector<double>& strengths,
                                           const LatticeCut& cut, int rows, int cols, const Space& space);

// The rectangle of every frame of the cut, in the cut's order; empty when cells have no size.
std::vector<layout::Rect> latticeRects(const LatticeCut& cut, int rows, int cols, const Space& space);

// The indexes 0..count-1 from the most upright shape class to the widest; within one class the
// higher rank (a frame's area, a photo's strength) comes first, and full ties keep index order.
std::vector<size_t> byShape(size_t count, const std::function<double(size_t)>& shape,
                            const std::function<double(size_t)>& rank);

int shapeBucket(double aspect);
bool holdsEvenly(double frameAspect, double crop, const photo::Photo& photo);

// Every cut of a rows × cols lattice into n frames. The lists are worked out once per process
// and shared by all callers; they are never changed once made.
const std::vector<LatticeCut>& latticeCuts(int rows, int cols, int n);

// The order-free name of a cut.
std::string cutKey(const LatticeCut& cut);

// How many lattices have been worked out so far, and how many are held: equal, because each is
// worked out once.
int64_t latticeEnumerations();
size_t latticeMemoSize();

}  // namespace spread
