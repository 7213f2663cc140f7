#pragma once
// Whole-file writes that readers see either before or after, never half done.
#include <string>
#include <string_view>

#include "core/error.h"

namespace atomicfile {

// Writes bytes to path through a private temporary file beside it ("<name>.<digits>.new"),
// synced and renamed over the target; the folder is made (0700) when missing. After success the
// file's mode is 0600. On failure nothing is left behind and the target is untouched.
core::Status Write(const std::string& path, std::string_view bytes);

}  // namespace atomicfile
