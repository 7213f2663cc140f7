#pragma once
// Loose-print finishes: the photos of a full spread laid as prints held by tape, washi, clips,
// pins or photo corners, or shown as polaroids or stamps. The finish name is the spread's
// `design`. Every operation works on the open album and needs the album lock held.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "album/album.h"
#include "photo/record.h"
#include "spread/option.h"
#include "studio/edit/session.h"

namespace studio {

// The seven finishes, in the order of their previews.
const std::vector<std::string>& finishNames();

// The decorated looks that lay the prints: the program's own (`decoratedLayout`) unless a test
// puts in one that lays prints with holders.
struct decoratedLooks {
  using respaceFn = std::function<std::vector<album::PhotoBox>(const album::Spec&)>;
  virtual ~decoratedLooks() = default;
  // The look laid on the boxes of the photo ids; none when it cannot be.
  virtual std::optional<spread::Option> decoratedLayout(const album::Spec& spec,
                                                        const std::vector<photo::Photo>& photos,
                                                        const std::vector<int64_t>& ids, std::string_view look,
                                                        int64_t seed, const respaceFn& respace) const;
};

// Puts a finish on the spread, or with an empty name returns it to plain, refitted prints.
core::Status setPrints(session& sess, int64_t spread, std::string_view finish);
// The spread with the finish laid on the boxes, and whether it could be laid; `s` as it was
// when it cannot.
std::pair<album::Spread, bool> dressed(session& sess, int64_t spread, const std::vector<album::PhotoBox>& boxes,
                                       const std::string& finish, album::Spread s);
// Takes the finish's marks off the spread's prints where they lie; nothing for a spread
// without a finish.
void takeFinishOff(session& sess, int64_t spread);
// The spread's prints without any finish: the shown layout option's boxes when the spread still
// shows it, else its own boxes undressed.
std::vector<album::PhotoBox> plainNow(session& sess, int64_t spread);
// Copies of the boxes without turns, print shadows, holders, cards, stamp masks and print borders.
std::vector<album::PhotoBox> undressed(const std::vector<album::PhotoBox>& boxes);
// The spread under every finish that can be laid, and plain ("none"), in preview order.
std::vector<std::pair<std::string, album::Spread>> printViews(session& sess, int64_t spread);
// Gives laid prints without any shadow the print shadow (taped to corners, not polaroids or stamps).
void shadeLaidPrints(session& sess);
// Turns loose prints drawn with white cards and tape strips into a finish.
void replaceLoosePrints(session& sess);
// Gives every uncoloured tape on taped and polaroid spreads the tone of its spread's photos.
void colourOldTape(session& sess);

}  // namespace studio
