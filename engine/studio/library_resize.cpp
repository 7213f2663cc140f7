// A copy of the open album at another book size, as a new library album.
#include <algorithm>
#include <cmath>
#include <set>
#include <unordered_map>

#include "safego/safego.h"
#include "studio/answers.h"
#include "studio/cover_photos.h"
#include "studio/held.h"
#include "studio/library.h"
#include "studio/resized_copy.h"
#include "studio/routes.h"
#include "studio/saving.h"
#include "studio/shoot.h"
#include "studio/studio.h"

namespace studio {

namespace {

struct resizeBody {
  std::string sizeName;
};

core::Status readInto(const core::json::Value& v, resizeBody& out) { return core::json::get(v, "sizeName", out.sizeName); }

double aspectOf(const album::Spec& spec) { return spec.pageHeight > 0 ? spec.pageWidth / spec.pageHeight : 0; }

void scaleBoxes(album::Spread& sp, double sx, double sy) {
  for (auto& b : sp.boxes) {
    b.area.x *= sx;
    b.area.y *= sy;
    b.area.width *= sx;
    b.area.height *= sy;
  }
}

}  // namespace

void handleResizeCopy(Studio& s, Response& w, const Request& r) {
  resizeBody body;
  if (!readJSON(w, r, body)) return;
  (void)s.autosaveNow();
  album::Album copy;
  int64_t relaid = 0;
  projects::Project from;
  {
    std::lock_guard lock(s.mu);
    if (!s.sess.design || s.sess.projectID.empty()) {
      sendError(w, 400, "Open an album first.");
      return;
    }
    const album::Album& open = *s.sess.design;
    auto size = album::SpecFromSizeName(body.sizeName, open.spec.spreads);
    if (!size) {
      sendError(w, 400, size.error().message());
      return;
    }
    album::Spec spec = open.spec;
    spec.pageWidth = size->pageWidth;
    spec.pageHeight = size->pageHeight;
    std::tie(copy, relaid) = resizedCopy(spec, s.sess);
    if (std::abs(aspectOf(spec) - aspectOf(open.spec)) > 0.01) s.redrawCoverOf(copy);
    // A record gone from the library fails below with the store's own words.
    if (auto rec = s.library->Get(s.sess.projectID)) from = *rec;
  }
  auto [made, created] = s.library->Create(trimSpace(from.name) + " (copy)", from.client, from.folder, body.sizeName);
  if (!created) {
    sendError(w, 400, created.error().message());
    return;
  }
  if (auto st = writeAlbum(autosavePath(s.data, made.id), copy); !st) {
    sendError(w, 500, "The copy could not be saved: " + st.error().message());
    return;
  }
  const progressCounts counts = countProgress(copy);
  (void)s.library->Update(made.id, [&](projects::Project& p) {
    p.kind = from.kind;
    p.borders = from.borders;
    p.frames = from.frames;
    p.perSpread = from.perSpread;
    p.use = from.use;
    p.choosing = from.choosing;
    p.story = from.story;
    p.coverPath = from.coverPath;
    p.coverId = from.coverId;
    p.spreads = counts.spreads;
    p.photos = counts.photos;
    p.copyOf = from.copyOf.empty() ? from.id : from.copyOf;
  });
  core::json::Value v = core::json::Value::object();
  v["id"] = made.id;
  v["relaid"] = relaid;
  v["projects"] = liveViews(s);
  sendJSON(w, v);
}

std::pair<album::Album, int64_t> resizedCopy(const album::Spec& spec, const session& open) {
  session scratch = freshSession();
  scratch.design = std::make_shared<album::Album>(*open.design);
  scratch.shoot = open.shoot;
  scratch.seed = open.seed;
  const size_t n = scratch.design->spreads.size();
  scratch.options.assign(n, {});
  scratch.optionShown.assign(n, 0);
  album::Album& copy = *scratch.design;

  const double sx = copy.spec.pageWidth > 0 ? spec.pageWidth / copy.spec.pageWidth : 1;
  const double sy = copy.spec.pageHeight > 0 ? spec.pageHeight / copy.spec.pageHeight : 1;
  const bool shapeKept = std::abs(sx - sy) < 0.01 * std::max(sx, sy);
  copy.spec = spec;

  std::unordered_map<int64_t, const photo::Photo*> byID;
  for (const auto& p : copy.photos) byID.emplace(p.ID, &p);
  int64_t relaid = 0;
  for (size_t i = 0; i < n; ++i) {
    album::Spread& sp = copy.spreads[i];
    scaleExtras(sp, sx, sy);
    if (shapeKept) {
      scaleBoxes(sp, sx, sy);
    } else if (sp.kind == "cover" || sp.boxes.empty()) {
      for (auto& b : sp.boxes) {
        auto it = byID.find(b.photoId);
        if (it == byID.end()) {
          b.area = {b.area.x * sx, b.area.y * sy, b.area.width * sx, b.area.height * sy};
          continue;
        }
        b = boxIn(*it->second, b.area.x * sx, b.area.y * sy, b.area.width * sx, b.area.height * sy, b);
      }
    } else {
      std::vector<int64_t> ids;
      for (const auto& b : sp.boxes) ids.push_back(b.photoId);
      scratch.relayout(static_cast<int64_t>(i), ids);
      ++relaid;
    }
    album::Spread& now = copy.spreads[i];
    if (now.spacing && shapeKept) {
      for (album::PageSpacing* page : {&now.spacing->left, &now.spacing->right}) {
        page->margin *= sx;
        page->gap *= sx;
      }
    }
    // Cards, tape, pins and the like are made from their boxes, which have moved.
    holdOn(now);
  }
  return {std::move(copy), relaid};
}

progressCounts countProgress(const album::Album& a) {
  progressCounts out;
  out.spreads = static_cast<int>(
      std::count_if(a.spreads.begin(), a.spreads.end(), [](const album::Spread& sp) { return sp.kind.empty(); }));
  std::unordered_map<int64_t, int64_t> copyOf;
  for (const auto& p : a.photos) {
    if (p.CopyOf > 0) copyOf.emplace(p.ID, p.CopyOf - 1);
  }
  std::set<int64_t> placed;
  for (const auto& sp : a.spreads) {
    for (const auto& b : sp.boxes) {
      auto it = copyOf.find(b.photoId);
      // A copy of a photo counts as the photo it repeats.
      placed.insert(it != copyOf.end() ? it->second : b.photoId);
    }
  }
  out.photos = static_cast<int>(placed.size());
  return out;
}

void Studio::redrawCoverOf(album::Album& a) {
  session kept = sess;
  auto restore = [&] { sess = std::move(kept); };
  try {
    sess.design = std::make_shared<album::Album>(std::move(a));
    redrawCover();
    a = std::move(*sess.design);
  } catch (...) {
    restore();
    throw;
  }
  restore();
}

}  // namespace studio
