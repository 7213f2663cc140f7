#pragma once
// A spread's paper as the designs lay it: a backdrop photo by the rules every backdrop keeps (the
// edit layer's backdrop route lays it the same way), and paper colours that suit photos.
#include <cstdint>
#include <string>
#include <vector>

#include "album/album.h"
#include "core/error.h"
#include "core/json.h"
#include "photo/record.h"

namespace covers {

// The backdrop's rules on a spread of pages that size: the photo must be one of the list, the page
// is "left", "right" or else "spread", blur and fade are held in range, the focus follows the
// backdrop's shape, and the spread's texture and pattern go.
core::Status layBackdrop(album::Spread& s, const std::vector<photo::Photo>& photos, double pageWidth,
                         double pageHeight, album::Backdrop backdrop);

struct paperColours {
  std::vector<std::string> Soft, Deep, Mid;
};
core::json::Value toJSON(const paperColours& c);
// Papers that suit the photos' palettes: one or two hues, each as a soft, a deep and a mid paper.
paperColours spreadColours(const std::vector<photo::Photo>& photos, const std::vector<int64_t>& ids);

}  // namespace covers
