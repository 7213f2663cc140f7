#pragma once
// Designing a spread by name: the one road by which a cover is drawn or redrawn, and by which a
// spread takes a loose-print finish or a paper look. A cover name gathers the photos to use, the
// names, the date and the title, clears what a cover design replaces, hands the design to its
// designer and keeps the words the photographer typed over the old cover. The caller holds the
// album lock and has checked the index.
#include <cstdint>
#include <string_view>
#include <vector>

#include "album/album.h"
#include "core/error.h"
#include "covers/cover_title.h"
#include "photo/record.h"
#include "studio/edit/context.h"
#include "studio/edit/session.h"

namespace studio {

// Designs the spread: a catalogue design, a classic look, a finish or a paper look. `fresh`
// starts a cover from scratch: no photos of the old cover kept first, no typed words kept, the
// cover title cleared. A cover design that fails leaves the spread and the cover title as they
// were.
core::Status designSpreadWith(session& sess, const editContext& ctx, int64_t index, std::string_view name,
                              bool fresh, const covers::measurer& m = covers::fontMeasurer());

// The photos on a cover, each once: those on the front page (the right one) first, larger boxes
// before smaller ones.
std::vector<int64_t> coverPhotosNow(double pageWidth, const album::Spread& spread);
// The picks topped up to n from the rest of the pool, strongest first (the pool's order on ties).
std::vector<int64_t> topUp(const std::vector<photo::Photo>& photos, const std::vector<int64_t>& pool,
                           std::vector<int64_t> picks, size_t n);
// The kept photos in their order, then each new pick not yet among them.
std::vector<int64_t> keptFirst(const std::vector<int64_t>& kept, const std::vector<int64_t>& picks);

// The designers a design name goes to. The program's own unless a test puts in others
// (`session::designers`).
struct spreadDesigners {
  virtual ~spreadDesigners() = default;
  // A catalogue design (`designNeutralCover`).
  virtual core::Status catalogue(session& sess, int64_t index, std::string_view id, const std::vector<int64_t>& picks,
                                 std::string_view title, std::string_view date, const covers::measurer& m) const;
  // A quiet classic look.
  virtual core::Status quiet(session& sess, int64_t index, std::string_view id, const std::vector<int64_t>& picks,
                             std::string_view title, std::string_view date) const;
  // Any other classic look.
  virtual core::Status classic(session& sess, int64_t index, std::string_view id, const std::vector<int64_t>& picks,
                               std::string_view title, std::string_view date) const;
  // A loose-print finish (`setPrints`).
  virtual core::Status finish(session& sess, int64_t index, std::string_view id) const;
  // A paper look; whether it could be put on.
  virtual bool paperLook(session& sess, int64_t index, std::string_view id) const;
};

}  // namespace studio
