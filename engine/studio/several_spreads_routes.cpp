// The several-spread routes: one undo step for each request.
#include "studio/edit/several_spreads.h"

#include "studio/answers.h"
#include "studio/routes.h"
#include "studio/studio.h"

namespace studio {

namespace {

// The list is written once and expanded twice, for the members of severalBody and for the walk
// over them, so a field added here reaches both.
#define STUDIO_SEVERAL_BODY_FIELDS(F)     \
  F(std::vector<int64_t>, spreads, omit)  \
  F(std::vector<std::string>, keys, omit) \
  F(int64_t, after, omit)                 \
  F(int64_t, before, omit)                \
  F(int64_t, from, omit)
struct severalBody {
  TV_DECLARE_FIELDS(STUDIO_SEVERAL_BODY_FIELDS)
};
TV_WALK_FIELDS(severalBody, STUDIO_SEVERAL_BODY_FIELDS)

using severalOp = core::Status (*)(session&, const severalBody&);

// Every several-spread route: the selection read, then the operation as one undo step.
StudioHandler severalHandler(severalOp op) {
  return [op](Studio& s, Response& w, const Request& r) {
    severalBody body;
    if (!readJSON(w, r, body)) return;
    // Positions and keys are resolved into one list here, so the operations below read only
    // b.spreads and never b.keys.
    body.spreads = spreadsNamed(s.sess, body.spreads, body.keys);
    // Tested after the resolving, so a body that names only unknown spreads gets the same refusal
    // as an empty one, and before oneStep, so no undo step is begun.
    if (body.spreads.empty()) {
      sendError(w, 400, "Select spreads first.");
      return;
    }
    answer(s, w, oneStep(s.sess, r.changeLabel, [&] { return op(s.sess, body); }));
  };
}

}  // namespace

void addSeveralSpreadRoutes(Studio& s, Router& routes) {
  struct route {
    std::string_view op;
    severalOp run;
  };
  // The lambdas capture nothing, so they convert to plain function pointers and the table can be
  // constexpr. Each one hands its operation just the fields it needs.
  static constexpr route table[] = {
      {"delete", [](session& sess, const severalBody& b) { return deleteSpreads(sess, b.spreads); }},
      {"duplicate", [](session& sess, const severalBody& b) { return copySpreads(sess, b.spreads, b.after); }},
      {"move", [](session& sess, const severalBody& b) { return moveBlock(sess, b.spreads, b.before); }},
      {"shuffle", [](session& sess, const severalBody& b) { return shuffleSpreads(sess, b.spreads); }},
      {"background", [](session& sess, const severalBody& b) { return backgroundFrom(sess, b.from, b.spreads); }},
  };
  for (const route& r : table) {
    // The handler copies the function pointer, so it does not depend on the loop's r. The row
    // "move" becomes "POST /api/spreads/several/move".
    routes.add("POST /api/spreads/several/" + std::string(r.op), withAlbum(s, severalHandler(r.run)),
               severalLabel(std::string(r.op)));
  }
}

}  // namespace studio
