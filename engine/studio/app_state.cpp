/*
 * Loads, changes and saves the settings and sign-in kept in app.json, and keeps the local token
 * secret beside it. A save moves the token into the keychain, enciphers the JSON text, puts an
 * unreadable old file aside and then writes; a load takes the same steps backwards. The change
 * lock is taken first and the file lock inside it, just around the file operations. The Studio
 * methods add the data folder and a callback that passes a successful save on to the running
 * service.
 */
#include "studio/app_state.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <filesystem>
#include <mutex>
#include <shared_mutex>

#include "atomicfile/atomicfile.h"
#include "core/ids.h"
#include "secrets/cipher.h"
#include "studio/studio.h"

namespace studio {
namespace {

namespace json = core::json;

// Around single file operations on app.json: read under the shared side, keep-aside and write
// under the exclusive side.
std::shared_mutex appStateLock;
// Around every whole save and every read-change-save, so that they happen one after another.
// Recursive because a change saves while holding it.
std::recursive_mutex appStateChangeLock;

std::string appPath(const std::string& data) { return (std::filesystem::path(data) / "app.json").string(); }

constexpr std::string_view kSpace = " \t\r\n\v\f";

// The result is a view into the argument, so the caller must keep those bytes alive. Text of
// nothing but blanks gives an empty view.
std::string_view trimmed(std::string_view s) {
  size_t b = s.find_first_not_of(kSpace);
  if (b == std::string_view::npos) return {};
  size_t e = s.find_last_not_of(kSpace);
  return s.substr(b, e - b + 1);
}

// An empty file gives an empty string, while nothing is returned for a file that can't be opened
// or fails midway, so a half-read file is not taken for a whole one.
std::optional<std::string> readFile(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string out;
  char buf[16384];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return out;
}


}  // namespace

// Going through the text gives the same members as the file, with the empty ones left out.
json::Value appStateJSON(const appState& s) { return *json::parse(json::to_text(s)); }

appState appStateFromJSON(const json::Value& v) {
  appState s;
  json::read_each(v, s);
  return s;
}

int autosaveInterval(int storedSeconds) {
  switch (storedSeconds) {
    case 3:
    case 10:
    case 30:
    case 60:
    case 300: return storedSeconds;
    default: return 3;
  }
}

// A leading brace alone marks plain text; whether the JSON is whole is not checked here. Anything
// else goes to the cipher untrimmed.
std::optional<std::string> unpackPrefs(const std::string& data, std::string_view bytes) {
  std::string_view t = trimmed(bytes);
  if (!t.empty() && t.front() == '{') return std::string(t);
  return secrets::unlockBytes(data, bytes);
}

appState loadAppStateAt(const std::string& data) {
  std::optional<std::string> bytes;
  {
    std::shared_lock lock(appStateLock);
    bytes = readFile(appPath(data));
  }
  appState s;
  if (bytes) {
    if (auto text = unpackPrefs(data, *bytes)) {
      // The whole text must be one JSON value: a cut-off or padded file reads as empty.
      auto v = json::Value::parse(*text, nullptr, false);
      if (!v.is_discarded()) s = appStateFromJSON(v);
    }
  }
  // An item the keychain no longer gives up reads as an empty token, that is signed out, while the
  // account record stays. A sealed token takes the place of a plain one.
  if (!s.tokenSealed.empty()) s.token = secrets::openSecret(data, s.tokenSealed).value_or("");
  return s;
}

core::Status saveAppStateAt(const std::string& data, const appState& s,
                            const std::function<void(const appState&)>& saved) {
  std::lock_guard change(appStateChangeLock);
  appState c = s;
  // Drops the name that came with the loaded state; it is written again only if sealing works this
  // time. When sealing fails, the token stays in the copy and goes into the file.
  c.tokenSealed.clear();
  if (!c.token.empty()) {
    if (auto sealed = secrets::sealSecret(data, c.token)) {
      c.token.clear();
      c.tokenSealed = *sealed;
    }
  } else {
    secrets::forgetSecret(data);
  }
  std::string text = json::to_text(c, 2);
  // Without a file key the settings are written as plain text rather than lost.
  std::string bytes = secrets::lockBytes(data, text).value_or(text);
  core::Status written;
  {
    std::unique_lock lock(appStateLock);
    // Has to come before the write, which replaces the bytes it would keep. It reads the file
    // directly, since loadAppStateAt would take appStateLock a second time and hang.
    keepAsideAt(data);
    written = atomicfile::Write(appPath(data), bytes);
  }
  if (!written) return written;
  // Gets the caller's state and not the copy, whose token was cleared once sealed: noteSavedState
  // would take that for a sign-out.
  if (saved) saved(s);
  return {};
}

core::Status changeAppStateAt(const std::string& data, const std::function<void(appState&)>& edit,
                              const std::function<void(const appState&)>& saved) {
  std::lock_guard change(appStateChangeLock);
  appState s = loadAppStateAt(data);
  edit(s);
  return saveAppStateAt(data, s, saved);
}

void lockOldPrefsAt(const std::string& data) {
  std::string path = appPath(data);
  auto bytes = readFile(path);
  if (!bytes) return;
  std::string_view t = trimmed(*bytes);
  if (t.empty() || t.front() != '{') return;
  auto sealed = secrets::lockBytes(data, t);
  if (!sealed) return;
  (void)atomicfile::Write(path, *sealed);
}

void keepAsideAt(const std::string& data) {
  std::string path = appPath(data);
  auto bytes = readFile(path);
  if (!bytes || bytes->empty()) return;
  // Damaged plain text counts as readable here, because unpackPrefs looks only at the brace.
  if (unpackPrefs(data, *bytes)) return;
  (void)atomicfile::Write(path + ".old", *bytes);
}

std::string thisComputerAt(const std::string& data, const std::function<void(const appState&)>& saved) {
  std::lock_guard change(appStateChangeLock);
  appState s = loadAppStateAt(data);
  if (s.computer.size() < 16) {
    s.computer = core::new_computer_id();
    (void)saveAppStateAt(data, s, saved);
  }
  return s.computer;
}

std::string hostName() {
  char buf[HOST_NAME_MAX + 1] = {};
  // The buffer starts zeroed and its last byte is held back, so a name cut to fit still ends in a
  // zero.
  if (::gethostname(buf, sizeof buf - 1) != 0) return {};
  return buf;
}

std::string localSecret(const std::string& data) {
  std::string path = (std::filesystem::path(data) / "secret.key").string();
  if (auto bytes = readFile(path); bytes && bytes->size() >= 32) {
    // A secret that others may read is no secret: an older file made with looser
    // permissions is closed to the owner.
    struct stat st {};
    // For example 0644 has bits in 077 and becomes 0600; the owner's own bits stay as they are.
    if (::stat(path.c_str(), &st) == 0 && (st.st_mode & 077) != 0) ::chmod(path.c_str(), st.st_mode & 0700);
    return *bytes;
  }
  std::string secret = core::random_hex(32);
  // The write makes a missing data folder private (0700) and the file 0600.
  (void)atomicfile::Write(path, secret);
  return secret;
}

// ---- the service's side ----

appState Studio::loadAppState() { return loadAppStateAt(data); }

// Runs inside the change lock, so the flag follows the order of the writes. It is set before the
// wake-ups, so that woken work finds the new value.
void Studio::noteSavedState(const appState& s) {
  hasAccount.store(!s.token.empty());
  syncing.wake();
  // A sign-in needn't wait out the pause that a check made while signed out began.
  if (!s.token.empty()) updates.wake();
}

core::Status Studio::saveAppState(const appState& s) {
  return saveAppStateAt(data, s, [this](const appState& saved) { noteSavedState(saved); });
}

core::Status Studio::changeAppState(const std::function<void(appState&)>& edit) {
  return changeAppStateAt(data, edit, [this](const appState& saved) { noteSavedState(saved); });
}

void Studio::lockOldPrefs() { lockOldPrefsAt(data); }

void Studio::keepAside() { keepAsideAt(data); }

std::pair<std::string, std::string> Studio::thisComputer() {
  std::string id = thisComputerAt(data, [this](const appState& saved) { noteSavedState(saved); });
  return {id, hostName()};
}

}  // namespace studio
