#pragma once
// The layered print file of a spread.
#include <string>

#include "album/album.h"
#include "core/error.h"
#include "printfile/render.h"

namespace printfile {

core::Status renderLayered(const std::string& path, const album::Album& a, int index, const album::Spread& s,
                           const Options& o);

}  // namespace printfile
