/*
 * Adds and replaces a spread's texts, storing a box only once it has passed the album's text
 * check. New ids go one above the largest in the whole album, so a text's id differs from those on
 * other spreads too. updateTexts applies updateText box by box and undoes the batch if one is
 * refused.
 */
#include "studio/edit/texts.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>
#include <vector>

#include "album/rules.h"
#include "studio/edit/keep_tweaks.h"
#include "studio/edit/spread_paper.h"

namespace studio {

namespace {

std::vector<album::TextBox>& textsOn(session& sess, int64_t spread) {
  return sess.design->spreads[static_cast<size_t>(spread)].texts;
}

}  // namespace

core::Result<int64_t> addText(session& sess, int64_t spread, album::TextBox box) {
  if (auto s = album::checkText(box, sess.design->spec); !s) return core::fail(s.error());
  const int64_t id = largestTextID(*sess.design) + 1;
  box.id = id;
  textsOn(sess, spread).push_back(std::move(box));
  return id;
}

core::Status updateText(session& sess, int64_t spread, album::TextBox box) {
  auto& texts = textsOn(sess, spread);
  auto stored = std::ranges::find(texts, box.id, &album::TextBox::id);
  if (stored == texts.end()) return core::fail("that text isn't on this spread");
  if (auto s = album::checkText(box, sess.design->spec); !s) return s;
  // The look before the first change by hand stays, whatever the request says.
  box.was = stored->was ? stored->was : std::optional(stored->Look());
  // Also taken from the stored text, so a request can't alter it.
  box.wrote = stored->wrote;
  *stored = std::move(box);
  return {};
}

core::Status updateTexts(session& sess, int64_t spread, const std::vector<album::TextBox>& boxes) {
  // Copied before the first update, because earlier boxes are already stored when a later one is
  // refused.
  std::vector<album::TextBox> before = textsOn(sess, spread);
  for (const auto& box : boxes) {
    if (auto s = updateText(sess, spread, box); !s) {
      textsOn(sess, spread) = std::move(before);
      return s;
    }
  }
  return {};
}

}  // namespace studio
