// The spread pictures of the web interface. The album lock is held only while the album is
// copied: the render and the answer work on the copy, so edits go on while a picture is drawn.
#include "studio/spread_pictures.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <mutex>
#include <optional>
#include <semaphore>

#include "album/json.h"
#include "atomicfile/atomicfile.h"
#include "core/json_fields.h"
#include "printfile/render.h"
#include "studio/answers.h"
#include "studio/routes.h"
#include "studio/saving.h"
#include "studio/static_file.h"
#include "studio/studio.h"

namespace studio {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kNoSpread = "This spread doesn't exist.";

std::counting_semaphore<kPicturesAtOnce> drawing{kPicturesAtOnce};

// One of the drawing places, given back when it goes out of scope.
struct drawingPlace {
  drawingPlace() { drawing.acquire(); }
  ~drawingPlace() { drawing.release(); }
  drawingPlace(const drawingPlace&) = delete;
  drawingPlace& operator=(const drawingPlace&) = delete;
};

// Removes a work folder with everything in it when the render is over.
struct workFolder {
  std::string path;
  ~workFolder() {
    std::error_code ec;
    if (!path.empty()) fs::remove_all(path, ec);
  }
};

printfile::Options previewOptions(const Studio& s, int64_t index, const std::string& folder) {
  printfile::Options o = printfile::ForScreens();
  o.Workers = 1;
  // The photographer waits for this picture on screen: it is drawn at the priority of the request,
  // not as background work that a busy computer leaves for later.
  o.Background = false;
  o.Only = std::vector<int>{static_cast<int>(index)};
  o.Load = fromSpreadCopies(s.cacheRoot, folder);
  return o;
}

void handlePreviewPicture(Studio& s, Response& w, const Request& r) {
  auto index = pathNumber(w, r, "index");
  if (!index) return;
  std::optional<album::Album> copy;
  std::string folder;
  {
    std::lock_guard lock(s.mu);
    if (!s.sess.design || !s.sess.validSpread(*index)) return sendError(w, 404, kNoSpread);
    copy = *s.sess.design;
    folder = s.sess.folder;
  }
  const std::string target = (fs::path(s.data) / "preview" / (previewKey(*copy, *index, folder) + ".jpg")).string();
  struct stat st{};
  if (::stat(target.c_str(), &st) != 0) {
    if (auto drawn = drawPreview(s, *index, folder, target, *copy); !drawn) {
      return sendError(w, 500, drawn.error().message());
    }
  }
  Response served;
  served.headers.set("Content-Type", "image/jpeg");
  served.headers.set("Cache-Control", "no-store");
  // A shoot opened in between may have emptied the folder again.
  if (!serveFile(served, r, target)) return sendError(w, 500, "the spread's picture couldn't be read");
  w = std::move(served);
}

}  // namespace

std::string previewKey(const album::Album& a, int64_t index, const std::string& folder) {
  core::json::Writer w;
  w.begin_array();
  core::json::write_value(w, a.spec);
  core::json::write_value(w, a.style);
  core::json::write_value(w, a.spreads[static_cast<size_t>(index)]);
  w.value(folder);
  w.end_array();
  return shortHash(w.text());
}

core::Status drawPreview(const Studio& s, int64_t index, const std::string& folder, const std::string& target,
                         const album::Album& copy) {
  const fs::path dir = fs::path(target).parent_path();
  if (auto made = atomicfile::MakeFolders(dir.string(), 0700); !made) return made;
  drawingPlace place;
  // Every render has a folder of its own, so two requests for one picture never clear each
  // other's work; the last to finish puts its file in place.
  std::string tmpl = (dir / ("work-" + fs::path(target).filename().string() + "-XXXXXX")).string();
  if (::mkdtemp(tmpl.data()) == nullptr) return core::fail(core::os_error("mkdtemp", tmpl, errno));
  workFolder work{tmpl};
  auto [files, err] = printfile::Render(work.path, copy, previewOptions(s, index, folder));
  if (!err) return err;
  if (files.empty()) return core::fail(core::errorf("spread {} gave no picture", index + 1));
  std::error_code ec;
  fs::rename(files.front(), target, ec);
  if (ec) return core::fail(core::os_error("rename", files.front(), ec.value()));
  return {};
}

void addPreviewRoutes(Studio& s, Router& routes) {
  routes.add("GET /api/spreads/{index}/picture", withStudio(s, handlePreviewPicture));
}

}  // namespace studio
