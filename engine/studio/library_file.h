#pragma once
// Opening the album library of a data folder at start-up.
#include <memory>
#include <string>

#include "projects/projects.h"

namespace studio {

// The library in projects.json of the data folder. When that file cannot be read or is damaged
// it is left untouched and the library lives in projects-new.json instead; when that fails too,
// the library is kept in memory for this run, and the log says so.
std::shared_ptr<projects::Store> openLibrary(const std::string& data);

}  // namespace studio
