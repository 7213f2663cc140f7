#pragma once

// Candidate layouts for the photos of one spread, ranked best first.

#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "album/album.h"
#include "layout/random.h"
#include "layout/tree.h"
#include "photo/record.h"
#include "spread/option.h"
#include "spread/pages.h"

namespace spread {

// Up to want options for the photos at positions ids of photos, best first; the same seed
// always gives the same options.
std::vector<Option> Options(const album::Spec& spec, const std::vector<photo::Photo>& photos,
                            const std::vector<int64_t>& ids, int64_t want, int64_t seed);

// Further options, none looking like one already shown; each further request looks deeper into
// every page's arrangements, up to a bounded depth.
std::vector<Option> MoreOptions(const album::Spec& spec, const std::vector<photo::Photo>& photos,
                                const std::vector<int64_t>& ids, const std::vector<Option>& shown,
                                int64_t want, int64_t seed);

// The deepest that MoreOptions looks: page arrangements per page.
inline constexpr int64_t moreOptionsDeepest = 16;

// The photos at the given positions; positions outside the list are passed over.
Photos pick(const std::vector<photo::Photo>& photos, const std::vector<int64_t>& ids);

struct Facts {
  std::vector<double> aspects;
  std::vector<double> strengths;
  std::vector<int64_t> ids;
};
Facts facts(const Photos& photos);

std::vector<layout::Arrangement> bestFor(const album::Spec& spec, const Photos& photos, const pageArea& area,
                                         layout::Random& random, int64_t n);
// The arrangements at least 0.6 as full as the fullest, in order, at most n.
std::vector<layout::Arrangement> fullEnough(std::vector<layout::Arrangement> arrangements, int64_t n);

double pairScore(const layout::Arrangement& left, const layout::Arrangement& right, int64_t i, int64_t n);
Option pair(const layout::Arrangement& left, const layout::Arrangement& right, int64_t i, const Photos& photos,
            const pageArea& leftArea, const pageArea& rightArea);

std::vector<Option> twoPageOptionsDeep(const album::Spec& spec, const Photos& photos, layout::Random& random,
                                       int64_t n);
std::vector<Option> twoPageOptions(const album::Spec& spec, const Photos& photos, layout::Random& random);

void appendSingle(std::vector<Option>& options, std::string name, const pageArea& area, double weight,
                  double bonus, const photo::Photo& photo);
std::vector<Option> singlePhotoOptions(const album::Spec& spec, const photo::Photo& photo);

// Where the boxes lie, to a tenth of an inch: options that share it look alike.
std::string lookKey(const Option& option);
// The options by score, highest first (stable), without look-alikes, at most want (all when
// want is 0 or less).
std::vector<Option> bestDistinct(std::vector<Option> options, int64_t want);

}  // namespace spread
