/*
 * Builds the desktop entries that launch the program at sign-in and for its link scheme, and puts
 * them in the user's config and data folders. Plain string functions produce the whole text first;
 * startAtSignIn and handleSchemeLinks check the program's path, look up the folders and pass the
 * result to atomicfile::Write. An empty path is accepted throughout and becomes the bare command
 * name.
 */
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
  // The order of the two passes matters: the second must also double the backslashes the first one
  // adds. So a$b becomes "a\$b" and then "a\\$b", and a single backslash in the path ends up as
  // four.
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

// The key of a "key=value" line, without the spaces around it.
std::string_view keyOf(std::string_view line) {
  size_t eq = line.find('=');
  // A line without '=' yields an empty key, which matches no real one. The result points into the
  // caller's text.
  if (eq == std::string_view::npos) return {};
  std::string_view k = line.substr(0, eq);
  while (!k.empty() && k.back() == ' ') k.remove_suffix(1);
  while (!k.empty() && k.front() == ' ') k.remove_prefix(1);
  return k;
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
  // The lower-cased copy serves only this test. A path with this folder in any letter case returns
  // success with nothing written.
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
  // readlink adds no terminator and cuts a long path silently, so a completely filled buffer
  // counts as failure; 4095 bytes is the longest path accepted.
  if (n <= 0 || static_cast<size_t>(n) >= path.size()) return "";
  path.resize(static_cast<size_t>(n));
  return path;
}

// The %u stays outside execArgument, which would double its percent sign and turn the field code
// into literal text.
std::string schemeHandlerEntry(const std::string& exe) {
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=Tessavine\n"
         "GenericName=Photo book designer\n"
         "Comment=Turn the photos of a shoot into a printed album\n"
         "Exec=" + (exe.empty() ? std::string("tessavine") : execArgument(exe)) + " %u\n"
         "Icon=tessavine\n"
         "Terminal=false\n"
         "Categories=Graphics;Photography;\n"
         "MimeType=x-scheme-handler/tessavine;\n"
         "StartupNotify=true\n";
}

// Only the first matching key in the section is replaced; later duplicates there are dropped, and
// the same key under other headers is kept. Text that already has the line once comes back
// unchanged if it ends in a newline.
std::string withSchemeDefault(std::string_view mimeapps) {
  constexpr std::string_view kSection = "[Default Applications]";
  constexpr std::string_view kKey = "x-scheme-handler/tessavine";
  const std::string line = std::string(kKey) + "=tessavine.desktop";
  std::string out;
  bool inSection = false, sectionSeen = false, written = false;
  size_t at = 0;
  while (at < mimeapps.size()) {
    size_t end = mimeapps.find('\n', at);
    std::string_view l = mimeapps.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
    at = end == std::string_view::npos ? mimeapps.size() : end + 1;
    if (!l.empty() && l.front() == '[') {
      // The next header closes the section, so a key not found by then goes in directly before
      // that header, after any blank lines.
      if (inSection && !written) out += line + "\n", written = true;
      inSection = l == kSection;
      sectionSeen = sectionSeen || inSection;
    } else if (inSection && keyOf(l) == kKey) {
      if (!written) out += line + "\n", written = true;
      continue;
    }
    out += l;
    out += '\n';
  }
  if (inSection && !written) out += line + "\n", written = true;
  if (!sectionSeen) {
    if (!out.empty() && !out.ends_with("\n\n")) out += '\n';
    out += std::string(kSection) + "\n" + line + "\n";
  }
  return out;
}

core::Status handleSchemeLinks(const std::string& exe) {
  // Taking unsigned char keeps UTF-8 bytes from 0x80 up from comparing as negative and being
  // refused as control characters.
  if (std::any_of(exe.begin(), exe.end(), [](unsigned char c) { return c < 0x20; })) {
    return core::fail(core::errorf("the program's path {} can't be written in a desktop entry", core::quote(exe)));
  }
  auto data = folders::userDataFolder();
  auto config = folders::userConfigFolder();
  if (!data || !config) return core::fail(core::errorf("no data or config folder for the user"));
  namespace fs = std::filesystem;
  std::string entry = (fs::path(*data) / "applications" / "tessavine.desktop").string();
  // The entry goes first: if it fails, mimeapps.list is not made to name a desktop file that was
  // never written.
  if (auto st = atomicfile::Write(entry, schemeHandlerEntry(exe), 0644, 0755); !st) return st;
  std::string list = (fs::path(*config) / "mimeapps.list").string();
  std::string was = atomicfile::ReadWhole(list).value_or("");
  std::string now = withSchemeDefault(was);
  if (now == was) return {};
  return atomicfile::Write(list, now, 0644, 0755);
}

}  // namespace desktop
