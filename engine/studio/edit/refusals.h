#pragma once
// The refusals several spread tools share, word for word.
#include <string_view>

namespace studio {

inline constexpr std::string_view kCoverKeepsPhotos =
    "the cover keeps its own photos: drop a photo onto one of them to swap it in";
inline constexpr std::string_view kCoverDecides =
    "the cover's design decides where its photos sit: swap a photo or move it inside its frame";
inline constexpr std::string_view kNoSuchPhoto = "there is no photo with that number";
inline constexpr std::string_view kTooMany = "that's too many photos for one spread";

}  // namespace studio
