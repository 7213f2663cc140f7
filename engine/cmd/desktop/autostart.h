#pragma once
// Start at sign-in: an XDG autostart entry that starts the program with "--background", so that a
// start at sign-in shows no window.
#include <string>

#include "core/error.h"

namespace desktop {

// The autostart entry for the program at `exe` (empty: found through PATH).
std::string autostartEntry(const std::string& exe);

// Writes the entry to autostart/tessavine.desktop under the user's config folder, replacing any
// older one whole. An executable under a "/windowsapps/" folder registers nothing.
core::Status startAtSignIn(const std::string& exe);

// The program's own executable path, or the empty text when the system cannot say.
std::string ownExecutable();

}  // namespace desktop
