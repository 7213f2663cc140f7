// The loose-print finish routes.
#include "studio/edit/print_finishes.h"

#include "core/json_fields.h"
#include "studio/answers.h"
#include "studio/routes.h"
#include "studio/studio.h"

namespace studio {

namespace {

#define STUDIO_PRINTS_BODY_FIELDS(F) \
  F(std::string, finish, kept)
struct printsBody {
  TV_DECLARE_FIELDS(STUDIO_PRINTS_BODY_FIELDS)
};
TV_WALK_FIELDS(printsBody, STUDIO_PRINTS_BODY_FIELDS)
void handleSetPrints(Studio& s, Response& w, const Request& r, int64_t index) {
  printsBody body;
  // The body is read before the session is touched, so one that can't be read ends here with no
  // change remembered. The label is remembered before setPrints runs.
  if (!readJSON(w, r, body)) return;
  s.sess.remember(r.changeLabel);
  answer(s, w, setPrints(s.sess, index, body.finish));
}

void handlePrintViews(Studio& s, Response& w, const Request&, int64_t index) {
  auto views = printViews(s.sess, index);
  core::json::Writer out;
  out.begin_object();
  out.key("finish");
  // Neither index nor design is checked here: a design must be open and index must name one of its
  // spreads.
  out.value(s.sess.design->spreads[index].design);
  out.key("views");
  out.begin_object();
  for (const auto& [name, view] : views) {
    out.key(name);
    core::json::write_value(out, view);
  }
  out.end_object();
  out.end_object();
  sendJSON(w, core::json::Text{out.text()});
}

}  // namespace

void addPrintFinishRoutes(Studio& s, Router& routes) {
  routes.add("GET /api/spreads/{index}/prints", withSpread(s, handlePrintViews));
  // Only the POST carries a label, since the GET changes nothing. Index 2 gives "Prints finish on
  // spread 1" when a cover and an opening page come first.
  routes.add("POST /api/spreads/{index}/prints", withSpread(s, handleSetPrints), spreadLabel("Prints finish on %s"));
}

}  // namespace studio
