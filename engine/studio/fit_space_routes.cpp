// The route that fits a selection into its space.
#include "studio/edit/fit_space.h"

#include "studio/answers.h"
#include "studio/routes.h"
#include "studio/studio.h"

namespace studio {

namespace {

struct fitBody {
  std::vector<int64_t> photoIds;
  std::optional<double> gap;
  bool continuing = false;
  bool even = false;
};

core::Status readInto(const core::json::Value& v, fitBody& b) {
  if (const core::json::Value* ids = core::json::find(v, "photoIds"); ids && !ids->is_null()) {
    if (!ids->is_array()) return core::fail(core::json::in_field("photoIds", core::json::wrong_kind("a list", *ids)));
    for (const auto& e : *ids) {
      int64_t id = 0;
      if (auto st = core::json::read(e, id); !st) return core::fail(core::json::in_field("photoIds", st.error()));
      b.photoIds.push_back(id);
    }
  }
  if (auto st = core::json::get(v, "gap", b.gap); !st) return st;
  if (auto st = core::json::get(v, "continuing", b.continuing); !st) return st;
  return core::json::get(v, "even", b.even);
}

void handleFillSpace(Studio& s, Response& w, const Request& r, int64_t index) {
  fitBody body;
  if (!readJSON(w, r, body)) return;
  rememberOrCount(s.sess, body.continuing, r.changeLabel);
  answer(s, w,
         body.even ? s.sess.spaceSelected(index, body.photoIds, std::nullopt, true)
                   : s.sess.fillSpace(index, body.photoIds, body.gap));
}

}  // namespace

void addFitRoutes(Studio& s, Router& routes) {
  routes.add("POST /api/spreads/{index}/fit", withSpread(s, handleFillSpace), spreadLabel("Fitted photos on %s"));
}

}  // namespace studio
