#pragma once
// Fixtures that the spread tests and benchmarks share: a 12 × 12 album with the usual spacing,
// faces and shoots of photos of given shapes.
#include <fmt/format.h>

#include <cstdint>
#include <iterator>
#include <string>
#include <initializer_list>
#include <vector>

#include "album/album.h"
#include "photo/record.h"
#include "spread/option.h"

namespace spread::testing {

// A 12 × 12 album: margin 0.5, gap 0.2, gutter 0.75, safe zone 0.5, tidy 0.05.
inline album::Spec spec12(bool layflat = false) {
  album::Spec s;
  s.pageWidth = 12;
  s.pageHeight = 12;
  s.margin = 0.5;
  s.gap = 0.2;
  s.gutter = 0.75;
  s.safeZone = 0.5;
  s.tidy = 0.05;
  s.layflat = layflat;
  return s;
}

// spec12 with a margin and gap of its own.
inline album::Spec specOf(double margin, double gap) {
  album::Spec s = spec12();
  s.margin = margin;
  s.gap = gap;
  return s;
}

inline photo::Face face(double x, double y, double w, double h) {
  photo::Face f;
  f.X = x;
  f.Y = y;
  f.W = w;
  f.H = h;
  return f;
}

// n photos with ids 0 to n-1, whose aspects go round the given ones in turn.
inline std::vector<photo::Photo> shoot(int n, std::initializer_list<double> aspects) {
  std::vector<double> shapes(aspects);
  std::vector<photo::Photo> out;
  for (int i = 0; i < n; ++i) {
    photo::Photo p;
    p.ID = i;
    p.Aspect = shapes[static_cast<size_t>(i) % shapes.size()];
    out.push_back(p);
  }
  return out;
}

// Everything an option shows, numbers to the last bit, folded into one 64-bit digest.
inline std::string digestOf(const std::vector<Option>& options) {
  std::string text;
  for (const auto& o : options) {
    fmt::format_to(std::back_inserter(text), "{}|{:a}|{}|{}\n", o.Name, o.Score, o.Style, o.Boxes.size());
    for (const auto& b : o.Boxes) {
      fmt::format_to(std::back_inserter(text), "{} {:a} {:a} {:a} {:a} {:a} {:a} {:a} {:a} {:a}\n", b.photoId,
                     b.area.x, b.area.y, b.area.width, b.area.height, b.crop, b.focusX, b.focusY, b.zoom,
                     b.rotate);
    }
  }
  uint64_t h = 1469598103934665603ULL;
  for (unsigned char c : text) h = (h ^ c) * 1099511628211ULL;
  return fmt::format("{:016x}", h);
}

}  // namespace spread::testing
