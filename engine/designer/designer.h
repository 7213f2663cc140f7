#pragma once
// The album builder: a plan and the photos of a shoot in, a whole first album out. It picks
// the photos, orders them by chapter, shares them over the spreads, keeps near copies apart on
// each spread and lays every spread out with the layout engine. Pure computation on its
// arguments.
#include <cstdint>
#include <string>
#include <vector>

#include "album/album.h"
#include "core/error.h"
#include "guide/guide.h"
#include "photo/record.h"
#include "pick/pick.h"
#include "story/story.h"

namespace designer {

struct Request {
  album::Spec Spec;                  // page size, spreads and spacing of the album
  std::vector<photo::Photo> Photos;  // the shoot's photos in story order
  int64_t PhotosToUse = 0;           // below 1: all
  story::Range PhotosPerSpread;      // an upper end of 0 or below is open
  int64_t Seed = 0;
  std::vector<int64_t> ChapterOf;    // used only with one entry per photo
  story::ApartFunc ChaptersApart;    // may be empty
  pick::WhoList Who;                 // may be empty
  std::vector<std::string> MomentOf;  // may be empty
  std::string Choosing;              // "balanced", or anything else for the plain mode
};

// The build request for a plan that can be built.
core::Result<Request> RequestFromPlan(const guide::Plan& plan, const guide::Guidelines& guidelines,
                                      const std::vector<photo::Photo>& photos, int64_t seed);

// The album, or an error and no album.
core::Result<album::Album> Build(const Request& request);

// Inside the package.
struct Arranged {
  std::vector<photo::Photo> photos;         // the chosen photos in arranged order
  std::vector<int64_t> moments;             // the time moment of each of them
  std::vector<std::vector<int64_t>> spreads;  // positions into `photos`, one list per spread
};
Arranged arranged(const std::vector<photo::Photo>& chosen, const std::vector<int64_t>& moments, const Request& request);
core::Result<album::Spread> buildSpread(const album::Spec& spec, const std::vector<photo::Photo>& photos,
                                        const std::vector<int64_t>& ids, int64_t index, int64_t seed);
// The seed of spread i: the request's seed plus i, wrapping rather than overflowing.
int64_t spreadSeed(int64_t seed, int64_t index);

}  // namespace designer
