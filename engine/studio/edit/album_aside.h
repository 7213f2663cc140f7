#pragma once
// Trying designs on the open album and taking them back: the album as it stands, the spread's
// layout option cache entry and the cover's names and date are kept aside, every try starts from
// what was kept, and `putBack` makes the open album exactly the kept one again. Callers
// hold the album lock and call `putBack` from a core::Cleanup, so that it runs on every way out,
// a designer's exception included.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "album/album.h"
#include "spread/option.h"
#include "studio/edit/session.h"
#include "studio/edit/undo.h"

namespace studio {

class albumAside {
 public:
  albumAside(session& sess, int64_t index);
  albumAside(const albumAside&) = delete;
  albumAside& operator=(const albumAside&) = delete;

  // The open album is the kept one again for the next try: a design changes only its own spread
  // (and the album's own fields, a photo it appends), so that spread and those fields come back;
  // the other spreads are compared once, by `putBack`.
  void again();
  // The open album becomes exactly the kept one, and the cache entry, names and date come back.
  void putBack();

 private:
  // The kept content again, the other spreads too when asked; a photo a designer appended is
  // dropped again.
  void restore(bool everySpread);

  session& sess_;
  size_t at_;
  // Everything but the photo list: designers only read photo records, so the list needs no copy;
  // the spreads are shared with the undo history's newest step wherever they are the same, and
  // put back only where they differ.
  albumCopy kept_;
  size_t photoCount_;
  std::optional<std::vector<spread::Option>> options_;
  std::optional<int64_t> shown_;
  std::string names_, date_;
};

}  // namespace studio
