// Docking: a photo dropped on a side of a box shares that box's frame, the two halves a gap apart.
// The docked photo is new to the spread, or leaves its place on this or another spread.
#include <algorithm>
#include <optional>

#include "covers/held.h"
#include "studio/edit/box_edits.h"
#include "studio/edit/joining.h"
#include "studio/edit/layout_choice.h"
#include "studio/edit/photo_copies.h"

namespace studio {

core::Result<sharedFrame> shareFrame(std::string_view side, const album::Area& f, double gap) {
  const bool across = side == "left" || side == "right";
  if (!across && side != "top" && side != "bottom") return core::fail("dock it on the top, bottom, left or right");
  const double half = ((across ? f.width : f.height) - gap) * 0.5;
  if (!(half >= 0.5)) return core::fail("that photo is too small to share its frame");
  if (across) {
    const album::Area first{f.x, f.y, half, f.height}, second{f.x + half + gap, f.y, half, f.height};
    return side == "left" ? sharedFrame{second, first} : sharedFrame{first, second};
  }
  const album::Area first{f.x, f.y, f.width, half}, second{f.x, f.y + half + gap, f.width, half};
  return side == "top" ? sharedFrame{second, first} : sharedFrame{first, second};
}

void reframe(const session& sess, album::PhotoBox& box) {
  if (!photoFor(sess, box.photoId)) return;
  cropAndShape(sess, box);
  box.zoom = 0;
  refocus(sess, box);
}

namespace {

constexpr std::string_view kCoverKeeps = "the cover keeps its own photos: drop a photo onto one of them to swap it in";

// What a move changes before its last checks: the two spreads, their cached options and the
// length of the photo list. A move refused that late is put back as it was.
class moveBackup {
 public:
  moveBackup(session& sess, int64_t from, int64_t to) : sess_(sess) {
    keep(from);
    if (to != from) keep(to);
    photos_ = sess.design->photos.size();
  }

  void restore() {
    for (auto& k : kept_) {
      spreadAt(sess_, k.index) = std::move(k.spread);
      if (k.options) {
        resetLayoutOptions(sess_, k.index);
        sess_.options[static_cast<size_t>(k.index)] = std::move(*k.options);
        sess_.optionShown[static_cast<size_t>(k.index)] = k.shown;
      }
    }
    auto& photos = sess_.design->photos;
    if (photos.size() > photos_) {
      photos.resize(photos_);
      sess_.photosChanged();
    }
  }

 private:
  struct spreadCopy {
    int64_t index;
    album::Spread spread;
    std::optional<std::vector<spread::Option>> options;
    int64_t shown;
  };

  void keep(int64_t i) { kept_.push_back({i, spreadAt(sess_, i), optionsOf(i), shownOf(i)}); }
  bool cacheLinesUp() const {
    size_t n = sess_.design->spreads.size();
    return sess_.options.size() == n && sess_.optionShown.size() == n;
  }
  std::optional<std::vector<spread::Option>> optionsOf(int64_t i) const {
    if (!cacheLinesUp()) return std::nullopt;
    return sess_.options[static_cast<size_t>(i)];
  }
  int64_t shownOf(int64_t i) const { return cacheLinesUp() ? sess_.optionShown[static_cast<size_t>(i)] : 0; }

  session& sess_;
  std::vector<spreadCopy> kept_;
  size_t photos_ = 0;
};

}  // namespace

core::Status dockPhoto(session& sess, int64_t spread, int64_t photo, int64_t withPhoto, std::string_view side) {
  if (spreadAt(sess, spread).kind == "cover") return core::fail(std::string(kCoverKeeps));
  album::PhotoBox* box = firstBoxOf(spreadAt(sess, spread), photo);
  if (!box) return core::fail("that photo isn't on this spread");
  // The halving is tried before `canUse`, which may add a copy of the photo to the album: a
  // refused dock must leave no copy behind. An unknown photo number is still told first.
  if (!photoFor(sess, withPhoto)) return core::fail("there is no photo with that number");
  auto halves = shareFrame(side, box->area, specFor(sess, spread).gap);
  if (!halves) return core::fail(halves.error());
  auto id = canUse(sess, spread, withPhoto);
  if (!id) return core::fail(id.error());
  box = firstBoxOf(spreadAt(sess, spread), photo);
  box->area = halves->stays;
  reframe(sess, *box);
  album::PhotoBox docked;
  docked.photoId = *id;
  docked.area = halves->docked;
  reframe(sess, docked);
  spreadAt(sess, spread).boxes.push_back(std::move(docked));
  markCustom(sess, spread);
  return {};
}

core::Status moveDock(session& sess, int64_t from, int64_t withPhoto, int64_t spread, int64_t photo,
                      std::string_view side) {
  if (!sess.validSpread(from) || !sess.validSpread(spread)) return core::fail("that spread isn't in the album any more");
  if (spreadAt(sess, from).kind == "cover" || spreadAt(sess, spread).kind == "cover")
    return core::fail(std::string(kCoverKeeps));
  if (withPhoto == photo) return core::fail("let it go beside another photo");
  album::PhotoBox* moving = firstBoxOf(spreadAt(sess, from), withPhoto);
  album::PhotoBox* staying = firstBoxOf(spreadAt(sess, spread), photo);
  if (!moving || !staying) return core::fail("those photos aren't on those spreads any more");
  const double gap = specFor(sess, spread).gap;
  if (auto halves = shareFrame(side, staying->area, gap); !halves) return core::fail(halves.error());

  const album::Area hole = moving->area;
  album::PhotoBox moved = *moving;
  const double W = sess.design->spec.pageWidth;
  const bool samePage = from == spread && pageOfBox(*moving, W) == pageOfBox(*staying, W);
  moveBackup backup(sess, from, spread);
  if (samePage) {
    // The neighbours grow over the hole below; laying the page out again would undo the user's
    // arrangement.
    std::erase_if(spreadAt(sess, from).boxes, [&](const album::PhotoBox& b) { return b.photoId == withPhoto; });
  } else {
    takeOut(sess, from, {withPhoto});
  }

  staying = firstBoxOf(spreadAt(sess, spread), photo);
  if (!staying) {
    backup.restore();
    return core::fail("that photo isn't on the spread any more");
  }
  auto halves = shareFrame(side, staying->area, gap);
  if (!halves) {
    backup.restore();
    return core::fail(halves.error());
  }
  staying->area = halves->stays;
  reframe(sess, *staying);
  moved.area = halves->docked;
  moved.link = 0;
  moved.rotate = 0;
  reframe(sess, moved);
  spreadAt(sess, spread).boxes.push_back(std::move(moved));
  if (samePage) closeOver(sess, spread, hole.x, hole.y, hole.width, hole.height);
  markCustom(sess, spread);
  covers::holdOn(spreadAt(sess, spread));
  return {};
}

}  // namespace studio
