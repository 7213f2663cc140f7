#pragma once
// Start at sign-in: an XDG autostart entry that starts the program with "--background", so that a
// start at sign-in shows no window.
#include <string>
#include <string_view>

#include "core/error.h"

namespace desktop {

// The autostart entry for the program at `exe` (empty: found through PATH).
std::string autostartEntry(const std::string& exe);

// Writes the entry to autostart/tessavine.desktop under the user's config folder, replacing any
// older one whole. An executable under a "/windowsapps/" folder registers nothing.
core::Status startAtSignIn(const std::string& exe);

// The program's own executable path, or the empty text when the system cannot say.
std::string ownExecutable();

// The handler of the program's own scheme: the carried tessavine.desktop entry with its Exec line
// naming the program at `exe` (empty: found through PATH).
std::string schemeHandlerEntry(const std::string& exe);
// mimeapps.list with "x-scheme-handler/tessavine=tessavine.desktop" under [Default Applications],
// every other line as it was.
std::string withSchemeDefault(std::string_view mimeapps);
// Makes the program the user's handler of "tessavine://" links, as `xdg-mime default` would: the
// entry in the user's applications folder and the default in the user's mimeapps.list.
core::Status handleSchemeLinks(const std::string& exe);

}  // namespace desktop
