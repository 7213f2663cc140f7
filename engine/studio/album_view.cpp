// The whole open album as the web interface draws it, with what the interface cannot work out
// itself: the photos in use, undo and redo, faces cut by the fold or an edge, missing photos,
// which gaps can be dragged and the photo copies.
#include <set>

#include "album/focus.h"
#include "album/json.h"
#include "spread/drawn_space.h"
#include "spread/respace.h"
#include "studio/held.h"
#include "studio/session.h"

namespace studio {

namespace {

// The smallest face worth a warning, as a share of the page height.
constexpr double kSmallFace = 0.035;

// The pages a spread shows: a closing page only the left, an opening page only the right.
struct shownPages {
  bool left = true;
  bool right = true;
};

shownPages pagesOf(const album::Spread& s) {
  if (s.kind == "closing") return {true, false};
  if (s.kind == "opening") return {false, true};
  return {};
}

core::json::Value faceWarningsOf(const album::Album& a) {
  const double W = a.spec.pageWidth, H = a.spec.pageHeight, G = a.spec.gutter, S = a.spec.safeZone;
  core::json::Value all = core::json::Value::array();
  for (const auto& s : a.spreads) {
    core::json::Value list = core::json::Value::array();
    shownPages shown = pagesOf(s);
    for (const auto& box : s.boxes) {
      if (box.photoId < 0 || box.photoId >= static_cast<int64_t>(a.photos.size()) || box.rotate != 0) continue;
      for (const auto& f : album::FaceAreas(box, a.photos[box.photoId])) {
        if (f.height < kSmallFace * H) continue;
        const char* why = nullptr;
        if (shown.left && shown.right && f.x < W + G && f.x + f.width > W - G) {
          why = "fold";
        } else if (f.y < S || f.y + f.height > H - S) {
          why = "edge";
        } else if (shown.left && f.x < S) {
          why = "edge";
        } else if (shown.right && f.x + f.width > 2 * W - S) {
          why = "edge";
        }
        if (!why) continue;
        core::json::Value v = core::json::Value::object();
        v["photoId"] = box.photoId;
        v["area"] = album::ToJSON(f);
        v["why"] = why;
        list.push_back(std::move(v));
      }
    }
    all.push_back(std::move(list));
  }
  return all;
}

// Whether the gaps between each page's photos can be dragged, from the spread's own spacing.
core::json::Value gapsMoveOf(const album::Album& a) {
  core::json::Value all = core::json::Value::array();
  for (const auto& s : a.spreads) {
    album::Spec spec = a.spec;
    if (s.spacing) {
      spec.margin = s.spacing->left.margin;
      spec.gap = s.spacing->left.gap;
      spec.fill = s.spacing->left.fill;
      spec.right = s.spacing->right;
    }
    std::pair<bool, bool> pair;
    if (s.drawn) {
      std::vector<album::Area> rects(s.slots.begin(), s.slots.end());
      for (const auto& b : s.boxes) rects.push_back(b.area);
      pair = spread::DrawnGapsMovePages(spec, rects);
    } else {
      pair = spread::GapsMovePages(spec, s.boxes);
    }
    all.push_back(core::json::Value::array({pair.first, pair.second}));
  }
  return all;
}

core::json::Value usedIdsOf(const album::Album& a) {
  std::set<int64_t> used;
  for (const auto& s : a.spreads) {
    for (const auto& b : s.boxes) {
      int64_t id = b.photoId;
      // A copy counts as the photo it copies.
      if (id >= 0 && id < static_cast<int64_t>(a.photos.size()) && a.photos[id].CopyOf > 0) id = a.photos[id].CopyOf - 1;
      used.insert(id);
    }
  }
  core::json::Value out = core::json::Value::array();
  for (int64_t id : used) out.push_back(id);
  return out;
}

core::json::Value copiesOf(const album::Album& a) {
  core::json::Value out;  // null when there are none
  for (const auto& p : a.photos) {
    if (p.CopyOf <= 0) continue;
    photo::Photo c = p;
    c.Picture.clear();
    out.push_back(photo::toJSON(c));
  }
  return out;
}

std::string lastElement(const std::string& path) {
  auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

core::json::Value missingIn(const album::List<photo::Photo>& photos) {
  core::json::Value out;  // null when there are none
  for (const auto& p : photos) {
    if (!p.Missing || p.CopyOf != 0) continue;
    core::json::Value v = core::json::Value::object();
    v["id"] = p.ID;
    v["name"] = lastElement(p.Path);
    v["width"] = p.Width;
    v["height"] = p.Height;
    v["aspect"] = p.Aspect;
    v["missing"] = true;
    out.push_back(std::move(v));
  }
  return out;
}

}  // namespace

core::json::Value session::albumView() {
  album::Album& a = *design;
  ensureKeys(a);
  for (auto& s : a.spreads) {
    if (s.boxes.IsNull()) s.boxes.MarkArray();
    holdOn(s);
  }

  core::json::Value v = core::json::Value::object();
  v["spec"] = album::ToJSON(a.spec);
  if (a.spreads.IsNull()) {
    v["spreads"] = nullptr;
  } else {
    core::json::Value spreads = core::json::Value::array();
    for (const auto& s : a.spreads) spreads.push_back(album::ToJSON(s));
    v["spreads"] = std::move(spreads);
  }
  v["usedIds"] = usedIdsOf(a);
  if (!a.why.empty()) {
    core::json::Value ws = core::json::Value::array();
    for (const auto& w : a.why) ws.push_back(pick::ToJSON(w));
    v["why"] = std::move(ws);
  }
  v["style"] = album::ToJSON(a.style);
  v["rules"] = album::ToJSON(a.rules);
  v["warning"] = "";
  v["cover"] = album::ToJSON(a.cover);
  v["canUndo"] = !history.earlier.empty();
  v["canRedo"] = !history.later.empty();
  v["names"] = designNames;
  v["date"] = designDate;
  v["dateByHand"] = !a.coverDate.empty();
  v["faceWarnings"] = faceWarningsOf(a);
  v["missing"] = missingIn(a.photos);
  v["sharedPaper"] = a.sharedPaper.has_value();
  v["story"] = story;
  v["gapsMove"] = gapsMoveOf(a);
  v["copies"] = copiesOf(a);
  return v;
}

}  // namespace studio
