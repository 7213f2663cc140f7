#pragma once
// The web interface's files, compiled into the program.
#include <span>
#include <string_view>

#include "core/embedded.h"

namespace studio {

using WebFile = core::EmbeddedFile;

std::span<const WebFile> webFiles();
// The file at that path, or null.
const WebFile* findWebFile(std::string_view path);

}  // namespace studio
