#pragma once
// Loose-print finishes built as layout options: the photos laid with roomier spacing, turned a
// little, framed or cut, and held by tape, washi, pins, clips or photo corners, or set into
// polaroid cards. The same photos, spacing, finish and seed always give the same option.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "album/album.h"
#include "layout/random.h"
#include "photo/record.h"
#include "spread/option.h"

namespace covers {

// Lays the photos for a page spec: one box per photo id when it can.
using layFn = std::function<std::vector<album::PhotoBox>(const album::Spec&)>;

struct decoratedAsk {
  std::vector<int64_t> ids;  // the spread's photos, in order
  std::string look;          // one of the seven finishes
  int64_t seed = 0;
  layFn lay;
};

// The finished option and true; an empty option and false for an id that is no finish, or when
// the lay function gives not exactly one box per photo.
std::pair<spread::Option, bool> decoratedLayout(const album::Spec& spec, const std::vector<photo::Photo>& photos,
                                                const decoratedAsk& ask);

// What the placing steps of one finish share. Lives for one call of `decoratedLayout`.
struct dresser {
  dresser(const album::Spec& spec, spread::Option& option, int64_t seed, std::string tape);

  // A random amount in [-x, x); one draw from the source.
  double jitter(double x);
  // The box places of the left page and of the right page, largest box first (box order on ties).
  // A box lies on the right page when its x is at least the page width less 0.01.
  std::pair<std::vector<size_t>, std::vector<size_t>> pages() const;
  // Appends a holder to the box. A tape takes the dresser's tape colour and is left out when
  // another tape of the option already sits closer to it than the tape's own length.
  void hold(size_t box, std::string_view kind, double at, double turn);
  // Tapes every print: the largest of each page at both top corners, the others in turn at the
  // middle of the top edge, the top right and the top left corner.
  void tapeAll();

  const album::Spec& spec;  // as the caller gave it, not widened
  spread::Option& option;
  layout::Seeded random;
  std::string tape;
};

}  // namespace covers
