#pragma once

#include <cstdint>

namespace layout {

// The seeded chance behind every layout request. Each request makes its own source from the
// caller's seed, so the same request with the same seed always draws the same numbers. Layout
// code only ever sees this interface; tests may script the draws by overriding it.
class Random {
 public:
  virtual ~Random() = default;
  // A non-negative 63-bit whole number.
  virtual int64_t Int63() = 0;
  // A uniform whole number in [0, n); n must be at least 1.
  virtual int64_t Intn(int64_t n);
  // A uniform real in [0, 1).
  virtual double Float64();
};

// Intn's pick from a source of 63-bit numbers, in two steps: the bound below which a number is
// taken (the top sliver of the 63-bit range is rejected so that every result is equally likely),
// then the pick. Searches that draw millions of numbers call them on a Seeded directly, keeping
// the bounds they need, and still draw the very same numbers.
constexpr uint64_t uniformLimit(int64_t n) {
  const uint64_t range = uint64_t(1) << 63;
  return range - range % uint64_t(n);
}

template <class Int63>
inline int64_t uniformBelow(int64_t n, uint64_t limit, Int63&& int63) {
  if (n <= 1) return 0;
  for (;;) {
    const uint64_t v = uint64_t(int63());
    if (v < limit) return int64_t(v % uint64_t(n));
  }
}

// xoshiro256** seeded through splitmix64: small, fast and the same on every platform.
class Seeded final : public Random {
 public:
  explicit Seeded(int64_t seed);
  int64_t Int63() override { return int64_t(next() >> 1); }
  // Two sources in the same state draw the same numbers from here on.
  bool sameState(const Seeded& other) const {
    return s_[0] == other.s_[0] && s_[1] == other.s_[1] && s_[2] == other.s_[2] && s_[3] == other.s_[3];
  }

 private:
  static uint64_t rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
  uint64_t next() {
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
  uint64_t s_[4];
};

}  // namespace layout
