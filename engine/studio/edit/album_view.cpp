// The whole open album as the web interface draws it, with what the interface cannot work out
// itself: the photos in use, undo and redo, faces cut by the fold or an edge, missing photos,
// which gaps can be dragged and the photo copies.
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "album/focus.h"
#include "album/json.h"
#include "core/json_fields.h"
#include "covers/held.h"
#include "printfile/texts.h"
#include "spread/drawn_space.h"
#include "spread/respace.h"
#include "studio/edit/album_settings.h"
#include "studio/edit/saved_album.h"
#include "studio/edit/session.h"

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


using core::json::Writer;
using core::json::write_value;

void writeFaceWarnings(Writer& w, const album::Album& a) {
  const double W = a.spec.pageWidth, H = a.spec.pageHeight, G = a.spec.gutter, S = a.spec.safeZone;
  w.begin_array();
  for (const auto& s : a.spreads) {
    w.begin_array();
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
        w.begin_object();
        w.key("photoId");
        w.value(box.photoId);
        w.key("area");
        write_value(w, f);
        w.key("why");
        w.value(why);
        w.end_object();
      }
    }
    w.end_array();
  }
  w.end_array();
}

// Whether the gaps between each page's photos can be dragged, from the spread's own spacing.
std::pair<bool, bool> gapsMoveOn(const album::Spec& albumSpec, const album::Spread& s) {
  album::Spec spec = albumSpec;
  if (s.spacing) {
    spec.margin = s.spacing->left.margin;
    spec.gap = s.spacing->left.gap;
    spec.fill = s.spacing->left.fill;
    spec.right = s.spacing->right;
  }
  if (s.drawn) {
    std::vector<album::Area> rects(s.slots.begin(), s.slots.end());
    for (const auto& b : s.boxes) rects.push_back(b.area);
    return spread::DrawnGapsMovePages(spec, rects);
  }
  return spread::GapsMovePages(spec, s.boxes);
}

void writeGapsMove(Writer& w, const std::vector<std::optional<viewedSpread>>& viewed) {
  w.begin_array();
  for (const auto& v : viewed) {
    w.begin_array();
    w.value(v->gapsMove.first);
    w.value(v->gapsMove.second);
    w.end_array();
  }
  w.end_array();
}

void writeUsedIds(Writer& w, const album::Album& a) {
  std::set<int64_t> used;
  for (const auto& s : a.spreads) {
    for (const auto& b : s.boxes) {
      int64_t id = b.photoId;
      // A copy counts as the photo it copies.
      if (id >= 0 && id < static_cast<int64_t>(a.photos.size()) && a.photos[id].CopyOf > 0) id = a.photos[id].CopyOf - 1;
      used.insert(id);
    }
  }
  w.begin_array();
  for (int64_t id : used) w.value(id);
  w.end_array();
}

// Null when there are none.
void writeCopies(Writer& w, const album::Album& a) {
  bool any = false;
  for (const auto& p : a.photos) {
    if (p.CopyOf <= 0) continue;
    if (!any) w.begin_array();
    any = true;
    photo::Photo c = p;
    c.Picture.clear();
    write_value(w, c);
  }
  if (any) {
    w.end_array();
  } else {
    w.null();
  }
}

// Null when there are none.
void writeMissing(Writer& w, const album::List<photo::Photo>& photos) {
  bool any = false;
  for (const auto& p : photos) {
    if (!p.Missing || p.CopyOf != 0) continue;
    if (!any) w.begin_array();
    any = true;
    w.begin_object();
    w.key("id");
    w.value(p.ID);
    w.key("name");
    w.value(lastElement(p.Path));
    w.key("width");
    w.value(p.Width);
    w.key("height");
    w.value(p.Height);
    w.key("aspect");
    w.value(p.Aspect);
    w.key("missing");
    w.value(true);
    w.end_object();
  }
  if (any) {
    w.end_array();
  } else {
    w.null();
  }
}

}  // namespace

core::json::Text session::albumView() {
  album::Album& a = *design;
  ensureKeys(a);
  viewed.resize(a.spreads.size());
  for (size_t k = 0; k < a.spreads.size(); ++k) {
    album::Spread& s = a.spreads[k];
    if (s.boxes.IsNull()) s.boxes.MarkArray();
    for (auto& t : s.texts) {
      // The size the words are shown at, when their box makes them smaller than set.
      t.fit = 0;
      double fitted = printfile::FitSize(t);
      if (fitted < t.size - 0.01) t.fit = fitted;
    }
    // A spread just as the last view left it needs no holdOn, which would give it again, and is
    // written as it was.
    std::optional<viewedSpread>& last = viewed[k];
    if (last && last->spread == s && last->spread.boxes.IsNull() == s.boxes.IsNull()) {
      if (last->spec != a.spec) {
        last->spec = a.spec;
        last->gapsMove = gapsMoveOn(a.spec, s);
      }
      continue;
    }
    covers::holdOn(s);
    Writer one;
    write_value(one, s);
    last = viewedSpread{s, one.take(), a.spec, gapsMoveOn(a.spec, s)};
  }

  Writer w;
  w.reserve(64 * 1024);
  w.begin_object();
  w.key("spec");
  write_value(w, a.spec);
  w.key("spreads");
  // The list is put in afterwards from the spreads' own texts; a compact writer's text for a
  // value does not depend on where it stands. A list never set is written null.
  const size_t spreadsAt = w.text().size();
  w.null();
  w.key("usedIds");
  writeUsedIds(w, a);
  if (!a.why.empty()) {
    w.key("why");
    write_value(w, a.why);
  }
  w.key("style");
  write_value(w, a.style);
  w.key("rules");
  write_value(w, a.rules);
  w.key("warning");
  w.value(rulesProblem(a));
  w.key("cover");
  write_value(w, a.cover);
  w.key("canUndo");
  w.value(!history.earlier.empty());
  w.key("canRedo");
  w.value(!history.later.empty());
  w.key("names");
  w.value(designNames);
  w.key("date");
  w.value(designDate);
  w.key("dateByHand");
  w.value(!a.coverDate.empty());
  w.key("faceWarnings");
  writeFaceWarnings(w, a);
  w.key("missing");
  writeMissing(w, a.photos);
  w.key("sharedPaper");
  w.value(a.sharedPaper.has_value());
  w.key("story");
  w.value(story);
  w.key("gapsMove");
  writeGapsMove(w, viewed);
  w.key("copies");
  writeCopies(w, a);
  w.end_object();
  // The view is some hundred kilobytes: it is put together once, with room for the line end
  // the answer adds, rather than grown and copied again around the spreads.
  const std::string rest = w.take();
  size_t size = rest.size() - 4 + 1;
  if (a.spreads.IsNull()) {
    size += 4;
  } else {
    size += 2 + a.spreads.size();
    for (const auto& v : viewed) size += v->json.size();
  }
  std::string out;
  out.reserve(size);
  out.append(rest, 0, spreadsAt);
  if (a.spreads.IsNull()) {
    out += "null";
  } else {
    out += '[';
    for (size_t k = 0; k < viewed.size(); ++k) {
      if (k > 0) out += ',';
      out += viewed[k]->json;
    }
    out += ']';
  }
  out.append(rest, spreadsAt + 4);
  return {std::move(out)};
}

}  // namespace studio
