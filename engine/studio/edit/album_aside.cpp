#include "studio/edit/album_aside.h"

#include <utility>

#include "core/cleanup.h"

namespace studio {

albumAside::albumAside(session& sess, int64_t index)
    : sess_(sess), at_(static_cast<size_t>(index)), photoCount_(sess.design->photos.size()) {
  {
    album::List<photo::Photo> photos = std::move(sess_.design->photos);
    core::Cleanup back{[&] { sess_.design->photos = std::move(photos); }};
    kept_ = *sess_.design;
  }
  if (at_ < sess_.options.size()) options_ = sess_.options[at_];
  if (at_ < sess_.optionShown.size()) shown_ = sess_.optionShown[at_];
  names_ = sess_.designNames;
  date_ = sess_.designDate;
}

void albumAside::restore(const album::Album& from) {
  album::List<photo::Photo> photos = std::move(sess_.design->photos);
  if (photos.size() > photoCount_) photos.resize(photoCount_);
  *sess_.design = from;
  sess_.design->photos = std::move(photos);
}

void albumAside::again() {
  restore(kept_);
  sess_.designNames = names_;
  sess_.designDate = date_;
}

void albumAside::putBack() {
  restore(kept_);
  if (options_ && at_ < sess_.options.size()) sess_.options[at_] = *options_;
  if (shown_ && at_ < sess_.optionShown.size()) sess_.optionShown[at_] = *shown_;
  sess_.designNames = names_;
  sess_.designDate = date_;
}

}  // namespace studio
