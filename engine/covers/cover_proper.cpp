// The everyday covers: quiet designs that suit any album, each the paper in the main ink, one
// photo and the names over the date.
#include "covers/cover_groups.h"
#include "covers/cover_kit.h"

namespace covers {

namespace {

// The names over the date, as the framed designs set them below their photo.
std::vector<words> namesOverDate(const cover& c) {
  return {c.serif(c.named, 4), gap(c.caps(c.date, 0.85), 1.3)};
}

// Both names in small capitals on one line, over the back title's date.
words backNames(const cover& c, double size) {
  return oneLine(spaced(upper(c.serif(c.both, size)), 0.2));
}

void fullphoto(cover& c) {
  c.paper(c.k.main);
  c.photo(c.front, 0, 0, 0, 1, 1);
  c.shade(c.front, "#000000", "up", 0, 0.52, 1, 0.48, 0.55);
  c.stack(c.front, "center",
          {in(spaced(upper(c.serif(c.named, 3.4)), 0.14), "#FFFFFF"), gap(in(c.caps(c.date, 0.9), "#FFFFFF"), 1.3)},
          0.08, 0.7, 0.84, 0.2, 1);
  c.backTitle(backNames(c, 1.6));
}

void wraparound(cover& c) {
  c.paper(c.k.main);
  c.spreadPhoto();
  c.shade(c.front, "#000000", "up", 0, 0.55, 1, 0.45, 0.5);
  c.stack(c.front, "center",
          {in(spaced(upper(c.serif(c.named, 3.2)), 0.14), "#FFFFFF"), gap(in(c.caps(c.date, 0.9), "#FFFFFF"), 1.3)},
          0.08, 0.72, 0.84, 0.18, 1);
}

void linedframe(cover& c) {
  c.paper(c.k.main);
  c.texture("linen", 0.35);
  c.box(c.front, c.k.ink, 0.06, 0.06, 0.88, 0.88, 0.1, 0.55);
  c.box(c.back, c.k.ink, 0.06, 0.06, 0.88, 0.88, 0.1, 0.55);
  c.photo(c.front, 0, 0.18, 0.14, 0.64, 0.52);
  c.centred(c.front, 0.06, 0.7, 0.88, 0.17, namesOverDate(c));
  c.backTitle(backNames(c, 1.5));
}

void archway(cover& c) {
  c.paper(c.k.main);
  c.texture("paper", 0.25);
  c.photo(c.front, 0, 0.25, 0.1, 0.5, 0.58).mask = "arch";
  c.centred(c.front, 0.06, 0.72, 0.88, 0.17, namesOverDate(c));
  c.backTitle(backNames(c, 1.5));
}

void ruledtitle(cover& c) {
  c.paper(c.k.main);
  c.texture("linen", 0.4);
  const stackSpan s =
      c.centred(c.front, 0.06, 0.36, 0.88, 0.22, {spaced(upper(c.serif(c.named, 3.6)), 0.14), gap(c.caps(c.date, 0.9), 1.6)});
  c.across(c.front, c.k.ink, 0.42, s.top - 0.045, 0.16, 0.08, 0.7);
  c.across(c.front, c.k.ink, 0.42, s.bottom + 0.04, 0.16, 0.08, 0.7);
  c.photo(c.back, 0, 0.32, 0.3, 0.36, 0.3);
}

}  // namespace

const std::vector<coverDesign>& properDesigns() {
  static const std::vector<coverDesign> rows = {
      {.id = "fullphoto", .name = "Full photo", .deep = true, .featured = true, .draw = fullphoto},
      {.id = "wraparound", .name = "Wrap-around", .featured = true, .draw = wraparound},
      {.id = "linedframe", .name = "Fine frame", .grouped = true, .featured = true, .draw = linedframe},
      {.id = "archway", .name = "Arch", .grouped = true, .featured = true, .draw = archway},
      {.id = "ruledtitle", .name = "Title between lines", .deep = true, .featured = true, .draw = ruledtitle},
  };
  return rows;
}

}  // namespace covers
