#pragma once
// Words the photographer typed over a designed cover, kept across redesigns: every design text
// box remembers in `wrote` what the design wrote into it, so a box whose text differs has been
// typed over. A typed title becomes the album's cover title; a typed date follows into every
// form of the date the new design writes; any other typed line replaces the same words wherever
// the new design writes them again. The caller holds the album lock.
#include <string>
#include <string_view>
#include <vector>

#include "album/album.h"
#include "covers/cover_title.h"
#include "studio/edit/context.h"
#include "studio/edit/session.h"

namespace studio {

struct typedLine {
  std::string wrote;  // what the design wrote, trimmed
  std::string now;    // the box's text as it stands
  double size = 0;    // points
  bool operator==(const typedLine&) const = default;
};

// The design boxes whose text, trimmed, differs from what the design wrote into them, in order.
std::vector<typedLine> typedLines(const std::vector<album::TextBox>& boxes);
// Every design box without a `wrote` gets its own text there.
void markWrote(album::Spread& spread);
// An older designed cover whose design boxes lack `wrote`: works out what its design would
// write by designing the cover afresh, puts everything back as it was, and pairs the boxes with
// those lines. Nothing counts as typed over when the design cannot be drawn.
void fillWrote(session& sess, const editContext& ctx, int64_t index, const covers::measurer& m = covers::fontMeasurer());

struct titleAndLines {
  std::string title;
  std::vector<typedLine> rest;  // the typed lines that are not the title
  bool operator==(const titleAndLines&) const = default;
};
// The title a new design writes. Fresh: the cover title is cleared and the names are the title.
// Otherwise a typed-over title line (the largest of them) becomes the album's cover title.
titleAndLines coverTitle(session& sess, const std::vector<typedLine>& lines, bool fresh);
// Puts typed lines onto a newly designed spread: a typed date becomes every form of the date the
// design wrote, any other line replaces the design's same words. Lines typed to blank are dropped.
void keepTyped(album::Spread& spread, const std::vector<typedLine>& lines, std::string_view names,
               std::string_view date, const covers::measurer& m = covers::fontMeasurer());

}  // namespace studio
