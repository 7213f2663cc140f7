#pragma once
// The desktop shell: the application on the session bus, its one web-view window, whose pages and
// calls go straight to the service's handler through a URI scheme of the program's own (so the
// window needs no network port), the tray, and the watches that check the account in.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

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

// The script that raises a DOM event on the page's window; with `paths`, the event's detail is
// that list.
std::string pageEventScript(std::string_view event, const std::vector<std::string>* paths = nullptr);

// The local paths among dropped URIs, in their order; other URIs are left out.
std::vector<std::string> droppedPaths(const std::vector<std::string>& uris);

class Shell;

// Opens the display and registers the application on the session bus; none when there is no
// display to open.
std::shared_ptr<Shell> openShell(int argc, char** argv);

// True when another process of the program already runs the window; it has then been handed this
// launch's links in order (or, without links, asked to show its window), and this process has
// nothing more to do.
bool passedToRunning(Shell& shell, const std::vector<std::string>& links);

struct ShellStart {
  bool background = false;  // started at sign-in: no window until asked for
  std::string iconFolder;   // where the tray's picture is written for the tray host to read
};

// The shell's part of start-up in its order: the application's events, the wake and network
// watches, the tray, start at sign-in, the window unless in the background, and the service's
// shell callbacks.
void startShell(Shell& shell, studio::Studio& s, const ShellStart& start);

// Raises a DOM event without data on the page, from any thread; nothing when no window is open.
void notifyPage(Shell& shell, const char* event);

// Runs the window's event loop until the program quits, then takes the callbacks back.
void runShell(Shell& shell, studio::Studio& s);

}  // namespace desktop
