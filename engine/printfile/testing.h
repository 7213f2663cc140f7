#pragma once
// Small albums and photo files for the render tests.
#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "album/album.h"
#include "picture/encode.h"
#include "picture/picture.h"
#include "printfile/canvas.h"

namespace printfile::testing {

// A temporary folder removed at the end of the test.
struct TempDir {
  std::filesystem::path path;
  TempDir() {
    std::string t = (std::filesystem::temp_directory_path() / "tv-render-XXXXXX").string();
    path = ::mkdtemp(t.data());
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  std::string operator/(const std::string& name) const { return (path / name).string(); }
};

inline std::string readWhole(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// A photo file of one colour.
inline std::string writePhoto(const std::string& path, int w, int h, picture::Colour16 c) {
  picture::RGBA p(picture::rect(w, h));
  fill(p, p.bounds, c);
  auto bytes = picture::encodeJPEG(p, {95, picture::Sampling::s444});
  std::ofstream(path, std::ios::binary) << *bytes;
  return path;
}

// A picture of one colour.
inline picture::RGBA paper(int w, int h, picture::Colour16 c = kWhite) {
  picture::RGBA p(picture::rect(w, h));
  fill(p, p.bounds, c);
  return p;
}

// One pixel's four bytes.
inline std::array<int, 4> px(const picture::RGBA& p, int x, int y) {
  const uint8_t* q = p.at(x, y);
  return {q[0], q[1], q[2], q[3]};
}

// Whether two pictures have the same bounds and pixels.
inline bool samePixels(const picture::RGBA& a, const picture::RGBA& b) {
  if (a.bounds != b.bounds) return false;
  for (int y = a.bounds.y0; y < a.bounds.y1; ++y)
    if (std::memcmp(a.row(y), b.row(y), static_cast<size_t>(a.width()) * 4) != 0) return false;
  return true;
}

inline album::PhotoBox box(int64_t photoId, double x, double y, double w, double h) {
  album::PhotoBox b;
  b.photoId = photoId;
  b.area = {x, y, w, h};
  b.focusX = b.focusY = 0.5;
  return b;
}

// An album of 12 × 12 inch pages with the given spread kinds, each spread holding one box of the
// given photo on its left page.
inline album::Album albumOf(const std::vector<std::string>& kinds, const std::vector<std::string>& photos) {
  album::Album a;
  a.spec = album::NewSpec(12, 12, static_cast<int64_t>(kinds.size()));
  for (size_t i = 0; i < photos.size(); ++i) {
    photo::Photo p;
    p.ID = static_cast<int64_t>(i);
    p.Path = photos[i];
    a.photos.push_back(p);
  }
  for (size_t i = 0; i < kinds.size(); ++i) {
    album::Spread s;
    s.index = static_cast<int64_t>(i);
    s.kind = kinds[i];
    if (!photos.empty()) s.boxes.push_back(box(static_cast<int64_t>(i % photos.size()), 1, 1, 4, 3));
    a.spreads.push_back(s);
  }
  return a;
}

// The text boxes of a 40-spread album: 60 boxes of captions, titles and quotes in carried and
// missing families, most of which fit and some that must shrink. Each goes on spread i % 40.
inline std::vector<album::TextBox> sixtyTexts() {
  const char* words[] = {
      "Anna & Ben",
      "The first dance",
      "June 14th, 2025",
      "Together is a wonderful place to be",
      "Getting ready",
      "Vows under the old oak tree, with everyone we love around us",
      "Confetti!",
      "And they lived happily ever after, surrounded by family and friends and a very large cake",
      "Chapter two\n\nThe ceremony",
      "Supercalifragilistic",
  };
  const char* families[] = {"Great Vibes", "Cormorant Garamond", "Poppins", "Georgia", "Outfit", "Garamond"};
  std::vector<album::TextBox> out;
  for (int i = 0; i < 60; ++i) {
    album::TextBox t;
    t.id = i + 1;
    t.text = words[i % 10];
    t.font = families[i % 6];
    t.size = 14 + (i * 7) % 60;
    t.area = {1 + (i % 3) * 7.0, 1 + (i % 4) * 2.5, 2.0 + (i % 5), 0.6 + (i % 4) * 0.5};
    t.spacing = (i % 7 == 0) ? 0.05 : 0;
    t.bold = i % 11 == 0;
    if (i % 9 == 0) {
      t.fill = "#FFFFFF";
      t.fillFit = "words";
    }
    out.push_back(t);
  }
  return out;
}

}  // namespace printfile::testing
