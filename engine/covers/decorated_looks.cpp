/*
 * Dresses a finished photo layout as one of several craft looks, with paper, borders, slight tilts
 * and things that hold the prints. `decoratedLayout` has the caller lay the boxes with wider
 * margins, then hands its option to a `dresser`, which changes the boxes in place. Tilts come
 * before tapes, because the place of a tape depends on the print's rotation. The chance values
 * come from one seeded sequence, so adding, dropping or reordering a draw changes the later ones
 * for the same seed. At the end `holdOn` turns the holders into blocks and ornaments.
 */
#include "covers/decorated_looks.h"

#include <algorithm>
#include <cmath>

#include "covers/cover_photos.h"
#include "covers/designs.h"
#include "covers/held.h"
#include "covers/paper.h"
#include "covers/tape_colour.h"

namespace covers {

namespace {

// This is a least shadow for the looks that use it; a box that already has a stronger one keeps
// it.
constexpr double kPrintShadow = 0.32;
constexpr double kPaperStrength = 0.35;

// An ID often equals its index, so that place is tried before the search. The result points into
// `photos` and is null if no photo has the ID.
const photo::Photo* photoOf(const std::vector<photo::Photo>& photos, int64_t id) {
  if (id >= 0 && static_cast<size_t>(id) < photos.size() && photos[static_cast<size_t>(id)].ID == id) {
    return &photos[static_cast<size_t>(id)];
  }
  auto it = std::find_if(photos.begin(), photos.end(), [&](const photo::Photo& p) { return p.ID == id; });
  return it == photos.end() ? nullptr : &*it;
}

// The length holdOn gives a tape strip on this print.
double tapeLength(const printOutline& print) {
  // A print whose shorter side is 3 gets 1.02. Shorter sides below about 1.76 stop at 0.6, and
  // those above 5 stop at 1.7.
  return std::clamp(0.34 * std::min(print.area.width, print.area.height), 0.6, 1.7);
}

// The point comes from a throwaway holder passed through `holderPoint`, the same call `hold` makes
// for tapes already placed, so the two can be compared.
std::pair<double, double> tapePoint(const album::PhotoBox& box, double at, double turn) {
  return holderPoint(printOf(box), box.rotate, album::Holder{"tape", at, false, turn, ""});
}

void paper(spread::Option& o, const std::string& colour, std::string_view texture) {
  o.Background = colour;
  o.RightPaper = colour;
  o.Texture = album::Texture{std::string(texture), kPaperStrength, ""};
}

void frame(spread::Option& o, double border, std::string_view colour) {
  for (auto& b : o.Boxes) b.frame = album::BoxFrame{border, std::string(colour), 0};
}

void turn(dresser& d, double width) {
  for (auto& b : d.option.Boxes) b.rotate = d.jitter(width);
}

// The card of a polaroid: the photo's border is 0.07 of its shorter side on three sides and 0.27
// at the bottom, so the photo's area inside the laid box is found by a few passes.
void fitPolaroid(album::PhotoBox& box, const std::vector<photo::Photo>& photos) {
  const album::Area a = box.area;
  double w = a.width, h = a.height;
  album::Area in = a;
  for (int pass = 0; pass < 4; ++pass) {
    const double s = std::min(w, h);
    const double b = 0.07 * s;
    in = {a.x + b, a.y + b, a.width - 2 * b, a.height - b - 0.27 * s};
    w = in.width;
    h = in.height;
  }
  if (const photo::Photo* p = photoOf(photos, box.photoId)) {
    box = wholeIn(*p, in.x, in.y, in.width, in.height, box);
  } else {
    box.area = in;
  }
  box.card = true;
}

// `k` runs on across both pages so the colours keep cycling, while `j` restarts so each page's
// largest print is taped at the same end. `colours` must not be empty, because its size is the
// divisor. The strips skip `hold`, so they keep their own colours and are not thinned out.
void washi(dresser& d, const std::vector<std::string>& colours) {
  auto [left, right] = d.pages();
  size_t k = 0;
  for (const auto* page : {&left, &right}) {
    for (size_t j = 0; j < page->size(); ++j, ++k) {
      const std::string& colour = colours[k % colours.size()];
      const bool even = j % 2 == 0;
      const double turn = (even ? -45 : 45) + d.jitter(8);
      d.option.Boxes[(*page)[j]].holders.push_back({"tape", even ? 0.0 : 1.0, false, turn, colour});
    }
  }
}

void clips(dresser& d) {
  auto [left, right] = d.pages();
  size_t number = 0;
  for (const auto* page : {&left, &right}) {
    for (size_t j = 0; j < page->size(); ++j) {
      // Clips go on the prints ranked 0, 2, 5, 8 and so on by size.
      if (j != 0 && j % 3 != 2) continue;
      // Adding the page number swaps the two places between pages: the largest print has its clip
      // at 0.16 on the left page and at 0.78 on the right.
      const double at = (j + number) % 2 == 1 ? 0.78 : 0.16;
      const double turn = d.jitter(5);
      d.hold((*page)[j], "clip", at, turn);
    }
    ++number;
  }
}

}  // namespace

dresser::dresser(const album::Spec& spec, spread::Option& option, int64_t seed, std::string tape)
    : spec(spec), option(option), random(seed), tape(std::move(tape)) {}

double dresser::jitter(double x) { return (2 * random.Float64() - 1) * x; }

// Gives box indices, not boxes, split by page and sorted largest first. They hold only while the
// option's boxes are not added to, removed or reordered. The stable sort keeps equal prints in
// layout order, so the result is repeatable.
std::pair<std::vector<size_t>, std::vector<size_t>> dresser::pages() const {
  std::vector<size_t> left, right;
  for (size_t k = 0; k < option.Boxes.size(); ++k) {
    (option.Boxes[k].area.x >= spec.pageWidth - 0.01 ? right : left).push_back(k);
  }
  auto larger = [&](size_t a, size_t b) {
    const album::Area &x = option.Boxes[a].area, &y = option.Boxes[b].area;
    return x.width * x.height > y.width * y.height;
  };
  std::stable_sort(left.begin(), left.end(), larger);
  std::stable_sort(right.begin(), right.end(), larger);
  return {std::move(left), std::move(right)};
}

// A tape is silently left off when its point is nearer to another tape than this print's own tape
// length. Two points 0.5 apart never both get one, as that length is at least 0.6. The search
// includes the print's own tapes; other kinds of holder are added without it.
void dresser::hold(size_t box, std::string_view kind, double at, double turn) {
  album::PhotoBox& b = option.Boxes[box];
  album::Holder h{std::string(kind), at, false, turn, ""};
  if (kind == "tape") {
    h.colour = tape;
    const auto [x, y] = tapePoint(b, at, turn);
    const double room = tapeLength(printOf(b));
    for (const auto& other : option.Boxes) {
      for (const auto& t : other.holders) {
        if (t.kind != "tape") continue;
        const auto [ox, oy] = holderPoint(printOf(other), other.rotate, t);
        if (std::hypot(ox - x, oy - y) < room) return;
      }
    }
  }
  b.holders.push_back(std::move(h));
}

void dresser::tapeAll() {
  auto [left, right] = pages();
  for (const auto* page : {&left, &right}) {
    for (size_t j = 0; j < page->size(); ++j) {
      const size_t box = (*page)[j];
      if (j == 0) {
        // The draw is made before `hold` decides, so a strip left off does not shift the later
        // values.
        const double first = -45 + jitter(7);
        hold(box, "tape", 0, first);
        const double second = 45 + jitter(7);
        hold(box, "tape", 1, second);
      } else if (j % 3 == 1) {
        // Two statements fix which draw comes first. As arguments of one call their order would be
        // up to the compiler, and a seed could give different results.
        const double at = 0.5 + jitter(0.12);
        const double t = jitter(6);
        hold(box, "tape", at, t);
      } else if (j % 3 == 2) {
        hold(box, "tape", 1, 45 + jitter(7));
      } else {
        hold(box, "tape", 0, -45 + jitter(7));
      }
    }
  }
}

// The second value is false, with an empty option, when the look is unknown, no `lay` is given, or
// the boxes do not match the ids one to one.
std::pair<spread::Option, bool> decoratedLayout(const album::Spec& spec, const std::vector<photo::Photo>& photos,
                                                const decoratedAsk& ask) {
  if (!isFinish(ask.look) || !ask.lay) return {spread::Option{}, false};
  album::Spec roomy = spec;
  // Borders and tapes need space, so margin and gap are raised to at least these shares: 0.72 and
  // 0.312 on a page 12 wide. Larger values in the spec stand.
  roomy.margin = std::max(spec.margin, 0.06 * spec.pageWidth);
  roomy.gap = std::max(spec.gap, 0.026 * spec.pageWidth);
  roomy.fill = false;
  roomy.right.reset();
  std::vector<album::PhotoBox> boxes = ask.lay(roomy);
  if (boxes.empty() || boxes.size() != ask.ids.size()) return {spread::Option{}, false};

  const paperColours colours = spreadColours(photos, ask.ids);
  spread::Option o;
  o.Name = lookTitle(ask.look);
  o.Style = "design:" + ask.look;
  o.Boxes = std::move(boxes);
  dresser d(spec, o, ask.seed, tapeTone(colours.Mid.front()));
  const std::string_view look = ask.look;

  if (look == "taped") {
    paper(o, colours.Soft.front(), "paper");
    frame(o, 0.06, "#FFFFFF");
    turn(d, 1.4);
    d.tapeAll();
  } else if (look == "washi") {
    paper(o, colours.Soft.front(), "paper");
    frame(o, 0.06, "#FFFFFF");
    turn(d, 1.2);
    washi(d, colours.Mid);
  } else if (look == "pinned") {
    paper(o, colours.Soft.front(), "paper");
    frame(o, 0.06, "#FFFFFF");
    turn(d, 2.4);
    for (auto& b : o.Boxes) b.holders.push_back({"pin", 0.5 + d.jitter(0.06), false, 0, ""});
  } else if (look == "stamps") {
    paper(o, colours.Deep.front(), "mottled");
    frame(o, 0.12, "#F6F1E7");
    for (auto& b : o.Boxes) {
      b.mask = "stamp";
      b.shadow = 0.3;
    }
    turn(d, 1.5);
  } else if (look == "clipped") {
    paper(o, colours.Soft.back(), "paper");
    frame(o, 0.06, "#FFFFFF");
    turn(d, 1);
    clips(d);
  } else if (look == "corners") {
    paper(o, colours.Soft.front(), "paper");
    for (auto& b : o.Boxes) {
      static constexpr std::pair<double, bool> kCorners[] = {{0, false}, {1, false}, {0, true}, {1, true}};
      for (auto [at, bottom] : kCorners) b.holders.push_back({"corner", at, bottom, 0, ""});
    }
  } else if (look == "polaroids") {
    paper(o, colours.Soft.front(), "paper");
    // Fitting comes first because it changes the area, and the tapes are then placed on the
    // resulting card.
    for (auto& b : o.Boxes) fitPolaroid(b, photos);
    turn(d, 3);
    for (size_t k = 0; k < o.Boxes.size(); ++k) {
      const double at = 0.5 + d.jitter(0.1);
      const double t = d.jitter(6);
      d.hold(k, "tape", at, t);
    }
  } else {
    return {spread::Option{}, false};
  }

  if (look != "polaroids" && look != "stamps") {
    for (auto& b : o.Boxes) b.shadow = std::max(b.shadow, kPrintShadow);
  }
  // Tapes are tested for visibility against white: the option's paper is not laid yet.
  album::Spread bare;
  // `bare` holds a copy of the boxes with their holders. Only the blocks and ornaments made from
  // them are taken back.
  bare.boxes = album::List<album::PhotoBox>(o.Boxes);
  holdOn(bare);
  o.Blocks = std::move(bare.blocks);
  o.Ornaments = std::move(bare.ornaments);
  return {std::move(o), true};
}

}  // namespace covers
