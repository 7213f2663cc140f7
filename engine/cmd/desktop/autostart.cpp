#include "desktop/autostart.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "atomicfile/atomicfile.h"
#include "core/format.h"
#include "folders/folders.h"

namespace desktop {
namespace {

// One argument of an Exec line: quoted, with the characters the entry format reserves inside
// quotes escaped, then the value escapes of every entry string ("\\") and the field codes ("%%").
std::string execArgument(const std::string& arg) {
  std::string quoted = "\"";
  for (char c : arg) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    quoted += c;
  }
  quoted += '"';
  std::string value;
  for (char c : quoted) {
    if (c == '\\') value += "\\\\";
    else if (c == '%') value += "%%";
    else value += c;
  }
  return value;
}

}  // namespace

std::string autostartEntry(const std::string& exe) {
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=Tessavine\n"
         "Exec=" + (exe.empty() ? std::string("tessavine") : execArgument(exe)) + " --background\n"
         "Icon=tessavine\n"
         "Terminal=false\n"
         "X-GNOME-Autostart-enabled=true\n";
}

core::Status startAtSignIn(const std::string& exe) {
  std::string lower = exe;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  if (lower.find("/windowsapps/") != std::string::npos) return {};
  // A line break in the path would end the Exec line early.
  if (std::any_of(exe.begin(), exe.end(), [](unsigned char c) { return c < 0x20; })) {
    return core::fail(core::errorf("the program's path {} can't be written in an autostart entry", core::quote(exe)));
  }
  auto config = folders::userConfigFolder();
  if (!config) return core::fail(core::errorf("no config folder: neither XDG_CONFIG_HOME nor HOME is an absolute path"));
  std::string path = (std::filesystem::path(*config) / "autostart" / "tessavine.desktop").string();
  return atomicfile::Write(path, autostartEntry(exe), 0644, 0755);
}

std::string ownExecutable() {
  std::string path(4096, '\0');
  ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size());
  if (n <= 0 || static_cast<size_t>(n) >= path.size()) return "";
  path.resize(static_cast<size_t>(n));
  return path;
}

}  // namespace desktop
