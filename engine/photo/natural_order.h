#pragma once
// The order of file names as people read them: runs of digits count as numbers, letters
// compare without regard to case.
#include <string_view>

namespace photo {

// True when a comes before b in natural order. Not a strict weak ordering (names that differ
// only in the case of a letter count as neither before the other, whatever follows), so it
// must only be given to sorts that are defined for any comparison (`stableMergeSort`).
bool countsBefore(std::string_view a, std::string_view b);

}  // namespace photo
