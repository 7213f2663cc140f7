#pragma once
// A spread's paper: its page colours, one pattern, grain or backdrop photo, and the band under a
// page; and the paper the album may share among its spreads. The backdrop's rules and the paper
// colours that suit photos are the cover package's (covers/paper.h). Every operation works on the
// open album and needs the album lock held.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "album/album.h"
#include "photo/record.h"
#include "studio/edit/session.h"

namespace studio {


// Paints one page ("left", "right") or the whole spread (any other page) in place.
void paintPage(album::Spread& s, std::string_view colour, std::string_view page);

// With `all`, the route's spread and every other spread but the cover.
core::Status setBackground(session& sess, int64_t spread, std::string_view colour, bool all, std::string_view page);
core::Status setPattern(session& sess, int64_t spread, std::optional<album::Pattern> pattern, bool all);
core::Status setTexture(session& sess, int64_t spread, std::optional<album::Texture> texture, bool all);
// The cover designs lay their photo behind a cover page with this too.
core::Status setBackdrop(session& sess, int64_t spread, std::optional<album::Backdrop> backdrop);
// A tall colour panel under the left or the right page; an empty page takes the band away.
core::Status setBand(session& sess, int64_t spread, std::string_view page, std::string_view colour);

// Puts the paper look on the spread: the paper, grain, pattern, backdrop and loose panels go,
// held and layout tiles stay, and the spread's made look records what the look made. False,
// changing nothing, for an id that is no paper look and for a ghost without a photo.
bool useBackgroundLook(session& sess, int64_t index, std::string_view look);

// ---- shared paper ----
void sharePaper(session& sess, int64_t spread, bool on);
void takeSharedPaper(session& sess, int64_t spread, const album::Paper& shared);
// The paper a spread gets back when sharing ends: its own from before, but a backdrop laid while
// shared stays.
album::Paper paperBack(const album::Spread& s);
// Spreads that arrived while the album shares a paper take it.
void shareWithNewSpreads(session& sess);
// The shared paper follows the spread's paper after an "every spread" change.
void keepSharedPaper(session& sess, int64_t spread);

}  // namespace studio
