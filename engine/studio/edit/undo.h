#pragma once
// The open album's undo history: whole-album copies taken before each change, with the words of
// the change and when it was made. A change touches one spread or a few, so a copy shares every
// spread that equals the newest copy's with it: storing a step costs the spreads that changed,
// and letting the oldest go frees only what no other step holds.
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "album/album.h"
#include "core/timeval.h"
#include "photo/record.h"

namespace studio {

// The most earlier copies kept.
inline constexpr size_t kHistorySteps = 100;

struct historyStep {
  std::string label;  // the change made after the copy was taken
  core::Time at;      // when the copy was stored
};

// One stored album. Its spreads and its photo list are held apart from the rest and shared with
// the other copies that hold the same: photo records are large and rarely change, and most
// spreads stay as they were from one step to the next.
struct albumCopy {
  album::Album doc;  // everything but the photos and the spreads (`doc.spreads` keeps only []/null)
  std::vector<std::shared_ptr<const album::Spread>> spreads;
  std::shared_ptr<const album::List<photo::Photo>> photos;

  // The album whole again.
  album::Album whole() const;
  // The album without its photos (the list left empty).
  album::Album withoutPhotos() const;
  // The stored spread that carries the key; none when no spread does.
  const album::Spread* spreadWithKey(std::string_view key) const;
  // Puts `a` back as stored, its photos left as they are: only spreads that differ are copied.
  // With `only`, that spread alone is looked at, the others known to be as stored (unless the
  // number of spreads changed).
  void restoreInto(album::Album& a, std::optional<size_t> only = std::nullopt) const;
};

// A copy of an album without its photos, each spread shared with `like` where it is the same
// spread at the same place or one place either side (a spread added or taken away shifts the
// rest); the others are copied. `a` is lent for the copy and is as it was afterwards.
albumCopy copyShared(album::Album& a, const std::vector<std::shared_ptr<const album::Spread>>& like);

// New forms of stored spreads by their old form, so that copies which shared a spread share its
// new form when it comes out the same.
using spreadsRemade = std::map<std::shared_ptr<const album::Spread>, std::shared_ptr<const album::Spread>>;

// Puts a changed document (its photos apart) back into the copy, its spreads shared as `remade`
// allows.
void putBack(albumCopy& c, album::Album doc, spreadsRemade& remade);

struct history {
  std::deque<albumCopy> earlier;  // oldest first; the last one is what undo brings back
  std::deque<albumCopy> later;    // the last one is what redo brings back
  std::deque<historyStep> earlierSteps;
  std::deque<historyStep> laterSteps;
  bool dropped = false;  // a step fell off at the limit since the history was last cleared
  // The photo list of the newest copy, to share with the next one.
  std::shared_ptr<const album::List<photo::Photo>> lastPhotos;
  // The spreads of the newest copy, to share with the next one.
  std::vector<std::shared_ptr<const album::Spread>> lastSpreads;
  // The album known to hold that very list, and its session's count of photo-list changes at
  // that moment: while neither moved on, the next copy shares the list without comparing it.
  std::weak_ptr<const album::Album> lastPhotosOf;
  int64_t lastPhotosAt = 0;

  void clear();
};

// The label of a step whose request gave none.
inline constexpr const char* kUnnamedChange = "A change";

}  // namespace studio
