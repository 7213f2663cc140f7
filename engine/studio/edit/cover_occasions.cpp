// Swapping one occasion's words on a cover for another's, and mending the words of a saved album
// that is continued under a shoot kind it was not designed for.
#include <algorithm>
#include <utility>

#include "core/text.h"
#include "covers/cover_designs.h"
#include "studio/edit/cover_words.h"

namespace studio {

namespace {

// The line that goes on with a date after it.
constexpr std::string_view kDot = " \u00b7 ";

}  // namespace

occasion occasionNow(const session& sess, const editContext& ctx) { return covers::occasionFor(shootKind(sess, ctx)); }

void rewordOccasion(album::Spread& spread, const occasion& from, const occasion& to) {
  std::vector<std::pair<std::string, std::string>> pairs;
  const std::pair<const std::string*, const std::string*> texts[] = {
      {&from.line, &to.line},
      {&from.title, &to.title},
      {&from.story, &to.story},
      {&from.overFirst, &to.overFirst},
      {&from.overSecond, &to.overSecond},
  };
  for (const auto& [was, now] : texts) {
    if (*was == *now) continue;
    pairs.emplace_back(*was, *now);
    pairs.emplace_back(covers::capitals(*was), covers::capitals(*now));
  }
  if (pairs.empty()) return;
  for (album::TextBox& t : spread.texts) {
    if (t.role != "design") continue;
    const std::string text = core::trim_space(t.text);
    for (const auto& [was, now] : pairs) {
      if (was.empty()) continue;
      if (text == was) {
        t.text = now;
        break;
      }
      if (text.starts_with(was) && std::string_view(text).substr(was.size()).starts_with(kDot)) {
        t.text = now + text.substr(was.size());
        break;
      }
    }
  }
}

void mendCoverWords(album::Album& a, const occasion& now, std::string_view names) {
  const covers::twoNames two = covers::splitNames(names);
  std::string initial;
  if (!two.first.empty() && two.second.empty()) {
    // The first character, whole, however many bytes it takes.
    const std::string first = core::trim_space(two.first);
    size_t n = 1;
    while (n < first.size() && (static_cast<unsigned char>(first[n]) & 0xC0) == 0x80) ++n;
    initial = covers::capitals(first.substr(0, n));
  }
  for (album::Spread& s : a.spreads) {
    if (s.kind != "cover") continue;
    for (const std::string& kind : covers::occasionKinds()) {
      const occasion other = covers::occasionFor(kind);
      if (other != now) rewordOccasion(s, other, now);
    }
    if (initial.empty()) continue;
    std::erase_if(s.texts, [&](const album::TextBox& t) {
      return t.role == "design" && core::trim_space(t.text) == initial;
    });
  }
}

}  // namespace studio
