#pragma once
// The font files compiled into the program (the repository's fonts/ folder).
#include <span>

#include "core/embedded.h"

namespace fonts {

std::span<const core::EmbeddedFile> fontFiles();

}  // namespace fonts
