#pragma once
// A spread's paper: its page colours, one pattern, grain or backdrop photo, and the band under a
// page; the paper the album may share among its spreads; and paper colours that suit photos.
// Every operation works on the open album and needs the album lock held.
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
// setBackdrop's rules on a spread of pages that size: the photo must be one of the list, the page
// is "left", "right" or else "spread", blur and fade are held in range, the focus follows the
// backdrop's shape, and the spread's texture and pattern go.
core::Status layBackdrop(album::Spread& s, const std::vector<photo::Photo>& photos, double pageWidth,
                         double pageHeight, album::Backdrop backdrop);
// A tall colour panel under the left or the right page; an empty page takes the band away.
core::Status setBand(session& sess, int64_t spread, std::string_view page, std::string_view colour);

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

// ---- colour suggestions ----
struct paperColours {
  std::vector<std::string> Soft, Deep, Mid;
};
core::json::Value toJSON(const paperColours& c);
// Papers that suit the photos' palettes: one or two hues, each as a soft, a deep and a mid paper.
paperColours spreadColours(const std::vector<photo::Photo>& photos, const std::vector<int64_t>& ids);

}  // namespace studio
