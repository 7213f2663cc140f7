// Words on a spread: what a text box may hold, and adding and changing texts.
#include "studio/texts.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "studio/keep_inside.h"
#include "studio/keep_tweaks.h"
#include "studio/session.h"
#include "studio/spread_paper.h"

namespace studio {

namespace {

std::vector<album::TextBox>& textsOn(session& sess, int64_t spread) {
  return sess.design->spreads[static_cast<size_t>(spread)].texts;
}

// 10000 as "10,000".
std::string withThousands(size_t n) {
  std::string digits = std::to_string(n), out;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

}  // namespace

core::Status checkText(album::TextBox& t) {
  // Nothing is normalised before every colour is known to be good, so a refusal leaves the box
  // exactly as it came.
  for (const std::string* c : std::array{&t.colour, &t.fill, &t.outlineColour}) {
    if (!c->empty() && !validColour(*c)) return core::fail("colours look like #1A1A1A");
  }
  // Characters, not bytes: every byte but those that go on a character begun before it.
  const auto characters = std::ranges::count_if(t.text, [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; });
  if (static_cast<size_t>(characters) > kMostTextCharacters) {
    return core::fail(fmt::format("this text is longer than any page can show: a text box holds at most {} characters",
                                  withThousands(kMostTextCharacters)));
  }
  if (t.fillShape != "rounded" && t.fillShape != "pill") t.fillShape.clear();
  if (t.fillFit != "words") t.fillFit.clear();
  t.fillClear = std::clamp(t.fillClear, 0.0, 0.9);
  t.shadow = std::clamp(t.shadow, 0.0, 1.0);
  t.outline = std::clamp(t.outline, 0.0, 0.15);
  t.spacing = std::clamp(t.spacing, -0.1, 1.0);
  t.rotate = std::clamp(t.rotate, -180.0, 180.0);
  if (t.colour.empty()) t.colour = "#1A1A1A";
  if (t.font.empty()) t.font = "Georgia";
  if (t.align != "left" && t.align != "right") t.align = "center";
  t.size = std::clamp(t.size, 4.0, 400.0);
  // Only spaces and line ends: a tab at the end may be there on purpose.
  t.text.erase(t.text.find_last_not_of(" \n") + 1);
  return {};
}

core::Status checkText(album::TextBox& t, const album::Spec& spec) {
  if (auto s = checkText(t); !s) return s;
  t.area = keepInsideSpread(spec, t.area.x, t.area.y, t.area.width, t.area.height);
  return {};
}

core::Result<int64_t> session::addText(int64_t spread, album::TextBox box) {
  if (auto s = checkText(box, design->spec); !s) return core::fail(s.error());
  const int64_t id = largestTextID(*design) + 1;
  box.id = id;
  textsOn(*this, spread).push_back(std::move(box));
  return id;
}

core::Status session::updateText(int64_t spread, album::TextBox box) {
  auto& texts = textsOn(*this, spread);
  auto stored = std::ranges::find(texts, box.id, &album::TextBox::id);
  if (stored == texts.end()) return core::fail("that text isn't on this spread");
  if (auto s = checkText(box, design->spec); !s) return s;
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
