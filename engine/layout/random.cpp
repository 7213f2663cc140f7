#include "layout/random.h"

namespace layout {

int64_t Random::Intn(int64_t n) {
  if (n <= 1) return 0;
  // Reject the top sliver of the 63-bit range so every result is equally likely.
  const uint64_t range = uint64_t(1) << 63;
  const uint64_t un = uint64_t(n);
  const uint64_t limit = range - range % un;
  for (;;) {
    uint64_t v = uint64_t(Int63());
    if (v < limit) return int64_t(v % un);
  }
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
uint64_t rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
}  // namespace

Seeded::Seeded(int64_t seed) {
  uint64_t x = uint64_t(seed);
  for (auto& s : s_) s = splitmix(x);
}

uint64_t Seeded::next() {
  const uint64_t result = rotl(s_[1] * 5, 7) * 9;
  const uint64_t t = s_[1] << 17;
  s_[2] ^= s_[0];
  s_[3] ^= s_[1];
  s_[1] ^= s_[2];
  s_[0] ^= s_[3];
  s_[2] ^= t;
  s_[3] = rotl(s_[3], 45);
  return result;
}

int64_t Seeded::Int63() { return int64_t(next() >> 1); }

}  // namespace layout
