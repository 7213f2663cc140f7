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

// xoshiro256** seeded through splitmix64: small, fast and the same on every platform.
class Seeded final : public Random {
 public:
  explicit Seeded(int64_t seed);
  int64_t Int63() override;

 private:
  uint64_t next();
  uint64_t s_[4];
};

}  // namespace layout
