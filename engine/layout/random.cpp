#include "layout/random.h"

namespace layout {

int64_t Random::Intn(int64_t n) {
  if (n <= 1) return 0;
  return uniformBelow(n, uniformLimit(n), [this] { return Int63(); });
}

double Random::Float64() {
  // 53 random bits make every double in [0, 1) on the grid of 2^-53 equally likely.
  return double(uint64_t(Int63()) >> 10) * (1.0 / 9007199254740992.0);
}

namespace {
uint64_t splitmix(uint64_t& x) {
  uint64_t z = (x += 0x9e3779b97f4a7c15ULL);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}
}  // namespace

Seeded::Seeded(int64_t seed) {
  uint64_t x = uint64_t(seed);
  for (auto& s : s_) s = splitmix(x);
}

}  // namespace layout
