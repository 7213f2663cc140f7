// The people group of routes: the people and their faces, the moments view and the shoot kind,
// photos alike, and moving chapters.
#include <algorithm>
#include <cmath>

#include "picture/encode.h"
#include "core/json_fields.h"
#include "studio/answers.h"
#include "studio/plan_build.h"
#include "studio/routes.h"
#include "studio/shoot.h"
#include "studio/studio.h"
#include "thumbs/thumbs.h"
#include "studio/edit/spread_list.h"

namespace studio {

namespace {

constexpr int kFaceSide = 96;
constexpr int kFaceQuality = 85;

// Reads the session, so the caller has to hold the album lock.
void sendMoments(Studio& s, Response& w) { sendJSON(w, moments(s.sess, editContextOf(s)).moments.json()); }

void handlePeople(Studio& s, Response& w, const Request&) {
  // Comes before the lock in the handlers here that need the cache, so that the slow work leaves
  // the album free for other requests.
  warmAICache(s);
  std::lock_guard lock(s.mu);
  core::json::Value list = core::json::Value::array();
  // Goes through text to turn the view into a JSON value that can be put in the list.
  for (const personView& p : people(s.sess, editContextOf(s)).list) list.push_back(*core::json::parse(core::json::to_text(p)));
  sendJSON(w, list);
}

// Copies what it needs out of the session under the lock, then reads and encodes the picture after
// letting go of it. The number counts from 1, in the order of the people list.
void handlePersonFace(Studio& s, Response& w, const Request& r) {
  auto number = pathNumber(w, r, "number");
  if (!number) return;
  std::vector<personView> people;
  std::string folder;
  std::optional<photo::Photo> shown;
  warmAICache(s);
  {
    std::lock_guard lock(s.mu);
    people = studio::people(s.sess, editContextOf(s)).list;
    folder = s.sess.folder;
    if (*number >= 1 && *number <= static_cast<int64_t>(people.size())) {
      // FaceOf is a place in the shoot. If it points outside, shown stays empty and the answer is
      // the 500 below.
      int64_t at = people[static_cast<size_t>(*number - 1)].FaceOf;
      if (at >= 0 && at < static_cast<int64_t>(s.sess.shoot.size())) shown = s.sess.shoot[static_cast<size_t>(at)];
    }
  }
  if (*number < 1 || *number > static_cast<int64_t>(people.size())) {
    sendError(w, 404, "This person isn't in this shoot.");
    return;
  }
  const personView& person = people[static_cast<size_t>(*number - 1)];
  // Starts out as a failure, so every way of not getting a picture ends in the same answer.
  core::Result<std::string> jpeg = core::fail("the photo is gone");
  if (shown) {
    // The face is cut from the cached copy of the photo, made if need be, and not from the
    // original.
    auto copy = thumbCache{s.cacheRoot}.ensure(folder, kSpreadSize, *shown);
    auto face = copy ? cutFace(*copy, person) : core::Result<picture::RGBA>(core::fail(copy.error()));
    if (face) jpeg = picture::encodeJPEG(*face, {.quality = kFaceQuality});
  }
  if (!jpeg) {
    sendError(w, 500, "This face couldn't be opened.");
    return;
  }
  w.status = 200;
  w.headers.set("Content-Type", "image/jpeg");
  // A browser may go on showing this face for 3600 seconds, one hour, without asking again.
  w.headers.set("Cache-Control", "max-age=3600");
  w.body = std::move(*jpeg);
}

void handleMoments(Studio& s, Response& w, const Request&) {
  warmAICache(s);
  std::lock_guard lock(s.mu);
  sendMoments(s, w);
}

#define STUDIO_KIND_BODY_FIELDS(F) F(std::string, kind, kept)
struct kindBody {
  TV_DECLARE_FIELDS(STUDIO_KIND_BODY_FIELDS)
};
TV_WALK_FIELDS(kindBody, STUDIO_KIND_BODY_FIELDS)

void handleMomentKind(Studio& s, Response& w, const Request& r) {
  kindBody body;
  if (!readJSON(w, r, body)) return;
  const std::string& kind = body.kind;
  // An empty kind is let through as well, which leaves the shoot without a chosen one.
  if (!kind.empty() && !findShootKind(kind)) {
    sendError(w, 400, "This shoot type isn't supported.");
    return;
  }
  {
    std::lock_guard lock(s.mu);
    const editContext ctx = editContextOf(s);
    const coverAnswers& cover = ctx.coverParts();
    // Has to be read before the kind is set below, or before and after would be equal and the
    // cover would keep its old words.
    const occasion before = cover.occasionOf(shootKind(s.sess, ctx));
    s.sess.kind = kind;
    if (!s.sess.projectID.empty()) {
      (void)s.library->Update(s.sess.projectID, [&](projects::Project& p) { p.kind = kind; });
    }
    // The record has just changed: the kind is read through it again.
    const occasion after = cover.occasionOf(shootKind(s.sess, editContextOf(s)));
    auto& design = s.sess.design;
    // The change becomes an undo step only if the occasion differs and the album begins with a
    // cover; otherwise just the kind is stored.
    if (after != before && design && !design->spreads.empty() && design->spreads.front().kind == "cover") {
      s.sess.remember(labelFor(s.sess, r));
      for (album::Spread& sp : design->spreads) {
        if (sp.kind == "cover") cover.rewordOccasion(sp, before, after);
      }
    }
  }
  // The moments of the new kind are worked out with the album free for other requests.
  warmAICache(s);
  // The lock was released for the cache work, so the moments are read from the session as it is
  // now.
  std::lock_guard lock(s.mu);
  sendMoments(s, w);
}

void handleShootKinds(Studio&, Response& w, const Request&) {
  core::json::Value list = core::json::Value::array();
  for (const wordLabel& k : kindWords()) list.push_back({{"key", k.Key}, {"label", k.Label}});
  sendJSON(w, list);
}

void handleAlike(Studio& s, Response& w, const Request& r) {
  auto id = pathNumber(w, r, "id");
  if (!id) return;
  std::lock_guard lock(s.mu);
  // The id is used as a place in the shoot, so it has to be inside the list before alikeTo gets
  // it.
  if (*id < 0 || *id >= static_cast<int64_t>(s.sess.shoot.size())) {
    sendError(w, 404, "This photo doesn't exist.");
    return;
  }
  core::json::Value list = core::json::Value::array();
  for (int64_t i : alikeTo(s.sess.shoot, *id)) list.push_back(i);
  sendJSON(w, list);
}

#define STUDIO_MOVE_BODY_FIELDS(F) \
  F(int64_t, first, kept)          \
  F(int64_t, last, kept)           \
  F(int64_t, before, kept)
struct moveBody {
  TV_DECLARE_FIELDS(STUDIO_MOVE_BODY_FIELDS)
};
TV_WALK_FIELDS(moveBody, STUDIO_MOVE_BODY_FIELDS)

void handleMoveChapter(Studio& s, Response& w, const Request& r) {
  moveBody body;
  if (!readJSON(w, r, body)) return;
  // The move reads each spread's chapter.
  warmAICache(s);
  {
    std::lock_guard lock(s.mu);
    if (!s.sess.design) {
      sendError(w, 404, "No album is open.");
      return;
    }
    // Checked before anything is remembered, so a refused move leaves neither a change nor an undo
    // step.
    if (auto ok = canMoveSpreads(s.sess, body.first, body.last, body.before); !ok) {
      sendError(w, 400, ok.error().message());
      return;
    }
    s.sess.remember(labelFor(s.sess, r));
    moveSpreads(s.sess, body.first, body.last, body.before);
    // Taken after the move, so the kinds come out in the order the user has just made.
    const editContext ctx = editContextOf(s);
    std::vector<std::string> kinds = albumChapterKinds(s.sess, ctx);
    // With a single kind of chapter there is no order to learn, and the cache can stay.
    if (kinds.size() <= 1) {
      answer(s, w, {});
      return;
    }
    s.chapterOrder.keepChapterOrder(kinds);
    // The chapters follow the order just taught: the cache is made again, but not under the lock.
    s.sess.aiCache.filled = false;
    // Answered under the lock, while the album is still as the move left it; the cache work after
    // the block adds nothing to the answer.
    answer(s, w, {});
  }
  warmAICache(s);
}

}  // namespace

// The face is given in fractions of the picture. In one of 1000 by 800, a face at 0.4, 0.25 and
// 0.1 by 0.2 in size is 100 by 160 pixels around 450, 280. Half the side is 0.7 times the longer
// edge, about 112, so the cut is about 224 wide and leaves a margin around the face.
core::Result<picture::RGBA> cutFace(const std::string& path, const personView& person) {
  auto decoded = thumbs::Decode(path);
  if (!decoded) return core::fail(decoded.error());
  // The bounds need not begin at zero, which is why x0 and y0 are added to the corners below.
  picture::Rect b = picture::boundsOf(*decoded);
  const double W = b.dx(), H = b.dy();
  const photo::Face& f = person.Face;
  const double cx = (f.X + f.W / 2) * W, cy = (f.Y + f.H / 2) * H;
  const double half = 0.7 * std::max(f.W * W, f.H * H);
  picture::Rect square{b.x0 + static_cast<int>(cx - half), b.y0 + static_cast<int>(cy - half),
                       b.x0 + static_cast<int>(cx + half), b.y0 + static_cast<int>(cy + half)};
  // Near an edge this trims the cut, which is then no longer square.
  square = square.intersect(b);
  // Nothing is left when the face lies wholly outside, and an empty cut could not be shrunk or
  // encoded.
  if (square.empty()) return core::fail("the face lies outside the picture");
  picture::RGBA cut = picture::toRGBA(*decoded).sub(square);
  return thumbs::Shrink(cut, 0, kFaceSide);
}

// The names in braces have to match those the handlers give to pathNumber: number for a person, id
// for a photo.
void addPeopleRoutes(Studio& s, Router& routes) {
  routes.add("GET /api/people", withStudio(s, handlePeople));
  routes.add("GET /api/people/{number}/face", withStudio(s, handlePersonFace));
  routes.add("GET /api/moments", withStudio(s, handleMoments));
  routes.add("POST /api/moments/kind", withStudio(s, handleMomentKind));
  routes.add("GET /api/shoot-kinds", withStudio(s, handleShootKinds));
  routes.add("GET /api/photos/{id}/alike", withStudio(s, handleAlike));
  routes.add("POST /api/chapters/move", withStudio(s, handleMoveChapter));
  routes.add("POST /api/album/story", withStudio(s, handleStoryMode));
}

}  // namespace studio
