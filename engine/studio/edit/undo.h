#pragma once
// The open album's undo history: whole-album copies taken before each change, with the words of
// the change and when it was made.
#include <cstdint>
#include <deque>
#include <memory>
#include <string>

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

// One stored album. Its own spreads with all they hold; the photo list is held apart and shared
// by every copy that had the same list, since photo records are large and rarely change.
struct albumCopy {
  album::Album doc;  // everything but the photos
  std::shared_ptr<const album::List<photo::Photo>> photos;

  // The album whole again.
  album::Album whole() const;
};

struct history {
  std::deque<albumCopy> earlier;  // oldest first; the last one is what undo brings back
  std::deque<albumCopy> later;    // the last one is what redo brings back
  std::deque<historyStep> earlierSteps;
  std::deque<historyStep> laterSteps;
  bool dropped = false;  // a step fell off at the limit since the history was last cleared
  // The photo list of the newest copy, to share with the next one.
  std::shared_ptr<const album::List<photo::Photo>> lastPhotos;
  // The album known to hold that very list, and its session's count of photo-list changes at
  // that moment: while neither moved on, the next copy shares the list without comparing it.
  std::weak_ptr<const album::Album> lastPhotosOf;
  int64_t lastPhotosAt = 0;

  void clear();
};

// The label of a step whose request gave none.
inline constexpr const char* kUnnamedChange = "A change";

}  // namespace studio
