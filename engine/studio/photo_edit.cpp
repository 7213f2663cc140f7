// Editing photos in the photographer's own editor, and reading edited photos again so that the
// shoot, the album and the thumbnails show the new pixels. A re-read keeps what belongs to the
// shoot rather than to the file.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

#include "core/text.h"
#include "photo/scan.h"
#include "studio/answers.h"
#include "studio/passes.h"
#include "studio/photo_files.h"
#include "studio/routes.h"
#include "studio/saving.h"
#include "studio/shoot.h"
#include "studio/studio.h"

namespace studio {

namespace fs = std::filesystem;

namespace {

// The value of Exec= in the [Desktop Entry] group; empty when there is none.
std::string execLine(const std::string& desktopFile) {
  std::ifstream in(desktopFile);
  std::string line;
  bool inEntry = false;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.starts_with("[")) {
      inEntry = line == "[Desktop Entry]";
      continue;
    }
    if (!inEntry) continue;
    auto eq = line.find('=');
    if (eq == std::string::npos || core::trim_space(line.substr(0, eq)) != "Exec") continue;
    return core::trim_space(line.substr(eq + 1));
  }
  return {};
}

// The Exec line as arguments: the entry file's own escapes undone, then split at spaces outside
// double quotes, with \" \` \$ \\ inside them.
std::vector<std::string> execArguments(const std::string& value) {
  std::string text;
  for (size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '\\' && i + 1 < value.size()) {
      char c = value[i + 1];
      if (c == 's' || c == 'n' || c == 't' || c == 'r' || c == '\\') {
        text += c == 's' ? ' ' : c == 'n' ? '\n' : c == 't' ? '\t' : c == 'r' ? '\r' : '\\';
        ++i;
        continue;
      }
    }
    text += value[i];
  }
  std::vector<std::string> args;
  std::string arg;
  bool inArg = false, quoted = false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (quoted) {
      if (c == '"') {
        quoted = false;
      } else if (c == '\\' && i + 1 < text.size() && std::string_view("\"`$\\").find(text[i + 1]) != std::string_view::npos) {
        arg += text[++i];
      } else {
        arg += c;
      }
    } else if (c == ' ' || c == '\t') {
      if (inArg) args.push_back(std::move(arg));
      arg.clear();
      inArg = false;
    } else if (c == '"') {
      quoted = inArg = true;
    } else {
      arg += c;
      inArg = true;
    }
  }
  if (inArg) args.push_back(std::move(arg));
  return args;
}

// The field codes filled in: the photo for %f %F %u %U, "%" for %%, nothing for the others. An
// argument that was a field code alone and stands for nothing is dropped. Without a file code
// the photo goes last.
std::vector<std::string> withPhoto(const std::vector<std::string>& args, const std::string& photoPath) {
  std::vector<std::string> out;
  bool placed = false;
  for (const auto& a : args) {
    std::string filled;
    bool codeOnly = a.size() == 2 && a[0] == '%';
    for (size_t i = 0; i < a.size(); ++i) {
      if (a[i] != '%' || i + 1 == a.size()) {
        filled += a[i];
        continue;
      }
      char code = a[++i];
      if (code == 'f' || code == 'F' || code == 'u' || code == 'U') {
        filled += photoPath;
        placed = true;
      } else if (code == '%') {
        filled += '%';
      }
    }
    if (!(codeOnly && filled.empty())) out.push_back(std::move(filled));
  }
  if (!placed) out.push_back(photoPath);
  return out;
}

void answerRefresh(Studio& s, Response& w, bool changed) {
  core::json::Value v = core::json::Value::object();
  {
    std::lock_guard lock(s.mu);
    v["shootKey"] = s.sess.shootKey;
  }
  v["changed"] = changed;
  sendJSON(w, v);
}

}  // namespace

std::optional<photo::Photo> photoFromPath(Studio& s, Response& w, const Request& r) {
  auto id = pathNumber(w, r, "id");
  if (!id) return std::nullopt;
  std::lock_guard lock(s.mu);
  const auto& shoot = s.sess.shoot;
  if (*id >= 0 && static_cast<size_t>(*id) < shoot.size()) return shoot[static_cast<size_t>(*id)];
  const auto& design = s.sess.design;
  if (*id >= 0 && design && static_cast<size_t>(*id) < design->photos.size() &&
      design->photos[static_cast<size_t>(*id)].Missing) {
    sendError(w, 404, "This photo is no longer in the album's folder.");
    return std::nullopt;
  }
  sendError(w, 404, "There is no photo with that number.");
  return std::nullopt;
}

