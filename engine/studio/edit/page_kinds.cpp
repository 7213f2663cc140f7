/*
 * Changes which kind of page a spread is and keeps the session in step. setKind relabels a spread
 * and lays its photos out again, removeCover deletes the first spread if it is the cover, and
 * addClosingPage appends a spread without photos and then puts words on it. The cover is only ever
 * looked for at position 0 when removing it.
 */
#include "studio/edit/page_kinds.h"

#include <string>
#include <string_view>
#include <vector>

#include "studio/edit/arrangement.h"
#include "studio/edit/layout_choice.h"
#include "studio/edit/spread_list.h"
#include "studio/edit/texts.h"

namespace studio {

namespace {

// The words a new closing page carries, on its left page a little above the middle.
album::TextBox thankYou(const album::Spec& spec) {
  album::TextBox t;
  t.text = "Thank you";
  t.font = "Garamond";
  t.size = 28;
  t.colour = "#1A1A1A";
  t.align = "center";
  // The width leaves out both margins and the gutter. On a page 10 high the box starts at 4.4 and
  // is 1.2 high, so it ends at 5.6.
  t.area = {spec.margin, 0.44 * spec.pageHeight, spec.pageWidth - 2 * spec.margin - spec.gutter,
            0.12 * spec.pageHeight};
  return t;
}

}  // namespace

core::Status setKind(session& sess, int64_t spread, std::string_view kind) {
  if (kind != "" && kind != "opening" && kind != "closing")
    return core::fail("a spread can be normal, the opening page or the closing page");
  album::Spread& s = sess.design->spreads[static_cast<size_t>(spread)];
  if (s.kind == "cover") return core::fail("the cover stays the cover; remove it instead");
  s.kind = std::string(kind);
  // The layout options change with the pages the kind leaves in use; relayout asks for them afresh.
  std::vector<int64_t> ids = photoIDsOn(sess, spread);
  relayout(sess, spread, ids);
  return {};
}

core::Status removeCover(session& sess) {
  if (sess.design->spreads.empty() || sess.design->spreads[0].kind != "cover") {
    return core::fail("this album has no cover");
  }
  return deleteSpread(sess, 0);
}

core::Status addClosingPage(session& sess) {
  auto& spreads = sess.design->spreads;
  if (!spreads.empty() && spreads.back().kind == "closing")
    return core::fail("this album already ends with a closing page");
  album::Spread closing;
  closing.kind = "closing";
  closing.layoutName = "Closing page";
  closing.boxes.MarkArray();
  spreads.push_back(std::move(closing));
  // Runs as soon as the list has grown, before addText addresses the new last spread by its index.
  afterSpreadsChanged(sess);
  auto id = addText(sess, static_cast<int64_t>(spreads.size()) - 1, thankYou(sess.design->spec));
  if (!id) return core::fail(id.error());
  return {};
}

}  // namespace studio
