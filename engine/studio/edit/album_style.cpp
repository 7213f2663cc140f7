// The album-wide box style and bleed. Borders and border colours are set per photo now, so the
// album-wide style keeps only the corner and the shadow.
#include <algorithm>

#include "studio/edit/album_settings.h"

namespace studio {

void setStyle(session& sess, album::Style style) {
  style.border = 0;
  style.borderColour.clear();
  style.corner = std::clamp(style.corner, 0.0, 1.0);
  style.shadow = std::clamp(style.shadow, 0.0, 1.0);
  sess.design->style = std::move(style);
}

void setBleed(session& sess, double bleed) { sess.design->spec.bleed = std::clamp(bleed, 0.0, 0.5); }

}  // namespace studio
