#include "studio/edit/undo.h"

#include <algorithm>
#include <utility>

#include "core/cleanup.h"
#include "studio/edit/session.h"

namespace studio {

album::Album albumCopy::withoutPhotos() const {
  album::Album a = doc;  // its empty spread list still says whether it was written [] or null
  a.spreads.reserve(spreads.size());
  for (const auto& s : spreads) a.spreads.push_back(*s);
  return a;
}

album::Album albumCopy::whole() const {
  album::Album a = withoutPhotos();
  if (photos) a.photos = *photos;
  return a;
}

const album::Spread* albumCopy::spreadWithKey(std::string_view key) const {
  for (const auto& s : spreads) {
    if (s->key == key) return s.get();
  }
  return nullptr;
}

namespace {

// The same spread, down to whether its box list was written [] or null.
bool sameSpread(const album::Spread& a, const album::Spread& b) {
  return a.boxes.IsNull() == b.boxes.IsNull() && a == b;
}

}  // namespace

void albumCopy::restoreInto(album::Album& a, std::optional<size_t> only) const {
  album::List<photo::Photo> photos = std::move(a.photos);
  album::List<album::Spread> now = std::move(a.spreads);
  core::Cleanup keepPhotos{[&] { a.photos = std::move(photos); }};
  a = doc;
  if (now.size() != spreads.size()) {
    for (const auto& s : spreads) a.spreads.push_back(*s);
    return;
  }
  const size_t first = only ? std::min(*only, spreads.size()) : 0;
  const size_t last = only ? std::min(*only + 1, spreads.size()) : spreads.size();
  for (size_t k = first; k < last; ++k) {
    if (!sameSpread(now[k], *spreads[k])) now[k] = *spreads[k];
  }
  // The list itself keeps the stored one's word on [] or null.
  const bool null = a.spreads.IsNull();
  a.spreads = std::move(now);
  a.spreads.MarkArray(!null);
}

void putBack(albumCopy& c, album::Album doc, spreadsRemade& remade) {
  album::List<album::Spread> spreads = std::move(doc.spreads);
  std::vector<std::shared_ptr<const album::Spread>> old = std::move(c.spreads);
  c.spreads.clear();
  c.spreads.reserve(spreads.size());
  for (size_t k = 0; k < spreads.size(); ++k) {
    std::shared_ptr<const album::Spread>* same = nullptr;
    if (k < old.size()) {
      auto& made = remade[old[k]];
      if (made && sameSpread(*made, spreads[k])) {
        c.spreads.push_back(made);
        continue;
      }
      same = &made;
    }
    auto mine = std::make_shared<const album::Spread>(std::move(spreads[k]));
    if (same) *same = mine;
    c.spreads.push_back(std::move(mine));
  }
  c.doc = std::move(doc);
}

albumCopy copyShared(album::Album& a, const std::vector<std::shared_ptr<const album::Spread>>& like) {
  albumCopy c;
  {
    // Everything but the photos and the spreads is copied; those two are set aside meanwhile
    // and put back however the copy ends. The emptied lists keep whether they were [] or null.
    album::List<photo::Photo> photos = std::move(a.photos);
    album::List<album::Spread> spreads = std::move(a.spreads);
    core::Cleanup putBack{[&] {
      a.photos = std::move(photos);
      a.spreads = std::move(spreads);
    }};
    c.doc = a;
  }
  c.spreads.reserve(a.spreads.size());
  for (size_t k = 0; k < a.spreads.size(); ++k) {
    const album::Spread& s = a.spreads[k];
    std::shared_ptr<const album::Spread> same;
    for (size_t at : {k, k + 1, k - 1}) {
      if (at < like.size() && sameSpread(*like[at], s)) {
        same = like[at];
        break;
      }
    }
    c.spreads.push_back(same ? std::move(same) : std::make_shared<const album::Spread>(s));
  }
  return c;
}

void history::clear() {
  earlier.clear();
  later.clear();
  earlierSteps.clear();
  laterSteps.clear();
  dropped = false;
  lastPhotos.reset();
  lastSpreads.clear();
  lastPhotosOf.reset();
}

albumCopy session::copyForHistory(album::Album& a) {
  albumCopy c = copyShared(a, history.lastSpreads);
  history.lastSpreads = c.spreads;
  auto& last = history.lastPhotos;
  // Comparing the whole list costs more than the rest of an edit: it is skipped while the list
  // is known to be the one the newest copy holds: the same album, no change to it announced
  // since, and as long as it was.
  const bool open = design.get() == &a;
  const bool known = open && last && history.lastPhotosAt == photoListChanges &&
                     !history.lastPhotosOf.owner_before(design) && !design.owner_before(history.lastPhotosOf) &&
                     last->size() == a.photos.size() && last->IsNull() == a.photos.IsNull();
  if (!known && (!last || *last != a.photos || last->IsNull() != a.photos.IsNull())) {
    last = std::make_shared<const album::List<photo::Photo>>(a.photos);
  }
  if (open) {
    history.lastPhotosOf = design;
    history.lastPhotosAt = photoListChanges;
  } else {
    history.lastPhotosOf.reset();
  }
  c.photos = last;
  return c;
}

void session::remember(std::string_view label) {
  ++edits;
  if (!design) return;
  ensureKeys(*design);
  keepStep(label, copyForHistory(*design));
}

void session::keepStep(std::string_view label, albumCopy copy) {
  history.earlier.push_back(std::move(copy));
  history.earlierSteps.push_back(historyStep{label.empty() ? std::string(kUnnamedChange) : std::string(label),
                                             core::Time::now()});
  if (history.earlier.size() > kHistorySteps) {
    history.earlier.pop_front();
    history.earlierSteps.pop_front();
    history.dropped = true;
  }
  history.later.clear();
  history.laterSteps.clear();
}

bool session::step(bool undo) {
  auto& from = undo ? history.earlier : history.later;
  auto& to = undo ? history.later : history.earlier;
  auto& fromSteps = undo ? history.earlierSteps : history.laterSteps;
  auto& toSteps = undo ? history.laterSteps : history.earlierSteps;
  if (from.empty() || !design) return false;
  to.push_back(copyForHistory(*design));
  albumCopy taken = std::move(from.back());
  from.pop_back();
  auto next = std::make_shared<album::Album>(std::move(taken.doc));
  next->spreads.reserve(taken.spreads.size());
  for (const auto& s : taken.spreads) next->spreads.push_back(*s);
  // The album is now the copy taken: the next change is stored against its spreads.
  history.lastSpreads = std::move(taken.spreads);
  if (taken.photos == to.back().photos) {
    // The same photo list as the album now: hand it over instead of copying it.
    next->photos = std::move(design->photos);
  } else if (taken.photos) {
    next->photos = *taken.photos;
    history.lastPhotos = taken.photos;
  }
  // The record travels with the change it names.
  toSteps.push_back(std::move(fromSteps.back()));
  fromSteps.pop_back();
  design = std::move(next);
  // Either way the album now holds the very list the newest copy shares.
  if (taken.photos) {
    history.lastPhotosOf = design;
    history.lastPhotosAt = photoListChanges;
  } else {
    history.lastPhotosOf.reset();
  }
  ++edits;
  resetShuffle();
  return true;
}

void session::goToStep(int64_t n) {
  while (n < static_cast<int64_t>(history.earlier.size()) && step(true)) {
  }
  while (static_cast<int64_t>(history.earlier.size()) < n && step(false)) {
  }
}

namespace {

core::json::Value stepJSON(const historyStep& s) {
  core::json::Value v = core::json::Value::object();
  v["label"] = s.label;
  v["at"] = core::format_rfc3339(s.at);
  return v;
}

}  // namespace

core::json::Value session::historyView() const {
  core::json::Value steps = core::json::Value::array();
  for (const auto& s : history.earlierSteps) steps.push_back(stepJSON(s));
  for (auto it = history.laterSteps.rbegin(); it != history.laterSteps.rend(); ++it) steps.push_back(stepJSON(*it));
  core::json::Value v = core::json::Value::object();
  v["steps"] = std::move(steps);
  v["done"] = static_cast<int64_t>(history.earlier.size());
  v["dropped"] = history.dropped;
  return v;
}

}  // namespace studio