std::optional<std::vector<std::string>> editorCommand(const std::string& editor, const std::string& photoPath) {
  struct stat st{};
  if (::stat(editor.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  if (editor.ends_with(".desktop")) {
    auto args = execArguments(execLine(editor));
    if (args.empty()) return std::nullopt;
    auto argv = withPhoto(args, photoPath);
    if (argv.empty() || argv[0].empty()) return std::nullopt;
    return argv;
  }
  if (::access(editor.c_str(), X_OK) != 0) return std::nullopt;
  return std::vector<std::string>{editor, photoPath};
}

void openInEditor(const std::string& editor, const std::string& photoPath) {
  if (auto argv = editorCommand(editor, photoPath)) (void)startProgram(*argv);
}

core::Result<bool> rereadPhoto(Studio& s, const std::string& folder, const photo::Photo& was) {
  photo::ScanOptions options;
  options.DecodeWhenNoPreview = true;
  photo::readResult read = photo::readSafely(was.Path, options);
  if (read.error) return core::fail(*read.error);
  const thumbCache cache{s.cacheRoot};
  for (int size : {kTraySize, kSpreadSize}) {
    std::error_code ec;
    fs::remove(cache.path(folder, was.Path, size), ec);
  }
  photo::Photo now = std::move(read.photo);
  now.ID = was.ID;
  now.Sharpness = was.Sharpness;
  now.Fingerprint = was.Fingerprint;
  now.Judged = was.Judged;
  if (now.Palette.empty()) {
    now.Palette = was.Palette;
    now.Scene = was.Scene;
  }
  // The correction stays while the camera's own time is the one it corrected.
  if (was.ClockFix.count() != 0 &&
      now.TakenAt.same_instant(was.TakenAt.add_ns(-was.ClockFix.count()))) {
    now.TakenAt = was.TakenAt;
    now.ClockFix = was.ClockFix;
  }
  (void)cache.ensure(folder, kTraySize, now);  // a missing copy is made when it is next shown

  std::lock_guard lock(s.mu);
  auto& shoot = s.sess.shoot;
  if (s.sess.folder != folder || was.ID < 0 || static_cast<size_t>(was.ID) >= shoot.size() ||
      shoot[static_cast<size_t>(was.ID)].Path != was.Path)
    return false;
  const auto at = static_cast<size_t>(was.ID);
  shoot[at] = now;
  if (s.sess.design && at < s.sess.design->photos.size()) {
    // The open album may be shared with a job's copy: it is replaced, never changed under it.
    auto changed = std::make_shared<album::Album>(*s.sess.design);
    changed->photos[at] = now;
    s.sess.design = std::move(changed);
  }
  s.sess.shootKey = newShootKey(folder);
  return true;
}

void handleEditPhoto(Studio& s, Response& w, const Request& r) {
  auto p = photoFromPath(s, w, r);
  if (!p) return;
  core::json::Value body;
  if (!readJSON(w, r, body)) return;
  std::string editor = core::trim_space(s.loadAppState().editor);
  if (editor.empty()) {
    showInFiles(p->Path);
  } else {
    if (!editorCommand(editor, p->Path))
      return sendError(w, 400, "The photo editor could not be found. Choose it again in Settings.");
    openInEditor(editor, p->Path);
  }
  w.status = 204;
}

void handleRefreshPhoto(Studio& s, Response& w, const Request& r) {
  auto p = photoFromPath(s, w, r);
  if (!p) return;
  std::string folder;
  {
    std::lock_guard lock(s.mu);
    folder = s.sess.folder;
  }
  auto stored = rereadPhoto(s, folder, *p);
  if (!stored) return sendError(w, 400, "The photo couldn't be read: " + stored.error().message());
  answerRefresh(s, w, *stored);
}

void handleRefreshChanged(Studio& s, Response& w, const Request&) {
  static std::mutex oneAtATime;
  std::lock_guard refreshing(oneAtATime);
  std::string folder;
  std::vector<photo::Photo> shoot;
  {
    std::lock_guard lock(s.mu);
    folder = s.sess.folder;
    shoot = s.sess.shoot;
  }
  const thumbCache cache{s.cacheRoot};
  bool changed = false;
  for (const auto& p : shoot) {
    if (!outOfDate(cache.path(folder, p.Path, kTraySize), p.Path)) continue;
    auto stored = rereadPhoto(s, folder, p);
    if (stored && *stored) changed = true;
  }
  answerRefresh(s, w, changed);
}

}  // namespace studio
