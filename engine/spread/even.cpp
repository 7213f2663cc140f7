#include "spread/even.h"

namespace spread {

std::vector<layout::Arrangement> evenBest(const Photos&, const pageArea&, int64_t) { return {}; }

}  // namespace spread
