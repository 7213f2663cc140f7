#pragma once
// Problem reports and the crash-report setting as the web interface reaches them.
#include <cstdint>
#include <string>

namespace studio {

class Studio;
class Router;
// POST /api/problem and GET and PUT /api/crash-reports, and the update routes.
void addUpdateRoutes(Studio& s, Router& routes);
// GET /api/update and POST /api/update/check, /get, /mode and /install (update_routes.cpp).
void addUpdateStatusRoutes(Studio& s, Router& routes);

// "linux/amd64, <n> processors, " and the photo AI's state: "photo AI ready", or "photo AI
// missing <m> MB" with the bytes still to fetch in whole mebibytes, rounded down.
std::string computerLine(int processors, int64_t missingAIBytes);
// The same for this computer as it is now.
std::string thisComputer();

}  // namespace studio
