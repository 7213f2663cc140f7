#pragma once
// Building the whole album from the photographer's guidelines, the first build of a new library
// album, and drawing its cover. The caller holds the album lock.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "album/album.h"
#include "core/error.h"
#include "guide/guide.h"
#include "studio/edit/context.h"
#include "studio/edit/session.h"

namespace studio {

// A new library album's choices that the plan cannot carry, parked until its photos are read.
// Memory only.
struct firstPlan {
  int64_t spreads = 0;
  std::optional<album::PageSpacing> spacing;  // margin and gap; none: the standard spacing
  album::Style style;                          // the form gives corner and shadow
  std::optional<double> bleed;
  std::optional<album::PageRules> rules;
};

// Builds the album from the guidelines, keeping what the photographer set up on the open one
// (its cover, box style, lab rules, cover guide, cover date, spacing). On an error nothing has
// changed.
core::Status buildWith(session& sess, const editContext& ctx, const guide::Guidelines& guidelines,
                       std::string_view label = {});
// Builds the album once with its parked choices when no album is open yet; whether it built one.
bool designNewAlbum(session& sess, const editContext& ctx, const firstPlan& plan);
// The guidelines become those of the open album and its library record.
void useAlbumGuidelines(session& sess, const editContext& ctx);
// Puts a designed cover in front of an album that has none.
void addDesignedCover(session& sess, const editContext& ctx);
// Draws the open album's cover again with its own design.
void redrawCover(session& sess, const editContext& ctx);
// redrawCover for an album that is not the open one, changed in place; the open session, its
// album and its history are only read.
void redrawCoverOf(const session& open, const editContext& ctx, album::Album& a);

// ---- cover words ----
// The album's client name, else its name, trimmed; empty without a record.
std::string coupleNames(const session& sess, const editContext& ctx);
// The capture day with most photos, "14 JUNE 2025"; empty when no photo has a time.
std::string shootDate(const std::vector<photo::Photo>& photos);
// The open album's cover date, else the shoot date of its photos or of the shoot's.
std::string albumDate(const session& sess);

}  // namespace studio
