#pragma once
// A small album for the box edit tests, and checks of their answers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/format.h"
#include "studio/open_album_testing.h"

namespace studio::boxtest {

using namespace albumtest;

// Pages 12 × 10 inches, margin 0.5, gap 0.25, gutter 0.3; photo i (aspect 1.5) on spread i in a
// 4 × 4 box at x 1, and photo 10 + i beside it at x 6.
inline album::Album editAlbum(const std::vector<std::string>& kinds) {
  album::Album a = albumOf(kinds);
  a.spec.pageWidth = 12;
  a.spec.pageHeight = 10;
  a.spec.margin = 0.5;
  a.spec.gap = 0.25;
  a.spec.gutter = 0.3;
  for (int64_t i = static_cast<int64_t>(a.photos.size()); i < 20; ++i)
    a.photos.push_back(photoAt(i, "/shoot/IMG_" + std::to_string(i) + ".jpg"));
  for (size_t i = 0; i < a.spreads.size(); ++i) a.spreads[i].boxes.push_back(boxOf(10 + static_cast<int64_t>(i), 6));
  return a;
}

inline void expectRefused(const Response& res, const std::string& error) {
  EXPECT_EQ(res.status, 400) << res.body;
  EXPECT_EQ(errorOf(res), error);
}

inline void expectArea(const album::Area& got, const album::Area& want) {
  EXPECT_NEAR(got.x, want.x, 1e-9);
  EXPECT_NEAR(got.y, want.y, 1e-9);
  EXPECT_NEAR(got.width, want.width, 1e-9);
  EXPECT_NEAR(got.height, want.height, 1e-9);
}

inline std::string areaJSON(double x, double y, double w, double h) {
  return fmt::format(R"({{"x":{},"y":{},"width":{},"height":{}}})", x, y, w, h);
}

// The spreads as JSON without their keys, which the first album view hands out.
inline std::string spreadsNow(album::Album a) {
  for (auto& s : a.spreads) s.key.clear();
  return spreadsJSON(a);
}

}  // namespace studio::boxtest
