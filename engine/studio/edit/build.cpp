// The one road by which an album is built from guidelines, the first build of a new library
// album, and its cover.
#include "studio/edit/build.h"

#include <algorithm>

#include "core/format.h"
#include "designer/designer.h"
#include "studio/edit/album_settings.h"
#include "studio/edit/arrangement.h"
#include "studio/edit/resized_copy.h"
#include "studio/edit/saved_album.h"
#include "studio/edit/spread_designs.h"
#include "studio/edit/spread_list.h"

namespace studio {

namespace {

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

core::Status buildWith(session& sess, const editContext& ctx, const guide::Guidelines& given, std::string_view label) {
  guide::Guidelines g = given;
  std::shared_ptr<const album::Album> open = sess.design;
  std::optional<album::Spread> cover = keptCover(sess);
  // A rebuild keeps even frames unless the guidelines ask otherwise.
  if (open && g.Frames.empty()) g.Frames = open->spec.frames;

  const guide::Plan plan = guide::MakePlan(static_cast<int64_t>(sess.shoot.size()), g);
  auto request = designer::RequestFromPlan(plan, g, sess.shoot, sess.seed);
  if (!request) return core::fail(request.error());
  if (const chaptersFound& found = chapters(sess, ctx); found.list.size() > 1) {
    request->ChapterOf = found.of;
    request->ChaptersApart = [found](int64_t a, int64_t b) { return found.apart(a, b); };
  }
  request->Who = whoIsIn(sess, ctx);
  if (!sess.projectID.empty() && ctx.record && ctx.record->choosing == "balanced") request->Choosing = "balanced";
  request->MomentOf = momentOfEach(sess, ctx);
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
  if (redraw) redrawCover(sess, ctx);
  if (g.Borders == "mix") someEdgeToEdge(sess);
  // Without a record's names, the names typed for the album are the only ones it has.
  if (std::string names = coupleNames(sess, ctx); !names.empty()) sess.designNames = std::move(names);
  sess.designDate = albumDate(sess);
  return {};
}

bool designNewAlbum(session& sess, const editContext& ctx, const firstPlan& plan) {
  if (sess.design) return false;
  guide::Guidelines g = sess.guidelines;
  g.Spreads = {plan.spreads, plan.spreads};
  g.PhotosToUse = {};
  g.PhotosPerSpread = {};
  if (const auto& record = ctx.record) {
    g.Borders = record->borders;
    g.Frames = record->frames;
    if (record->perSpread[0] > 0) g.PhotosPerSpread = {record->perSpread[0], record->perSpread[1]};
    if (record->use > 0) g.PhotosToUse = {record->use, record->use};
  }
  // A first build that cannot be made leaves the shoot open without an album.
  if (!buildWith(sess, ctx, g)) return false;

  album::Album& a = *sess.design;
  if (plan.spacing) setSpacing(sess, a.spec.fill ? 0 : plan.spacing->margin, plan.spacing->gap);
  if (plan.style != album::Style{}) setStyle(sess, plan.style);
  if (plan.bleed) setBleed(sess, *plan.bleed);
  if (plan.rules) setPageRules(sess, *plan.rules);
  addDesignedCover(sess, ctx);
  sess.autoBuilt = g;
  sess.autoBuiltEdits = sess.edits;
  return true;
}

void useAlbumGuidelines(session& sess, const editContext& ctx) {
  if (!sess.design) return;
  guide::Guidelines g = sess.guidelines;
  const auto& spreads = sess.design->spreads;
  const int64_t n = std::count_if(spreads.begin(), spreads.end(), [](const album::Spread& s) { return s.kind != "cover"; });
  if (n > 0) g.Spreads = {n, n};
  g.PhotosToUse = {};
  if (const auto& record = ctx.record) {
    if (album::SpecFromSizeName(record->sizeName, 1)) g.SizeName = record->sizeName;
    g.Borders = record->borders;
    g.Frames = record->frames;
    g.PhotosPerSpread = {};
    if (record->perSpread[0] > 0) g.PhotosPerSpread = {record->perSpread[0], record->perSpread[1]};
    if (record->use > 0) g.PhotosToUse = {record->use, record->use};
  }
  sess.guidelines = g;
}

void addDesignedCover(session& sess, const editContext& ctx) {
  if (!sess.design) return;
  auto& spreads = sess.design->spreads;
  if (!spreads.empty() && spreads[0].kind == "cover") return;
  album::Spread cover;
  cover.kind = "cover";
  cover.layoutName = "Cover";
  cover.boxes.MarkArray();
  spreads.insert(spreads.begin(), std::move(cover));
  afterSpreadsChanged(sess);
  // Without the design the plain cover stays.
  (void)designSpreadWith(sess, ctx, 0, "band", false);
}

void redrawCover(session& sess, const editContext& ctx) {
  if (!sess.design || sess.design->spreads.empty()) return;
  const album::Spread& first = sess.design->spreads[0];
  constexpr std::string_view kCoverPrefix = "cover: ";
  if (first.kind != "cover" || !first.layoutName.starts_with(kCoverPrefix)) return;
  // A cover that cannot be drawn again keeps the look it has.
  (void)designSpreadWith(sess, ctx, 0, first.layoutName.substr(kCoverPrefix.size()), false);
}

void redrawCoverOf(const session& open, const editContext& ctx, album::Album& a) {
  // A session of its own that sees the open shoot: the open album and its history are never
  // touched, whatever the drawing does.
  session scratch = open;
  scratch.design = std::make_shared<album::Album>(std::move(a));
  redrawCover(scratch, ctx);
  a = std::move(*scratch.design);
}

}  // namespace studio
