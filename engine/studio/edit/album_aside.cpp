#include "studio/edit/album_aside.h"

#include <utility>

#include "core/cleanup.h"

namespace studio {

albumAside::albumAside(session& sess, int64_t index)
    : sess_(sess), at_(static_cast<size_t>(index)), photoCount_(sess.design->photos.size()) {
  {
    album::List<photo::Photo> photos = std::move(sess_.design->photos);
    album::List<album::Spread> spreads = std::move(sess_.design->spreads);
    core::Cleanup back{[&] {
      sess_.design->photos = std::move(photos);
      sess_.design->spreads = std::move(spreads);
    }};
    kept_ = *sess_.design;
    keptSpreads_ = spreads;
  }
  if (at_ < sess_.options.size()) options_ = sess_.options[at_];
  if (at_ < sess_.optionShown.size()) shown_ = sess_.optionShown[at_];
  names_ = sess_.designNames;
  date_ = sess_.designDate;
}

void albumAside::restore(bool everySpread) {
  album::Album& a = *sess_.design;
  album::List<photo::Photo> photos = std::move(a.photos);
  album::List<album::Spread> spreads = std::move(a.spreads);
  if (photos.size() > photoCount_) photos.resize(photoCount_);
  a = kept_;
  a.photos = std::move(photos);
  if (spreads.size() != keptSpreads_.size()) {
    spreads = keptSpreads_;
  } else if (!everySpread) {
    spreads[at_] = keptSpreads_[at_];
  } else {
    // Comparing the spreads costs far less than copying them all back.
    for (size_t i = 0; i < spreads.size(); ++i) {
      if (!(spreads[i] == keptSpreads_[i])) spreads[i] = keptSpreads_[i];
    }
  }
  a.spreads = std::move(spreads);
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
