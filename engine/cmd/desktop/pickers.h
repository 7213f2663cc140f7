#pragma once
// The native open panels through which the service asks the user for a folder, a picture, a photo
// app or photos. What each panel shows is plain data, so that a fake chooser can stand in for the
// shell's in tests.
#include <functional>
#include <string>
#include <vector>

#include "core/error.h"

namespace desktop {

struct Panel {
  std::string title;
  std::string message;
  std::string button;
  bool folders = false;   // a folder is chosen instead of files
  bool several = false;   // several files at once
  std::string filterName;  // empty: no filter
  std::vector<std::string> patterns;
  std::vector<std::string> mimeTypes;
  std::string start;  // the folder the panel opens in; empty: the shell's choice
};

// Shows a panel and gives the chosen paths (none when the user cancels), or the panel's error.
using Chooser = std::function<core::Result<std::vector<std::string>>(const Panel&)>;

// The path when it names an existing folder, else the empty text.
std::string existingFolder(const std::string& path);

struct Pickers {
  std::function<std::string(const std::string& start)> folder;
  std::function<std::string()> picture;
  std::function<std::string()> program;
  std::function<core::Result<std::vector<std::string>>(const std::string& start)> photos;
};

// The four pickers over a chooser. A single-item picker gives the chosen path, or the empty text
// when the user cancels or the panel fails; the photos picker passes the panel's error on.
Pickers pickersOver(Chooser choose);

}  // namespace desktop
