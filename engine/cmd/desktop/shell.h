#pragma once
// The desktop shell: the application on the session bus and its one web-view window, whose pages
// and calls go straight to the service's handler through a URI scheme of the program's own, so
// the window needs no network port.
#include <memory>
#include <string>
#include <string_view>

#include "studio/http.h"
#include "studio/studio.h"

namespace desktop {

// The scheme the window's pages are loaded from; not the scheme of the program's links.
inline constexpr const char* windowScheme = "tessavine-app";

// The application id on the session bus: the program's single-instance identifier made valid (an
// element of an application id may not begin with a digit, nor hold "-").
inline constexpr const char* applicationID = "com.tessavine.app._4f1c9a52_7d3e_4b8a_a6c0_2e5b9d71f830";

// The service's request for one address of the window's scheme ("tessavine-app://app/api/x?y=1").
studio::Request windowRequest(std::string method, std::string_view uri, std::string body);

class Shell;

// Opens the display and registers the application on the session bus; none when there is no
// display to open.
std::shared_ptr<Shell> openShell(int argc, char** argv);

// True when another process of the program already runs the window; it has then been asked to show
// it, and this process has nothing more to do.
bool passedToRunning(Shell& shell);

// Sets the service's shell callbacks and runs the window's event loop until the program quits.
void runShell(Shell& shell, studio::Studio& s);

}  // namespace desktop
