#pragma once
// A file compiled into the program (see cmake/embed.cmake).
#include <span>
#include <string_view>

namespace core {

struct EmbeddedFile {
  std::string_view path;  // relative to its folder: "proof.html", "js/app.js"
  std::string_view data;
};

}  // namespace core
