#pragma once
// Small made-up shoots for the picking tests: each shot says only what a test needs.
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "photo/record.h"
#include "album/why.h"

namespace pick::testing {

struct Shot {
  std::optional<double> at;       // seconds after the start; none: no capture time
  double sharp = 0.5;
  int angle = -1;                 // direction of a two-number picture code in degrees; -1: none
  std::optional<uint64_t> print;  // fingerprint; by default one far from every neighbour's
  bool judged = true;
  float beauty = 0;
  bool rejected = false;
  double smile = -1;              // one read face with this smile; below 0: no face
};

// A picture code pointing at the angle: two codes are as alike as the cosine between them.
inline std::vector<uint8_t> pictureAt(int degrees) {
  const double r = degrees * M_PI / 180;
  return {static_cast<uint8_t>(128 + std::lround(127 * std::cos(r))),
          static_cast<uint8_t>(128 + std::lround(127 * std::sin(r)))};
}

inline std::vector<photo::Photo> shoot(const std::vector<Shot>& shots) {
  const core::Time start = core::Time::from_civil(2026, 6, 20, 14, 0, 0, 0, 0);
  std::vector<photo::Photo> out;
  for (size_t i = 0; i < shots.size(); ++i) {
    const Shot& s = shots[i];
    photo::Photo p;
    p.ID = static_cast<int64_t>(i);
    if (s.at) {
      p.HasTime = true;
      p.TakenAt = start.add_ns(std::llround(*s.at * 1e9));
    }
    p.Judged = s.judged;
    p.Sharpness = s.sharp;
    p.Fingerprint = s.print ? *s.print : 0x9E3779B97F4A7C15ull * (i + 1);
    if (s.angle >= 0) p.Picture = pictureAt(s.angle);
    p.Beauty = s.beauty;
    p.Rejected = s.rejected;
    if (s.smile >= 0) {
      photo::Face f;
      f.Read = true;
      f.W = 0.2;
      f.Smile = static_cast<float>(s.smile);
      p.Faces.push_back(f);
    }
    out.push_back(p);
  }
  return out;
}

inline std::string text(const auto& v) { return fmt::format("{}", fmt::join(v, " ")); }

inline std::string text(const std::vector<std::vector<int64_t>>& groups) {
  std::string out;
  for (const auto& g : groups) out += "[" + text(g) + "]";
  return out;
}

// Reasons one a line: "id reason" and the extra field that goes with it.
inline std::vector<std::string> lines(const std::vector<album::Why>& why) {
  std::vector<std::string> out;
  for (const album::Why& w : why) {
    std::string l = fmt::format("{} {}", w.id, w.reason);
    if (w.of != 0) l += fmt::format(" of {}", w.of);
    if (!w.moment.empty()) l += " " + w.moment;
    if (w.use != 0) l += fmt::format(" use {}", w.use);
    out.push_back(l);
  }
  return out;
}

}  // namespace pick::testing
