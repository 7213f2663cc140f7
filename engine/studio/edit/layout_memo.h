#pragma once
// The layout engine's answers for the photos of a spread, kept beneath the session's option
// cache. The cache is emptied whenever the album may have changed under it (every undo and redo
// among others); asked again for the same photos, spec, page and seed, the engine would give the
// very same options, so they are taken from here instead of running it again.
#include <cstdint>
#include <string>
#include <vector>

#include "album/album.h"
#include "photo/record.h"
#include "spread/option.h"
#include "studio/edit/title_grid.h"

namespace studio {

// Everything an answer depends on: the spec with the spread's own spacing, the pages, the seed,
// how many options are wanted, the photo ids and the whole records of those photos.
struct layoutAsk {
  album::Spec spec;
  std::string page;
  int64_t seed = 0;
  int64_t want = 0;
  std::vector<int64_t> ids;
  std::vector<photo::Photo> photos;  // the record at each id, in the same order
  titleWords grid;                   // the words and seed of the title grids among the options

  bool operator==(const layoutAsk&) const = default;
};

class layoutMemo {
 public:
  // The most answers kept; the one used longest ago goes first.
  static constexpr size_t kKept = 64;

  // The answer kept for exactly this ask, or none.
  const std::vector<spread::Option>* find(const layoutAsk& ask);
  void keep(layoutAsk ask, std::vector<spread::Option> answer);
  size_t size() const { return entries_.size(); }
  // How often an answer was found, and how often the engine had to run.
  int64_t found() const { return found_; }
  int64_t missed() const { return missed_; }

 private:
  struct entry {
    uint64_t digest = 0;
    layoutAsk ask;
    std::vector<spread::Option> answer;
    uint64_t used = 0;
  };
  std::vector<entry> entries_;
  uint64_t clock_ = 0;
  int64_t found_ = 0;
  int64_t missed_ = 0;
};

}  // namespace studio
