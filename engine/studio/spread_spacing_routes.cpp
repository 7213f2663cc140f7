// The route of a spread's own spacing.
#include "studio/answers.h"
#include "studio/edit/fit_space.h"
#include "studio/edit/layout_choice.h"
#include "studio/edit/shuffle.h"
#include "studio/routes.h"
#include "studio/studio.h"

namespace studio {

namespace {

struct spacingBody {
  album::PageSpacing left;
  album::PageSpacing right;
  bool reset = false;
  bool continuing = false;
};

core::Status readPage(const core::json::Value& v, std::string_view key, album::PageSpacing& out) {
  const core::json::Value* m = core::json::find(v, key);
  if (m == nullptr || m->is_null()) return {};
  if (auto st = core::json::read_value(*m, out); !st) return core::fail(core::json::in_field(key, st.error()));
  return {};
}

core::Status readInto(const core::json::Value& v, spacingBody& b) {
  if (auto st = readPage(v, "left", b.left); !st) return st;
  if (auto st = readPage(v, "right", b.right); !st) return st;
  if (auto st = core::json::get(v, "reset", b.reset); !st) return st;
  return core::json::get(v, "continuing", b.continuing);
}

void handleSpreadSpacing(Studio& s, Response& w, const Request& r, int64_t index) {
  spacingBody body;
  if (!readJSON(w, r, body)) return;
  rememberOrCount(s.sess, body.continuing, r.changeLabel);
  if (body.reset) {
    s.sess.setSpreadSpacing(index, std::nullopt);
  } else {
    s.sess.setSpreadSpacing(index, album::Spacing{.left = body.left, .right = body.right});
  }
  answer(s, w, {});
}

}  // namespace

void addSpacingRoutes(Studio& s, Router& routes) {
  routes.add("POST /api/spreads/{index}/spacing", withSpread(s, handleSpreadSpacing), spreadLabel("Space on %s"));
}

}  // namespace studio
