// Words on a spread: adding and changing texts, each checked by the album's text rules.
#include <algorithm>
#include <array>
#include <string>
#include <utility>
#include <vector>

#include "album/rules.h"
#include "studio/edit/keep_tweaks.h"
#include "studio/edit/session.h"
#include "studio/edit/spread_paper.h"

namespace studio {

namespace {

std::vector<album::TextBox>& textsOn(session& sess, int64_t spread) {
  return sess.design->spreads[static_cast<size_t>(spread)].texts;
}

}  // namespace

core::Result<int64_t> session::addText(int64_t spread, album::TextBox box) {
  if (auto s = album::checkText(box, design->spec); !s) return core::fail(s.error());
  const int64_t id = largestTextID(*design) + 1;
  box.id = id;
  textsOn(*this, spread).push_back(std::move(box));
  return id;
}

core::Status session::updateText(int64_t spread, album::TextBox box) {
  auto& texts = textsOn(*this, spread);
  auto stored = std::ranges::find(texts, box.id, &album::TextBox::id);
  if (stored == texts.end()) return core::fail("that text isn't on this spread");
  if (auto s = album::checkText(box, design->spec); !s) return s;
  // The look before the first change by hand stays, whatever the request says.
  box.was = stored->was ? stored->was : std::optional(stored->Look());
  box.wrote = stored->wrote;
  *stored = std::move(box);
  return {};
}

core::Status session::updateTexts(int64_t spread, const std::vector<album::TextBox>& boxes) {
  std::vector<album::TextBox> before = textsOn(*this, spread);
  for (const auto& box : boxes) {
    if (auto s = updateText(spread, box); !s) {
      textsOn(*this, spread) = std::move(before);
      return s;
    }
  }
  return {};
}

}  // namespace studio
