#pragma once
// Files answered the way a static file server answers them: their modification time, conditional
// requests and single byte ranges. The caller sets the type and caching headers.
#include <ctime>
#include <string>

#include "studio/http.h"

namespace studio {

// Answers the file's bytes for the request: 304 when it asks If-Modified-Since a time not before
// `modified`, 206 or 416 for a Range, the whole file otherwise.
void serveFileBytes(Response& w, const Request& r, std::string bytes, std::time_t modified);

// Serves the regular file at the path through serveFileBytes; false, with nothing written, when it
// cannot be opened or read.
bool serveFile(Response& w, const Request& r, const std::string& path);

}  // namespace studio
