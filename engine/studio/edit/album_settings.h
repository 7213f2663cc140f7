#pragma once
// Settings of the whole open album: the frame style, the spacing, the box style, the bleed and the
// lab's page rules. The caller holds the album lock and has stored the undo step.
#include <string>
#include <vector>

#include "album/album.h"
#include "studio/edit/session.h"

namespace studio {

// The corner and shadow of the style, each held to 0..1; borders are set per photo.
void setStyle(session& sess, album::Style style);
// The bleed, held to 0..0.5 inch.
void setBleed(session& sess, double bleed);
// The lab's page rules, a value below 0 turning its rule off.
void setPageRules(session& sess, const album::PageRules& rules);

// Refits every spread that is not edge to edge and hides part of a plain photo; whether anything
// changed. Nothing happens with even frames.
bool showWholePhotos(album::Album& a);
// Some plain, unzoomed box crops its photo by at least 0.5 % (or the spec's tidy + 0.2 %).
bool hidesPartOfAPhoto(const std::vector<album::PhotoBox>& boxes, const album::Album& a, const album::Spec& spec);
// The rules with every value below 0 made 0 (the rule is off).
album::PageRules noNegativeRules(album::PageRules r);
// The lab's page-rule warning for the album; empty when it keeps the rules.
std::string rulesProblem(const album::Album& a);

// Even frames ("even") or whole photos (any other value).
void setFrames(session& sess, std::string_view frames);

// Margin (0 to 2 inches) and gap (0 to 1) of the whole album; spreads keep their own spacing.
void setSpacing(session& sess, double margin, double gap);

}  // namespace studio
