#pragma once
// The tray's picture, compiled into the program (see cmake/embed.cmake).
#include <span>

#include "core/embedded.h"

namespace desktop {

std::span<const core::EmbeddedFile> iconFiles();

}  // namespace desktop
