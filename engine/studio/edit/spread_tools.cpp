/*
 * Changes stored spreads in place, largely by reflecting areas about a vertical line and negating
 * turns. The whole-spread mirror sends both the present look and the made look through
 * mirroredLook, while the one-page mirror builds its own reflection and first asks looksSame
 * whether it would show. Refusals are returned before the first write, so a failed call leaves the
 * spread as it was. Mirroring and shuffling end with markCustom; layer steps and photo looks
 * don't.
 */
#include "studio/edit/spread_tools.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <map>
#include <utility>

#include "core/format.h"
#include "covers/held.h"
#include "studio/edit/box_edits.h"
#include "studio/edit/keep_tweaks.h"
#include "studio/edit/layout_choice.h"
#include "studio/edit/refusals.h"
#include "studio/edit/session.h"
#include "studio/edit/spread_list.h"
#include "studio/edit/spread_spacing.h"

namespace studio {

namespace {

// The empty string is a valid choice in both lists. setPhotoLook refuses a tone that isn't listed,
// but stores an unlisted mask as the empty one.
constexpr std::array<std::string_view, 6> kTones = {"", "mono", "mono-strong", "sepia", "warm", "soft"};
constexpr std::array<std::string_view, 10> kMasks = {"",      "arch",    "circle", "stamp", "house",
                                                     "cloud", "scallop", "blob",   "slant", "bowl"};

template <size_t N>
bool oneOf(const std::array<std::string_view, N>& names, std::string_view name) {
  return std::ranges::find(names, name) != names.end();
}

// A turn seen in a mirror; a turn of 0 stays a plain 0 rather than -0 in the saved album.
double mirroredTurn(double degrees) { return degrees == 0 ? 0 : -degrees; }

// The area seen in a mirror at the middle of a spread `width` inches wide.
album::Area mirroredArea(double width, album::Area a) {
  // The old right edge becomes the left one: on a spread 24 wide, an area at 2 that is 5 wide
  // lands at 24 - 2 - 5 = 17.
  a.x = width - a.x - a.width;
  return a;
}

// Any page value other than "left" or "right" is its own mirror image and comes back unchanged.
std::string otherPage(const std::string& page) {
  if (page == "left") return "right";
  if (page == "right") return "left";
  return page;
}

template <class T>
void mirrorPage(std::optional<T>& part) {
  if (part) part->page = otherPage(part->page);
}

bool isColour(std::string_view c) {
  if (c.size() != 7 || c[0] != '#') return false;
  // The characters are taken as unsigned because isxdigit is undefined for negative values, which
  // a plain char can hold.
  return std::all_of(c.begin() + 1, c.end(), [](unsigned char ch) { return std::isxdigit(ch) != 0; });
}

double centreX(const album::Area& a) { return a.x + a.width / 2; }

}  // namespace

album::Look mirroredLook(double width, const album::Look& look) {
  album::Look out = look;
  // With no right colour one paper covers both pages, so there is nothing to swap.
  if (!look.rightPaper.empty()) {
    out.background = look.rightPaper;
    // An empty background is white paper; the right page must keep showing it.
    out.rightPaper = look.background.empty() ? "#FFFFFF" : look.background;
    // Two equal colours go back to the single-paper form: an empty background beside a "#FFFFFF"
    // right page ends as "#FFFFFF" with no right colour.
    if (out.background == out.rightPaper) out.rightPaper.clear();
  }
  mirrorPage(out.pattern);
  mirrorPage(out.backdrop);
  mirrorPage(out.texture);
  for (auto& b : out.blocks) {
    b.area = mirroredArea(width, b.area);
    b.rotate = mirroredTurn(b.rotate);
  }
  for (auto& o : out.ornaments) {
    o.area = mirroredArea(width, o.area);
    o.rotate = mirroredTurn(o.rotate);
  }
  return out;
}

bool looksSame(const std::vector<album::Area>& areas, const std::function<album::Area(const album::Area&)>& flip) {
  auto near = [](const album::Area& a, const album::Area& b) {
    return std::abs(a.x - b.x) < 0.05 && std::abs(a.y - b.y) < 0.05 && std::abs(a.width - b.width) < 0.05 &&
           std::abs(a.height - b.height) < 0.05;
  };
  // Matching ignores order and identity, so two equal boxes that trade places count as unchanged.
  // It isn't one to one either: several areas may match the same one.
  return std::ranges::all_of(areas, [&](const album::Area& a) {
    const album::Area f = flip(a);
    return std::ranges::any_of(areas, [&](const album::Area& b) { return near(f, b); });
  });
}

std::optional<album::BoxFrame> cleanFrame(const std::optional<album::BoxFrame>& frame) {
  if (!frame) return std::nullopt;
  // Starts from a fresh frame, so a colour that fails the check leaves the default colour rather
  // than the bad text.
  album::BoxFrame out;
  out.border = std::clamp(frame->border, 0.0, 1.0);
  if (isColour(frame->borderColour)) out.borderColour = frame->borderColour;
  out.corner = std::clamp(frame->corner, 0.0, 2.0);
  return out;
}

core::Status duplicateSpread(session& sess, int64_t spread) {
  auto& spreads = sess.design->spreads;
  const album::Spread& original = spreads[static_cast<size_t>(spread)];
  if (original.kind == "cover") return core::fail("the cover can't be copied");
  // A full copy is taken before the insert, since growing the list can move its spreads and leave
  // `original` dangling.
  album::Spread copy = original;
  copy.kind.clear();
  int64_t id = largestTextID(*sess.design);
  // Ids continue from the album's largest: if that is 12, three copied texts become 13, 14 and 15.
  for (auto& t : copy.texts) t.id = ++id;
  spreads.insert(spreads.begin() + spread + 1, std::move(copy));
  spreads.MarkArray();
  afterSpreadsChanged(sess);
  // The copy, coming later, is the one that takes a fresh key.
  ensureKeys(*sess.design);
  return {};
}

void flipSpread(session& sess, int64_t spread) {
  const double width = 2 * sess.design->spec.pageWidth;
  album::Spread& s = spreadAt(sess, spread);
  for (auto& b : s.boxes) {
    b.area = mirroredArea(width, b.area);
    b.rotate = mirroredTurn(b.rotate);
    for (auto& h : b.holders) {
      // A holder's place is a share from 0 to 1, so 0.25 becomes 0.75.
      h.at = 1 - h.at;
      h.turn = mirroredTurn(h.turn);
    }
  }
  for (auto& t : s.texts) {
    t.area = mirroredArea(width, t.area);
    t.rotate = mirroredTurn(t.rotate);
  }
  s.PutLook(mirroredLook(width, s.LookNow()));
  // The made look is mirrored along with the present one; otherwise the flip itself would show up
  // as a difference between the two.
  if (s.made) s.made = mirroredLook(width, *s.made);
  if (s.spacing) std::swap(s.spacing->left, s.spacing->right);
  markCustom(sess, spread);
}

core::Status flipPage(session& sess, int64_t spread, std::string_view page) {
  if (page != "left" && page != "right") return core::fail("choose the left or right page");
  album::Spread& s = spreadAt(sess, spread);
  if (s.kind == "cover") return core::fail(std::string(kCoverKeepsPhotos));
  const album::Spec spec = specFor(sess, spread);
  const double W = spec.pageWidth, H = spec.pageHeight, G = spec.gutter, S = spec.safeZone, M = spec.margin;
  const double R = spec.right ? spec.right->margin : M;
  const bool left = page == "left";
  // The mirror stands midway between the safe-zone line and the gutter line; the margins bound
  // where a mirrored box may land.
  const double c = left ? (S + W - G) / 2 : (3 * W + G - S) / 2;
  // With W 10, G 0.5, S 0.25 and M 0.5, the left page's mirror is at 4.875 and its boxes must stay
  // between 0.5 and 9.
  const double lo = left ? M : W + G + R;
  const double hi = left ? W - M - G : 2 * W - R;
  auto sideways = [&](album::Area a) {
    // With those numbers a box at 0.5, 3 wide, reflects to 6.25 and is held back to 6. For a box
    // wider than the room the lower bound wins; std::clamp would be undefined there because its
    // bounds would cross.
    a.x = std::max(lo, std::min(2 * c - a.x - a.width, hi - a.width));
    return a;
  };
  auto upsideDown = [&](album::Area a) {
    a.y = H - a.y - a.height;
    return a;
  };
  // The centre decides the page, and a centre exactly on the fold belongs to the right one.
  auto onPage = [&](const album::Area& a) { return left ? centreX(a) < W : centreX(a) >= W; };

  std::vector<album::Area> areas;
  for (const auto& b : s.boxes)
    if (onPage(b.area)) areas.push_back(b.area);
  bool across = true;
  // Only the places and sizes of the boxes are compared, not their photos. A page without boxes
  // passes both tests and is refused.
  if (looksSame(areas, sideways)) {
    if (looksSame(areas, upsideDown)) return core::fail("this page looks the same flipped");
    across = false;
  }
  // Every box of the spread is checked, and before any is moved, so this refusal leaves nothing
  // half flipped.
  for (const auto& b : s.boxes)
    if (pageOfBox(b, W) == "both") return core::fail("a photo crosses the fold, so swap the pages instead");

  auto flip = [&](const album::Area& a) { return across ? sideways(a) : upsideDown(a); };
  for (auto& b : s.boxes) {
    if (!onPage(b.area)) continue;
    b.area = flip(b.area);
    b.rotate = mirroredTurn(b.rotate);
    for (auto& h : b.holders) {
      // A top-to-bottom flip keeps each holder's share along the edge and only reverses its turn.
      if (across) h.at = 1 - h.at;
      h.turn = mirroredTurn(h.turn);
    }
  }
  for (auto& t : s.texts) {
    if (!onPage(t.area)) continue;
    t.area = flip(t.area);
    t.rotate = mirroredTurn(t.rotate);
  }
  // Layout tiles belong to the arrangement and move with the boxes; other blocks stay where they
  // are.
  for (auto& bl : s.blocks)
    if (bl.layout && onPage(bl.area)) bl.area = flip(bl.area);
  covers::holdOn(s);
  markCustom(sess, spread);
  return {};
}

void shufflePhotos(session& sess, int64_t spread) {
  const double W = sess.design->spec.pageWidth;
  album::Spread& s = spreadAt(sess, spread);
  std::map<std::string, std::vector<size_t>> groups;
  // Groups boxes by page side and shape, so a photo only passes to a box of similar proportions. A
  // 6 by 4 box has aspect 1.5 and is landscape, 4 by 6 is portrait, and anything from 0.9 to 1.1
  // is square.
  for (size_t i = 0; i < s.boxes.size(); ++i) {
    const album::Area& a = s.boxes[i].area;
    const double aspect = a.width / a.height;
    const char* shape = aspect > 1.1 ? "landscape" : aspect < 0.9 ? "portrait" : "square";
    groups[std::string(pageOfBox(s.boxes[i], W)) + " " + shape].push_back(i);
  }
  for (const auto& [key, at] : groups) {
    if (at.size() < 2) continue;
    // The last photo is saved because the loop overwrites its box first, working from the back:
    // photos 7, 8, 9 become 9, 7, 8.
    const int64_t last = s.boxes[at.back()].photoId;
    for (size_t k = at.size() - 1; k > 0; --k) s.boxes[at[k]].photoId = s.boxes[at[k - 1]].photoId;
    s.boxes[at.front()].photoId = last;
  }
  // Every box is reset, including those in groups of one whose photo stayed. This must follow the
  // passing round, since the crop depends on the photo now in the box.
  for (auto& b : s.boxes) {
    refocus(sess, b);
    b.zoom = 0;
  }
  fitPhotosOn(sess, spread);
  markCustom(sess, spread);
}

core::Status layerStep(session& sess, int64_t spread, int64_t photo, int64_t step) {
  auto& boxes = spreadAt(sess, spread).boxes;
  auto found = std::ranges::find(boxes, photo, &album::PhotoBox::photoId);
  if (found == boxes.end()) return core::fail("that photo isn't on this spread");
  // With five boxes and the photo at index 1, steps from -1 to 3 stay in the list; any other step
  // succeeds without a change.
  const int64_t i = found - boxes.begin();
  const int64_t n = static_cast<int64_t>(boxes.size());
  // Compared before adding, so that no step however large can overflow.
  if (step >= 0 ? step >= n - i : step < -i) return {};
  // The two boxes trade places and those between stay put, so a step of 2 is not the same as two
  // steps of 1.
  std::swap(boxes[static_cast<size_t>(i)], boxes[static_cast<size_t>(i + step)]);
  return {};
}

core::Status setPhotoLook(session& sess, int64_t spread, int64_t photo, const photoLook& look) {
  album::PhotoBox* box = firstBoxOf(spreadAt(sess, spread), photo);
  if (!box) return core::fail("that photo isn't on this spread");
  // The tone is the one field that can refuse the request, so it is checked before anything is
  // written; numbers out of range are clamped instead.
  if (!oneOf(kTones, look.tone)) return core::fail(core::errorf("unknown look {}", core::quote(look.tone)));
  box->tone = look.tone;
  // Cleared for every tone, "mono" included, so that the tone field alone records the choice.
  box->mono = false;
  box->flip = look.flip;
  box->fade = std::clamp(look.fade, 0.0, 0.9);
  box->rotate = std::clamp(look.rotate, -180.0, 180.0);
  box->shadow = std::clamp(look.shadow, 0.0, 1.0);
  box->brightness = std::clamp(look.brightness, -0.5, 0.5);
  box->contrast = std::clamp(look.contrast, -0.5, 0.5);
  box->frame = cleanFrame(look.frame);
  box->mask = oneOf(kMasks, look.mask) ? look.mask : std::string();
  if (look.tilt) box->tilt = std::clamp(*look.tilt, -45.0, 45.0);
  return {};
}

// ---- the routes ----

}  // namespace studio
