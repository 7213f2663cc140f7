/*
 * Snapshots the open album at construction and writes it back after designs were tried on it:
 * `again` between tries, `putBack` at the end.
 */
#include "studio/edit/album_aside.h"

#include <utility>


namespace studio {

albumAside::albumAside(session& sess, int64_t index)
    : sess_(sess),
      at_(static_cast<size_t>(index)),
      kept_(copyShared(*sess.design, sess.history.lastSpreads)),
      photoCount_(sess.design->photos.size()) {
  // An index past the end of either cache keeps nothing, and `putBack` then leaves that cache
  // alone.
  if (at_ < sess_.options.size()) options_ = sess_.options[at_];
  if (at_ < sess_.optionShown.size()) shown_ = sess_.optionShown[at_];
  names_ = sess_.designNames;
  date_ = sess_.designDate;
}

void albumAside::restore(bool everySpread) {
  album::Album& a = *sess_.design;
  // Only the photo count was kept, so this relies on designers appending at the end.
  if (a.photos.size() > photoCount_) a.photos.resize(photoCount_);
  kept_.restoreInto(a, everySpread ? std::nullopt : std::optional<size_t>(at_));
}

void albumAside::again() {
  restore(false);
  sess_.designNames = names_;
  sess_.designDate = date_;
}

void albumAside::putBack() {
  restore(true);
  if (options_ && at_ < sess_.options.size()) sess_.options[at_] = *options_;
  if (shown_ && at_ < sess_.optionShown.size()) sess_.optionShown[at_] = *shown_;
  sess_.designNames = names_;
  sess_.designDate = date_;
}

}  // namespace studio
