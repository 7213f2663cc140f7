#pragma once
// Trying designs on the open album and taking them back: the album as it stands, the spread's
// layout option cache entry and the cover's names and date are kept aside, every try starts from
// a new copy of what was kept, and `putBack` makes the open album the kept one again. Callers
// hold the album lock and call `putBack` from a core::Cleanup, so that it runs on every way out,
// a designer's exception included.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "album/album.h"
#include "spread/option.h"
#include "studio/edit/session.h"

namespace studio {

class albumAside {
 public:
  albumAside(session& sess, int64_t index);
  albumAside(const albumAside&) = delete;
  albumAside& operator=(const albumAside&) = delete;

  // The open album becomes a new copy of the kept one (the photo list stays in place).
  void again();
  // The open album becomes the kept one, and the cache entry, names and date come back.
  void putBack();

 private:
  // The open album with the kept content again; a photo a designer appended is dropped again.
  void restore();

  session& sess_;
  size_t at_;
  // Everything but the photo list and the spreads: designers only read photo records, so the list
  // needs no copy, and the spreads are kept apart to be put back only where they differ.
  album::Album kept_;
  album::List<album::Spread> keptSpreads_;
  size_t photoCount_;
  std::optional<std::vector<spread::Option>> options_;
  std::optional<int64_t> shown_;
  std::string names_, date_;
};

}  // namespace studio
