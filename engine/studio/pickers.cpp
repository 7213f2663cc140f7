// Picking a folder or a picture, and what a folder holds before a shoot opens from it.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "core/child.h"
#include "core/text.h"
#include "photo/scan.h"
#include "studio/shoot.h"
#include "studio/studio.h"

namespace studio {

namespace fs = std::filesystem;

namespace {

// Asks for a folder or a picture through a zenity dialog, and lists or counts the photos in a
// folder. A dialog runs as a child process whose trimmed output is the chosen path; no display, a
// failed start and a cancelled choice all come back as an empty string. The folder dialog starts
// beside the first album of the library or, with an empty library, beside the open one. Functions
// set on the studio take the place of the dialogs.
bool hasDisplay() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* v = std::getenv(name);
    if (v && *v) return true;
  }
  return false;
}

// Runs the program with its arguments (never through a shell) and gives what it printed; none
// when it could not start or did not end well (a cancelled dialog ends with 1).
std::optional<std::string> printedBy(std::vector<std::string> args) {
  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0) return std::nullopt;
  // The child has its own copy of the write end. The parent closes its copy right after, or the
  // read loop would never see the end of the output.
  auto pid = core::startChild(args, out[1]);
  ::close(out[1]);
  if (!pid) {
    ::close(out[0]);
    return std::nullopt;
  }
  std::string text;
  char buf[4096];
  for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) != 0;) {
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    text.append(buf, static_cast<size_t>(n));
  }
  ::close(out[0]);
  int status = 0;
  // The child is waited for even after a failed read, so it does not stay behind as a zombie.
  while (::waitpid(*pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return text;
}

std::string dialog(std::vector<std::string> args, bool folder) {
  if (!hasDisplay()) return {};
  auto out = printedBy(std::move(args));
  return out ? pickedPath(std::move(*out), folder) : std::string();
}

}  // namespace

std::string pickedPath(std::string out, bool folder) {
  out = core::trim_space(out);
  // "/photos/june/" becomes "/photos/june", while "/" stays as it is.
  if (folder && out.size() > 1 && out.ends_with('/')) out.pop_back();
  return out;
}

std::string chooseFolder(const std::string& start) {
  std::vector<std::string> args = {"zenity", "--file-selection", "--directory",
                                   "--title=Choose the folder with your photos"};
  if (!start.empty()) args.push_back("--filename=" + start + "/");
  return dialog(std::move(args), true);
}

std::string chooseImage() {
  return dialog({"zenity", "--file-selection", "--title=Choose the lab's cover template",
                 "--file-filter=JPEG or PNG | *.jpg *.JPG *.jpeg *.JPEG *.png *.PNG"},
                false);
}

std::string chooseFolder(Studio& s) {
  std::string start = whereShootsLive(s);
  return s.pickFolder ? s.pickFolder(start) : chooseFolder(start);
}

std::string chooseImage(Studio& s) { return s.pickPicture ? s.pickPicture() : chooseImage(); }

std::string whereShootsLive(Studio& s) {
  std::string folder;
  {
    // The lock covers only this copy, so it is free again while the dialog waits for an answer.
    std::lock_guard lock(s.mu);
    folder = s.sess.folder;
  }
  if (auto all = s.library->All(); !all.empty()) folder = all.front().folder;
  if (folder.empty()) return {};
  // An album in "/photos/june" makes the dialog start in "/photos", where its sibling folders are.
  fs::path parent = fs::path(folder).parent_path();
  std::error_code ec;
  if (parent.empty() || !fs::is_directory(parent, ec)) return {};
  return parent.string();
}

std::vector<std::string> photoFiles(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return {};
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) return {};
    std::string name = it->path().filename().string();
    // A folder that is named like a photo, such as "a.jpg", is left out.
    if (photo::IsPhotoFile(name) && !it->is_directory(ec)) names.push_back(std::move(name));
  }
  // Directory order is unspecified; sorting by bytes makes it stable, with "IMG_10.jpg" before
  // "IMG_2.jpg".
  std::sort(names.begin(), names.end());
  return names;
}

int64_t countPhotos(const std::string& folder) { return static_cast<int64_t>(photoFiles(folder).size()); }

}  // namespace studio
