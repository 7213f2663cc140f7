#pragma once

// The safe-zone pass every candidate layout goes through before it is ranked.

#include <string_view>
#include <unordered_map>
#include <vector>

#include "album/album.h"
#include "photo/record.h"
#include "spread/option.h"

namespace spread {

// Each photo by its ID; a later photo with the same ID replaces an earlier one.
std::unordered_map<int64_t, const photo::Photo*> photosByID(const std::vector<photo::Photo>& photos);

// Moves every box's crop focus so that its photo's faces stay inside the safe zone of the page.
// Boxes whose photo is not in the list are left alone.
void KeepFacesSafe(const album::Spec& spec, const std::vector<photo::Photo>& photos,
                   std::vector<album::PhotoBox>& boxes, std::string_view page);

// Keeps faces and words safe on every option; options that still cut faces lose score.
void keepSafe(const album::Spec& spec, const std::vector<photo::Photo>& photos, std::vector<Option>& options,
              std::string_view page);

// The options none of whose boxes shows a face of the photo at the fold.
std::vector<Option> keepFacesOutOfFold(const album::Spec& spec, std::vector<Option> options,
                                       const photo::Photo& photo);

}  // namespace spread
