#pragma once
// Test help for the neutral covers: a small album whose first spread is the cover, and the
// same recipes drawn alone, without the frame's centring and holders, to compare against.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "covers/cover_designs.h"
#include "covers/cover_kit.h"
#include "covers/cover_neutral.h"
#include "covers/cover_testing.h"
#include "covers/designs.h"

namespace covers::testing {

// W × H pages (bleed 0.125, safe zone 0.5) and `photos` photos, every one of aspect 1.5 unless
// `aspects` says otherwise.
struct neutralAlbum {
  std::shared_ptr<album::Album> book;  // the album whose cover is drawn

  explicit neutralAlbum(double W = 12, double H = 12, int photos = 16, std::vector<double> aspects = {}) {
    auto a = std::make_shared<album::Album>();
    a->spec = album::NewSpec(W, H, 2);
    for (int64_t i = 0; i < photos; ++i) {
      photo::Photo p;
      p.ID = i;
      p.Aspect = static_cast<size_t>(i) < aspects.size() ? aspects[static_cast<size_t>(i)] : 1.5;
      a->photos.push_back(p);
    }
    a->spreads.resize(2);
    a->spreads[0].kind = "cover";
    book = a;
  }
  album::Spread& cover() { return book->spreads[0]; }
  double W() const { return book->spec.pageWidth; }
  double H() const { return book->spec.pageHeight; }
  core::Status design(std::string_view id, std::vector<int64_t> picks = {0, 1, 2, 3},
                      std::string_view title = "Anna & Ben", std::string_view date = "14 June 2025") {
    return designNeutralCover(*book, 0, id, picks, title, date, em());
  }
  // The recipe alone on a copy of the cover: drawn, neither centred nor holding.
  album::Spread drawnOnly(coverDraw draw, std::vector<int64_t> picks = {0, 1, 2, 3},
                          std::string date = "14 June 2025") {
    album::Spread s = cover();
    const album::Spec& spec = book->spec;
    covers::cover c;
    c.sheet = &s;
    c.W = spec.pageWidth;
    c.H = spec.pageHeight;
    c.bleed = spec.bleed;
    c.shortSide = std::min(c.W, c.H);
    c.wide = c.W / c.H;
    c.photos = &book->photos;
    c.front = {.sheet = &s, .left = c.W, .W = c.W, .H = c.H, .safe = spec.safeZone, .m = &em()};
    c.back = {.sheet = &s, .left = 0, .W = c.W, .H = c.H, .safe = spec.safeZone, .m = &em()};
    c.m = &em();
    c.picks = std::move(picks);
    c.k = inksFor("#806040");
    c.first = "Anna";
    c.second = "Ben";
    c.both = "Anna & Ben";
    c.named = "Anna & Ben";
    c.date = std::move(date);
    draw(c);
    return s;
  }
};

inline std::vector<int64_t> photoIDs(const album::Spread& s) {
  std::vector<int64_t> out;
  for (const album::PhotoBox& b : s.boxes) out.push_back(b.photoId);
  return out;
}

// Whether the area's centre stands on the front (right) page of W-wide pages.
inline bool onFront(const album::Area& a, double W) { return a.x + a.width / 2 >= W; }

}  // namespace covers::testing
