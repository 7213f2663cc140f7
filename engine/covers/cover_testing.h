#pragma once
// For the cover design tests: an album whose first spread is the cover, designed through the
// cover frame with the fixed measure of 0.6 em a character, and ways to read the two pages back.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "covers/cover_kit.h"
#include "covers/designs.h"
#include "covers/occasion.h"

namespace covers::testing {

inline const emMeasurer& em() {
  static const emMeasurer m;
  return m;
}

// Photos 0 to 4 of aspects 1.5, 0.75, 1, 1.5 and 0.8, none with a palette of its own.
struct designedCover {
  std::shared_ptr<album::Album> book;  // the album whose cover is drawn
  occasion shootOccasion = occasionFor("");
  double W, H;

  explicit designedCover(double W = 12, double H = 10) : W(W), H(H) {
    auto a = std::make_shared<album::Album>();
    a->spec = album::NewSpec(W, H, 2);
    const double aspects[] = {1.5, 0.75, 1, 1.5, 0.8};
    for (int64_t i = 0; i < 5; ++i) {
      photo::Photo p;
      p.ID = i;
      p.Aspect = aspects[i];
      a->photos.push_back(p);
    }
    a->spreads.resize(2);
    a->spreads[0].kind = "cover";
    book = a;
  }

  album::Spread& sheet() { return book->spreads[0]; }
  const album::Spec& spec() const { return book->spec; }

  // Draws the design; a chosen cover colour is kept whatever the design's own wish.
  core::Status design(std::string_view id, std::string_view title = "Anna & Ben",
                      std::string_view date = "14 June 2025", std::vector<int64_t> picks = {0, 1, 2, 3, 4},
                      std::string_view colour = "") {
    sheet().coverColour = std::string(colour);
    return designNeutralCover(*book, 0, id, picks, title, date, em());
  }

  // The front is the right page: a part whose centre lies at or beyond W.
  bool onFront(const album::Area& a) const { return a.x + a.width / 2 >= W; }

  std::vector<album::TextBox> texts(bool front) {
    std::vector<album::TextBox> out;
    for (const album::TextBox& t : sheet().texts) {
      if (onFront(t.area) == front) out.push_back(t);
    }
    return out;
  }
  std::vector<std::string> words(bool front) {
    std::vector<std::string> out;
    for (const album::TextBox& t : texts(front)) out.push_back(t.text);
    return out;
  }
  std::vector<album::PhotoBox> boxes(bool front) {
    std::vector<album::PhotoBox> out;
    for (const album::PhotoBox& b : sheet().boxes) {
      if (onFront(b.area) == front) out.push_back(b);
    }
    return out;
  }
  std::vector<album::Block> blocks(bool front) {
    std::vector<album::Block> out;
    for (const album::Block& b : sheet().blocks) {
      if (onFront(b.area) == front) out.push_back(b);
    }
    return out;
  }
  std::vector<int64_t> photoIds() {
    std::vector<int64_t> out;
    for (const album::PhotoBox& b : sheet().boxes) out.push_back(b.photoId);
    return out;
  }
  // The inks the frame drew with.
  coverInks inks() { return inksFor(sheet().madeColour); }
};

// A cover album of W × H pages with fourteen photos of many shapes, among them very narrow and
// very wide ones.
inline std::shared_ptr<album::Album> sweepAlbum(double W, double H) {
  auto a = std::make_shared<album::Album>();
  a->spec = album::NewSpec(W, H, 2);
  const double aspects[] = {1.5, 0.75, 1, 1.5, 0.8, 0.2, 5};
  for (int64_t i = 0; i < 14; ++i) {
    photo::Photo p;
    p.ID = i;
    p.Aspect = aspects[i % 7];
    a->photos.push_back(p);
  }
  a->spreads.resize(2);
  a->spreads[0].kind = "cover";
  return a;
}

// 40 spreads of five photos each, the first spread the cover.
inline std::shared_ptr<album::Album> fortySpreads() {
  auto a = std::make_shared<album::Album>();
  a->spec = album::NewSpec(12, 10, 40);
  const double aspects[] = {1.5, 0.667, 1, 1.333, 0.75};
  for (int64_t i = 0; i < 200; ++i) {
    photo::Photo p;
    p.ID = i;
    p.Aspect = aspects[i % 5];
    a->photos.push_back(p);
  }
  a->spreads.resize(40);
  for (int64_t s = 0; s < 40; ++s) {
    album::Spread& sp = a->spreads[static_cast<size_t>(s)];
    sp.index = s;
    for (int64_t i = 0; i < 5; ++i) {
      album::PhotoBox b;
      b.photoId = s * 5 + i;
      b.area = {1 + 4.5 * static_cast<double>(i), 1, 4, 4};
      sp.boxes.push_back(b);
    }
  }
  a->spreads[0].kind = "cover";
  return a;
}

// An album of 40 spreads of 12 × 12 pages and 600 photos, the first spread the cover, each other
// spread with fifteen photos and a line of words.
inline std::shared_ptr<album::Album> bigAlbum() {
  constexpr int64_t kPhotos = 600, kPerSpread = 15;
  auto a = std::make_shared<album::Album>();
  a->spec = album::NewSpec(12, 12, 40);
  for (int64_t i = 0; i < kPhotos; ++i) {
    photo::Photo p;
    p.ID = i;
    p.Aspect = i % 3 == 0 ? 0.75 : 1.5;
    a->photos.push_back(p);
  }
  a->spreads.resize(40);
  a->spreads[0].kind = "cover";
  for (size_t k = 1; k < a->spreads.size(); ++k) {
    album::Spread& s = a->spreads[k];
    s.index = static_cast<int64_t>(k);
    for (int64_t j = 0; j < kPerSpread; ++j) {
      album::PhotoBox b;
      b.photoId = (static_cast<int64_t>(k) * kPerSpread + j) % kPhotos;
      b.area = {0.5 + 4.7 * static_cast<double>(j % 5), 0.5 + 3.2 * static_cast<double>(j / 5), 4.5, 3};
      s.boxes.push_back(b);
    }
    album::TextBox t;
    t.id = 1;
    t.text = "A walk by the sea";
    t.font = "Cormorant Garamond";
    t.size = 24;
    t.area = {14, 10.5, 8, 1};
    s.texts.push_back(t);
  }
  return a;
}

}  // namespace covers::testing
