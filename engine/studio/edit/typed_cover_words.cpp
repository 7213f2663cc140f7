/*
 * Carries words typed on a designed cover over to its next design. The boxes of an older cover
 * first need fillWrote, because typedLines passes over a box with an empty `wrote`. The typed
 * lines must be gathered while the old boxes still exist; coverTitle then takes the title out of
 * them, and keepTyped puts the rest onto the new spread. Words are matched without regard to case,
 * since a design may set the same line in capitals.
 */
#include "studio/edit/typed_cover_words.h"

#include <utility>

#include "core/cleanup.h"
#include "core/text.h"
#include "covers/cover_designs.h"
#include "studio/edit/album_aside.h"
#include "studio/edit/cover_words.h"
#include "studio/edit/spread_designs.h"

namespace studio {

namespace {

bool sameLetters(std::string_view a, std::string_view b) { return covers::smallLetters(a) == covers::smallLetters(b); }

constexpr std::string_view kCoverPrefix = "cover: ";

}  // namespace

std::vector<typedLine> typedLines(const std::vector<album::TextBox>& boxes) {
  std::vector<typedLine> out;
  for (const album::TextBox& t : boxes) {
    if (t.role != "design" || t.wrote.empty()) continue;
    std::string wrote = core::trim_space(t.wrote);
    // Only the comparison is trimmed: spaces at the ends do not make a line typed over, but a line
    // that was keeps its text exactly as it stands.
    if (core::trim_space(t.text) == wrote) continue;
    out.push_back({std::move(wrote), t.text, t.size});
  }
  return out;
}

void markWrote(album::Spread& spread) {
  for (album::TextBox& t : spread.texts) {
    if (t.role == "design" && t.wrote.empty()) t.wrote = t.text;
  }
}

void fillWrote(session& sess, const editContext& ctx, int64_t index, const covers::measurer& m) {
  const size_t at = static_cast<size_t>(index);
  {
    const album::Spread& s = sess.design->spreads[at];
    const bool older = std::any_of(s.texts.begin(), s.texts.end(), [](const album::TextBox& t) {
      return t.role == "design" && t.wrote.empty();
    });
    if (!older || !s.layoutName.starts_with(kCoverPrefix)) return;
  }
  // A copy, as designing afresh below rewrites the spread this name is read from. The reference
  // above ends with its block for the same reason.
  const std::string design = sess.design->spreads[at].layoutName.substr(kCoverPrefix.size());

  std::vector<std::string> lines;
  {
    // The scratch design is never seen: the album, the spread's options and the session's words
    // come back on every way out of this block, a failure of the designer included.
    albumAside aside(sess, index);
    core::Cleanup putBack{[&] { aside.putBack(); }};
    if (designSpreadWith(sess, ctx, index, design, true, m)) {
      for (const album::TextBox& t : sess.design->spreads[at].texts) {
        if (t.role == "design") lines.push_back(core::trim_space(t.text));
      }
    }
  }

  // Each line may be claimed once, so two boxes with the same words need two such lines. Boxes
  // that match nothing wait until all matches are made, lest they take a line belonging to a later
  // box.
  std::vector<bool> used(lines.size(), false);
  std::vector<album::TextBox*> waiting;
  for (album::TextBox& t : sess.design->spreads[at].texts) {
    if (t.role != "design" || !t.wrote.empty()) continue;
    const std::string text = core::trim_space(t.text);
    bool found = false;
    for (size_t i = 0; i < lines.size() && !found; ++i) {
      if (used[i] || !sameLetters(lines[i], text)) continue;
      t.wrote = lines[i];
      used[i] = found = true;
    }
    if (!found) waiting.push_back(&t);
  }
  // What is left is paired in order. With the lines "OAK & IVY" and "12 June", a box reading "Our
  // day" finds no match and receives "12 June", which marks it as typed over.
  for (album::TextBox* t : waiting) {
    auto free = std::find(used.begin(), used.end(), false);
    if (free == used.end()) {
      t->wrote = t->text;
      continue;
    }
    *free = true;
    t->wrote = lines[static_cast<size_t>(free - used.begin())];
  }
}

titleAndLines coverTitle(session& sess, const std::vector<typedLine>& lines, bool fresh) {
  album::Album& a = *sess.design;
  if (fresh) {
    a.coverTitle.clear();
    return {sess.designNames, {}};
  }
  const std::string base = a.coverTitle.empty() ? sess.designNames : a.coverTitle;
  const auto forms = coverWordForms(covers::flatWords(base), sess.designDate);
  const std::string asGiven = forms[0], both = covers::flatWords(forms[1]);
  titleAndLines out;
  double largest = 0;
  for (const typedLine& line : lines) {
    const std::string wrote = covers::flatWords(line.wrote);
    if (!sameLetters(wrote, asGiven) && !sameLetters(wrote, both)) {
      out.rest.push_back(line);
      continue;
    }
    std::string now = core::trim_space(line.now);
    // A title line typed to blank, or one no larger than the best so far, is dropped: it is
    // neither the title nor part of `rest`.
    if (now.empty() || line.size <= largest) continue;
    a.coverTitle = std::move(now);
    largest = line.size;
  }
  out.title = a.coverTitle.empty() ? sess.designNames : a.coverTitle;
  return out;
}

// Changes the text but not `wrote`, so the lines still count as typed over at the next redesign.
// That holds only if markWrote has run on the spread before; afterwards it would record the typed
// words as the design's own.
void keepTyped(album::Spread& spread, const std::vector<typedLine>& lines, std::string_view names,
               std::string_view date, const covers::measurer& m) {
  const auto forms = coverWordForms(names, date);
  for (const typedLine& line : lines) {
    const std::string now = core::trim_space(line.now);
    if (now.empty()) continue;
    if (!date.empty() && (sameLetters(line.wrote, forms[5]) || sameLetters(line.wrote, forms[6]))) {
      // The names are passed unchanged on both sides, so only the date is replaced, in capitals as
      // the new form.
      reword(spread, names, date, names, covers::capitals(now), false, m);
      continue;
    }
    for (album::TextBox& t : spread.texts) {
      if (t.role == "design" && sameLetters(core::trim_space(t.text), line.wrote)) t.text = line.now;
    }
  }
}

}  // namespace studio
