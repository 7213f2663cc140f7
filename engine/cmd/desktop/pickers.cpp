/*
 * Turns one chooser function into four pickers, each of which fills a Panel with its own wording
 * and filters, calls the chooser and shapes the answer. Folder, picture and program fold cancel
 * and error into the empty text, while photos returns the chooser's result whole. Start folders
 * are checked at each call, not when the pickers are built.
 */
#include "desktop/pickers.h"

#include <filesystem>
#include <system_error>
#include <utility>

namespace desktop {
namespace {

const std::vector<std::string> picturePatterns = {"*.jpg", "*.jpeg", "*.png"};

std::string firstOrEmpty(const core::Result<std::vector<std::string>>& chosen) {
  // The error test comes first because a failed result holds no list; a cancelled panel gives an
  // empty one, which has no front().
  if (!chosen || chosen->empty()) return {};
  return chosen->front();
}

}  // namespace

std::string existingFolder(const std::string& path) {
  std::error_code ec;
  // With ec passed, a failed lookup gives false instead of throwing, so it ends as the empty text,
  // as a plain file does.
  return !path.empty() && std::filesystem::is_directory(path, ec) ? path : std::string();
}

Pickers pickersOver(Chooser choose) {
  Pickers p;
  // Each lambda holds its own copy of the chooser, but anything the chooser points to must outlive
  // the pickers.
  p.folder = [choose](const std::string& start) {
    Panel panel{.title = "Choose the folder with your photos",
                .message = "Choose the folder with your photos: only the photos you want in the album.",
                .button = "Use this folder",
                .folders = true,
                .start = existingFolder(start)};
    return firstOrEmpty(choose(panel));
  };
  p.picture = [choose] {
    Panel panel{.title = "Choose the lab's cover template",
                .message = "Choose the lab's cover template: a JPEG or PNG picture.",
                .button = "Use this picture",
                .filterName = "Pictures (*.jpg, *.png)",
                .patterns = picturePatterns};
    return firstOrEmpty(choose(panel));
  };
  p.photos = [choose](const std::string& start) {
    Panel panel{.title = "Choose the photos to add to this album",
                .message = "Choose the photos to add to this album.",
                .button = "Add photos",
                .several = true,
                .filterName = "Photos (*.jpg, *.png)",
                .patterns = picturePatterns,
                .start = existingFolder(start)};
    return choose(panel);
  };
  // On this system an app is a program file or its launcher entry.
  p.program = [choose] {
    Panel panel{.title = "Choose your photo app",
                .message = "Choose the app you edit photos in, such as Photoshop or Lightroom.",
                .button = "Use this app",
                .filterName = "Apps",
                .patterns = {"*.desktop"},
                .mimeTypes = {"application/x-executable", "application/x-sharedlib", "application/x-shellscript"},
                .start = existingFolder("/usr/share/applications")};
    return firstOrEmpty(choose(panel));
  };
  return p;
}

}  // namespace desktop
