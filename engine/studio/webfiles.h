#pragma once
// The web interface's files, compiled into the program.
#include <span>
#include <string_view>

namespace studio {

struct WebFile {
  std::string_view path;  // relative to the web folder: "proof.html", "js/app.js"
  std::string_view data;
};

std::span<const WebFile> webFiles();
// The file at that path, or null.
const WebFile* findWebFile(std::string_view path);

}  // namespace studio
