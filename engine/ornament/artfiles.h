#pragma once
// The files of art/, compiled into the program (see cmake/embed.cmake).
#include <span>

#include "core/embedded.h"

namespace ornament {

std::span<const core::EmbeddedFile> artFiles();

}  // namespace ornament
