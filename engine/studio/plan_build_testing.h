#pragma once
// A generated shoot for the build tests: photos taken a few seconds apart, in story order.
#include <cstdint>
#include <string>
#include <vector>

#include "core/timeval.h"
#include "photo/record.h"

namespace studio::buildtest {

inline std::vector<photo::Photo> shootOf(int64_t n, const std::string& folder) {
  const core::Time start = core::Time::from_civil(2026, 6, 20, 10, 0, 0, 0, 0);
  const double shapes[] = {1.5, 0.667, 1.5, 1.0, 0.75, 1.333};
  std::vector<photo::Photo> out;
  for (int64_t i = 0; i < n; ++i) {
    photo::Photo p;
    p.ID = i;
    p.Path = folder + "/IMG_" + std::to_string(1000 + i) + ".jpg";
    p.HasTime = true;
    p.TakenAt = start.add_ns((i * 40 + (i / 50) * 3600) * 1'000'000'000LL);
    p.Aspect = shapes[i % 6];
    p.Width = p.Aspect >= 1 ? 6000 : 4000;
    p.Height = static_cast<int64_t>(static_cast<double>(p.Width) / p.Aspect);
    out.push_back(std::move(p));
  }
  return out;
}

}  // namespace studio::buildtest
