// Planning and building the album: the plan and build routes and the one road by which an album
// is built from guidelines.
#include "studio/plan_build.h"

#include <algorithm>

#include "core/format.h"
#include "designer/designer.h"
#include "guide/guide.h"
#include "studio/answers.h"
#include "studio/resized_copy.h"
#include "studio/routes.h"
#include "studio/saved_album.h"
#include "studio/saving.h"
#include "studio/shoot.h"
#include "studio/studio.h"

namespace studio {

namespace {

struct planBody {
  guide::Guidelines guidelines;
};

core::Status readInto(const core::json::Value& v, planBody& b) {
  auto g = guide::GuidelinesFromJSON(v);
  if (!g) return core::fail(g.error());
  b.guidelines = std::move(*g);
  return {};
}

struct buildBody {
  guide::Guidelines guidelines;
  bool freshLook = false;
};

core::Status readInto(const core::json::Value& v, buildBody& b) {
  if (const auto* g = core::json::find(v, "guidelines")) {
    auto read = guide::GuidelinesFromJSON(*g);
    if (!read) return core::fail(read.error());
    b.guidelines = std::move(*read);
  }
  return core::json::get(v, "freshLook", b.freshLook);
}

void handlePlan(Studio& s, Response& w, const Request& r) {
  planBody body;
  if (!readJSON(w, r, body)) return;
  std::lock_guard lock(s.mu);
  s.sess.guidelines = body.guidelines;
  sendJSON(w, guide::ToJSON(guide::MakePlan(static_cast<int64_t>(s.sess.shoot.size()), body.guidelines)));
}

void handleBuild(Studio& s, Response& w, const Request& r) {
  if (!s.hasAccount.load()) {
    sendError(w, 401, "Log in to design an album.");
    return;
  }
  buildBody body;
  if (!readJSON(w, r, body)) return;
  // The build reads who is in each photo, their moments and chapters.
  s.warmAICache();
  std::lock_guard lock(s.mu);
  if (body.freshLook) ++s.sess.seed;
  if (auto built = s.buildWith(body.guidelines, labelFor(s.sess, r)); !built) {
    sendError(w, 422, built.error().message());
    return;
  }
  sendJSON(w, s.sess.albumView());
}

void handleAlbum(Studio& s, Response& w, const Request&) {
  std::lock_guard lock(s.mu);
  if (!s.sess.design) {
    sendError(w, 404, "No album has been created yet.");
    return;
  }
  sendJSON(w, s.sess.albumView());
}

void handleSave(Studio& s, Response& w, const Request&) {
  std::lock_guard lock(s.mu);
  if (!s.sess.design) {
    sendError(w, 404, "There is no album to save yet.");
    return;
  }
  auto path = saveAlbum(s.sess.folder, *s.sess.design);
  if (!path) {
    sendError(w, 500, "The album could not be saved: " + path.error().message());
    return;
  }
  core::json::Value v = core::json::Value::object();
  v["path"] = *path;
  sendJSON(w, v);
}

// The open album's cover, its photos matched to the shoot open now; none without a cover.
std::optional<album::Spread> keptCover(const session& sess) {
  const album::Album* open = sess.design.get();
  if (!open || open->spreads.empty() || open->spreads[0].kind != "cover") return std::nullopt;
  album::Album one;
  one.spec = open->spec;
  one.photos = open->photos;
  one.spreads.push_back(open->spreads[0]);
  album::Album matched = matchToShoot(sess.shoot, one);
  if (matched.spreads.empty()) return std::nullopt;
  return matched.spreads[0];
}

}  // namespace

core::Status Studio::buildWith(const guide::Guidelines& given, std::string_view label) {
  guide::Guidelines g = given;
  std::shared_ptr<const album::Album> open = sess.design;
  std::optional<album::Spread> cover = keptCover(sess);
  // A rebuild keeps even frames unless the guidelines ask otherwise.
  if (open && g.Frames.empty()) g.Frames = open->spec.frames;

  const guide::Plan plan = guide::MakePlan(static_cast<int64_t>(sess.shoot.size()), g);
  auto request = designer::RequestFromPlan(plan, g, sess.shoot, sess.seed);
  if (!request) return core::fail(request.error());
  if (const chaptersFound& found = chapters(); found.list.size() > 1) {
    request->ChapterOf = found.of;
    request->ChaptersApart = [found](int64_t a, int64_t b) { return found.apart(a, b); };
  }
  request->Who = whoIsIn();
  if (!sess.projectID.empty()) {
    if (auto record = library->Get(sess.projectID); record && record->choosing == "balanced") {
      request->Choosing = "balanced";
    }
  }
  request->MomentOf = momentOfEach();
  if (open) {
    request->Spec.bleed = open->spec.bleed;
    if (!open->spec.fill && !request->Spec.fill) {
      request->Spec.margin = open->spec.margin;
      request->Spec.gap = open->spec.gap;
    }
  }

  // Each fresh look raised the seed by one from the first.
  request->FreshLooks = std::max<int64_t>(0, sess.seed - kFirstSeed);
  auto built = designer::Build(*request);
  if (!built) return core::fail(built.error());
  album::Album& a = *built;
  sess.guidelines = g;
  if (open) {
    a.style = open->style;
    a.coverDate = open->coverDate;
    a.rules = open->rules;
    a.cover = open->cover;
    a.allowRepeats = open->allowRepeats;
  }
  bool redraw = false;
  if (cover) {
    const album::Spec& was = open->spec;
    if (a.spec.pageWidth != was.pageWidth || a.spec.pageHeight != was.pageHeight) {
      scaleCover(*cover, a.spec.pageWidth / was.pageWidth, a.spec.pageHeight / was.pageHeight);
      redraw = true;
    }
    a.spreads.insert(a.spreads.begin(), std::move(*cover));
    for (size_t i = 0; i < a.spreads.size(); ++i) a.spreads[i].index = static_cast<int64_t>(i);
    a.spec.spreads = static_cast<int64_t>(a.spreads.size());
  }
  open.reset();

  sess.startAlbum(a, label);
  if (redraw) redrawCover();
  if (g.Borders == "mix") sess.someEdgeToEdge();
  sess.designNames = coupleNames(*this);
  sess.designDate = albumDate(sess);
  warmSpreadThumbs(*this, album::UsedPhotoIDs(*sess.design), sess.design->photos, sess.folder);
  return {};
}

void Studio::redrawCover() {
  if (!sess.design || sess.design->spreads.empty()) return;
  const album::Spread& first = sess.design->spreads[0];
  constexpr std::string_view kCoverPrefix = "cover: ";
  if (first.kind != "cover" || !first.layoutName.starts_with(kCoverPrefix)) return;
  // A cover that cannot be drawn again keeps the look it has.
  (void)designSpreadWith(*this, 0, first.layoutName.substr(kCoverPrefix.size()));
}

core::Status designSpreadWith(Studio&, int64_t, const std::string& design) {
  return core::fail(core::errorf("there is no design called {}", core::quote(design)));
}

void addPlanRoutes(Studio& s, Router& routes) {
  routes.add("POST /api/plan", withStudio(s, handlePlan), "Changed the plan");
  routes.add("POST /api/build", withStudio(s, handleBuild), "Designed the album again");
  routes.add("GET /api/album", withStudio(s, handleAlbum));
  routes.add("POST /api/save", withStudio(s, handleSave));
}

}  // namespace studio
