/*
 * Answers web requests from the files compiled into the program: the request's path becomes a file
 * name, the name is looked up in the table, and the content type is chosen from its ending or,
 * failing that, its first bytes.
 */
#include "studio/webfiles.h"

#include <array>
#include <utility>

#include "core/format.h"
#include "studio/studio.h"

namespace studio {

namespace {

std::string_view contentType(std::string_view path, std::string_view data) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 16> types = {{
      {".html", "text/html; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".json", "application/json"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".webp", "image/webp"},
      {".gif", "image/gif"},
      {".ico", "image/vnd.microsoft.icon"},
      {".woff", "font/woff"},
      {".woff2", "font/woff2"},
      {".ttf", "font/ttf"},
      {".otf", "font/otf"},
  }};
  auto dot = path.rfind('.');
  auto slash = path.rfind('/');
  // The dot must come after the last slash: in "v1.2/readme" it belongs to the folder, so the file
  // has no ending.
  if (dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash)) {
    std::string_view ext = path.substr(dot);
    for (const auto& [e, type] : types) {
      // Only the path's letters are lowered, so ".PNG" finds ".png" but the endings in the table
      // must be written in lower case.
      if (e.size() == ext.size() && std::equal(e.begin(), e.end(), ext.begin(), [](char a, char b) {
            return a == (b >= 'A' && b <= 'Z' ? static_cast<char>(b - 'A' + 'a') : b);
          })) {
        return type;
      }
    }
  }
  return core::valid_utf8(data.substr(0, 512)) ? "text/plain; charset=utf-8" : "application/octet-stream";
}

}  // namespace

const WebFile* findWebFile(std::string_view path) {
  for (const auto& f : webFiles()) {
    if (f.path == path) return &f;
  }
  return nullptr;
}

void serveWebFiles(Response& w, const Request& r) {
  // The empty path is handled apart because substr(1) would throw on it.
  std::string name = r.path.empty() ? std::string() : r.path.substr(1);
  // "/" becomes "index.html" and "/help/" becomes "help/index.html".
  if (name.empty() || name.back() == '/') name += "index.html";
  const WebFile* f = findWebFile(name);
  if (f == nullptr) {
    httpError(w, 404, "404 page not found");
    return;
  }
  w.headers.set("Content-Type", std::string(contentType(f->path, f->data)));
  w.body = std::string(f->data);
}

}  // namespace studio
