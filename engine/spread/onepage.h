#pragma once

// Candidate layouts for some photos on one page, and the room of a page that photos may fill.

#include <cstdint>
#include <string_view>
#include <vector>

#include "album/album.h"
#include "photo/record.h"
#include "spread/option.h"

namespace spread {

// Up to want options for the photos at positions ids on page "left" (any other word: the right
// page), best first.
std::vector<Option> OptionsOnPage(const album::Spec& spec, const std::vector<photo::Photo>& photos,
                                  const std::vector<int64_t>& ids, std::string_view page, int64_t want,
                                  int64_t seed);

// The rectangle of page "right" (any other word: the left page) that photos may fill while
// keeping faces clear of the trimmed edges and the fold.
album::Area PageAreaOf(const album::Spec& spec, std::string_view page);

}  // namespace spread
