// The album-wide box style and bleed. Borders and border colours are set per photo now, so the
// album-wide style keeps only the corner and the shadow.
#include <algorithm>

#include "album/json.h"
#include "studio/answers.h"
#include "studio/routes.h"
#include "studio/edit/session.h"
#include "studio/edit/spread_tools.h"
#include "studio/studio.h"

namespace studio {

namespace {

struct styleBody {
  album::Style style;
};

core::Status readInto(const core::json::Value& v, styleBody& b) { return core::json::read_record(v, b.style); }

struct bleedBody {
  double bleed = 0;
};

core::Status readInto(const core::json::Value& v, bleedBody& b) { return core::json::get(v, "bleed", b.bleed); }

}  // namespace

void handleStyle(Studio& s, Response& w, const Request& r) {
  styleBody b;
  if (!readJSON(w, r, b)) return;
  s.sess.remember(r.changeLabel);
  album::Style style = b.style;
  style.border = 0;
  style.borderColour.clear();
  style.corner = std::clamp(style.corner, 0.0, 1.0);
  style.shadow = std::clamp(style.shadow, 0.0, 1.0);
  s.sess.design->style = std::move(style);
  answer(s, w, {});
}

void handleBleed(Studio& s, Response& w, const Request& r) {
  bleedBody b;
  if (!readJSON(w, r, b)) return;
  s.sess.remember(r.changeLabel);
  s.sess.design->spec.bleed = std::clamp(b.bleed, 0.0, 0.5);
  answer(s, w, {});
}

}  // namespace studio
