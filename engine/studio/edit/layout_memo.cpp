/*
 * An answer is matched by digest first and by full comparison second, so two asks that share a
 * digest are still told apart, and a clock that rises on each hit and each keep shows which entry
 * a full store overwrites.
 */
#include "studio/edit/layout_memo.h"

#include <algorithm>
#include <bit>

namespace studio {

namespace {

// A quick first test before the whole asks are compared: most of what tells asks apart.
uint64_t digestOf(const layoutAsk& ask) {
  uint64_t h = 0x9e3779b97f4a7c15ULL;
  auto mix = [&h](uint64_t v) {
    h ^= v;
    h *= 0xbf58476d1ce4e5b9ULL;
    h ^= h >> 31;
  };
  mix(uint64_t(ask.seed));
  mix(uint64_t(ask.want));
  for (char c : ask.page) mix(uint64_t(static_cast<unsigned char>(c)));
  mix(std::bit_cast<uint64_t>(ask.spec.pageWidth));
  mix(std::bit_cast<uint64_t>(ask.spec.pageHeight));
  mix(std::bit_cast<uint64_t>(ask.spec.margin));
  mix(std::bit_cast<uint64_t>(ask.spec.gap));
  for (int64_t id : ask.ids) mix(uint64_t(id));
  for (const photo::Photo& p : ask.photos) {
    mix(std::bit_cast<uint64_t>(p.Aspect));
    mix(p.Faces.size());
  }
  return h;
}

}  // namespace

const std::vector<spread::Option>* layoutMemo::find(const layoutAsk& ask) {
  const uint64_t digest = digestOf(ask);
  for (entry& e : entries_) {
    if (e.digest == digest && e.ask == ask) {
      e.used = ++clock_;
      ++found_;
      // This points into entries_, so it holds only until the next keep, which may move or
      // overwrite entries.
      return &e.answer;
    }
  }
  ++missed_;
  return nullptr;
}

void layoutMemo::keep(layoutAsk ask, std::vector<spread::Option> answer) {
  // Braced initialisers run left to right, so the digest is taken before ask is moved from.
  entry e{digestOf(ask), std::move(ask), std::move(answer), ++clock_};
  if (entries_.size() < kKept) {
    entries_.push_back(std::move(e));
    return;
  }
  auto oldest = std::min_element(entries_.begin(), entries_.end(),
                                 [](const entry& a, const entry& b) { return a.used < b.used; });
  *oldest = std::move(e);
}

}  // namespace studio
