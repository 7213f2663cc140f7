// Account data on a shared computer: the hand-over when another account signs in, the check-in
// and signing out here.
#include "studio/account_data.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>

#include "atomicfile/atomicfile.h"
#include "core/format.h"
#include "core/json.h"
#include "core/log.h"
#include "folders/folders.h"
#include "studio/studio.h"

namespace studio {
namespace fs = std::filesystem;

namespace {

std::mutex renameMu;
std::function<core::Status(const std::string&, const std::string&)> renameHook;

core::Status renameItem(const std::string& from, const std::string& to) {
  {
    std::lock_guard lock(renameMu);
    if (renameHook) return renameHook(from, to);
  }
  if (::rename(from.c_str(), to.c_str()) != 0) return core::fail(core::os_error("rename", from, errno));
  return {};
}

bool present(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

// A name beside `path` that nothing holds yet.
std::string asideName(const std::string& path) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::system_clock::now().time_since_epoch())
                      .count();
  std::string base = path + ".replaced-" + std::to_string(ms);
  std::string name = base;
  for (int n = 1; present(name); ++n) name = base + "-" + std::to_string(n);
  return name;
}

}  // namespace

bool safeAccountID(std::string_view id) {
  if (id.empty()) return false;
  for (char c : id) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    if (!ok) return false;
  }
  return true;
}

void useRenameForMoves(std::function<core::Status(const std::string&, const std::string&)> rename) {
  std::lock_guard lock(renameMu);
  renameHook = std::move(rename);
}

core::Status moveAccountData(const std::string& from, const std::string& to, moveJournal& done,
                             const journalKeeper& keep) {
  if (auto made = atomicfile::MakeFolders(to, 0700); !made) return made;
  auto rename = [&](const std::string& a, const std::string& b) -> core::Status {
    done.push_back({a, b});
    if (keep) {
      if (auto kept = keep(done); !kept) {
        done.pop_back();
        return kept;
      }
    }
    return renameItem(a, b);
  };
  for (std::string_view item : kAccountItems) {
    const std::string src = (fs::path(from) / item).string();
    const std::string dst = (fs::path(to) / item).string();
    if (!present(src)) continue;
    if (present(dst)) {
      std::error_code ec;
      if (fs::is_empty(dst, ec) && !ec) {
        fs::remove(dst, ec);
      }
      if (present(dst)) {
        // What is there may be the only copy of someone's work: it goes aside, never away.
        if (auto moved = rename(dst, asideName(dst)); !moved) return moved;
      }
    }
    if (auto moved = rename(src, dst); !moved) return moved;
  }
  return {};
}

void undoMoves(const moveJournal& done) {
  for (auto it = done.rbegin(); it != done.rend(); ++it) {
    // Noted but never made: the program stopped, or the rename failed, before it.
    if (!present(it->to) || present(it->from)) continue;
    // The folder it came from may have been removed after it emptied.
    (void)atomicfile::MakeFolders(fs::path(it->from).parent_path().string(), 0700);
    if (auto back = renameItem(it->to, it->from); !back) {
      core::logf("an account item couldn't be put back from {} to {}: {}", core::quote(it->to), core::quote(it->from),
                 back.error().message());
    }
  }
}

namespace {

std::string markPath(const std::string& data) { return (fs::path(data) / kHandOverMark).string(); }

// A path inside the data folder as the mark keeps it: relative, so that a data folder moved
// across with the program's folders still finds its items.
std::string inData(const std::string& data, const std::string& path) {
  return fs::path(path).lexically_relative(data).string();
}

core::Status keepMark(const std::string& data, const std::string& from, const std::string& to,
                      const moveJournal& done) {
  core::json::Writer w;
  w.begin_object();
  w.key("from");
  w.value(from);
  w.key("to");
  w.value(to);
  w.key("moves");
  w.begin_array();
  for (const movedItem& m : done) {
    w.begin_array();
    w.value(inData(data, m.from));
    w.value(inData(data, m.to));
    w.end_array();
  }
  w.end_array();
  w.end_object();
  return atomicfile::Write(markPath(data), w.take(), 0600, 0700);
}

void dropMark(const std::string& data) {
  if (::unlink(markPath(data).c_str()) != 0 && errno != ENOENT) {
    core::logf("the hand-over mark couldn't be removed: {}", core::errno_text(errno));
  }
}

// A path of the mark back inside the data folder; none for anything that would lead out of it.
std::optional<std::string> fromMark(const std::string& data, const core::json::Value& v) {
  if (!v.is_string()) return std::nullopt;
  fs::path rel(v.get<std::string>());
  if (rel.empty() || rel.is_absolute()) return std::nullopt;
  for (const auto& part : rel)
    if (part == "..") return std::nullopt;
  return (fs::path(data) / rel).string();
}

struct handOverMark {
  std::string to;
  moveJournal moves;
};

core::Result<handOverMark> readMark(const std::string& data, const std::string& text) {
  auto v = core::json::parse(text);
  if (!v) return core::fail(v.error());
  handOverMark m;
  if (auto got = core::json::get(*v, "to", m.to); !got) return core::fail(got.error());
  const core::json::Value* moves = core::json::find(*v, "moves");
  if (moves == nullptr || !moves->is_array()) return core::fail("the mark lists no moves");
  for (const auto& move : *moves) {
    bool pair = move.is_array() && move.size() == 2;
    auto from = pair ? fromMark(data, move[0]) : std::nullopt;
    auto to = pair ? fromMark(data, move[1]) : std::nullopt;
    if (!from || !to) return core::fail("a move of the mark is no path inside the data folder");
    m.moves.push_back({*from, *to});
  }
  return m;
}

}  // namespace

void settleHandOver(Studio& s) {
  auto text = atomicfile::ReadWhole(markPath(s.data));
  if (!text) return;
  auto mark = readMark(s.data, *text);
  if (!mark) {
    // Nothing can be put back by it; the items stay where they are.
    core::logf("the mark of an interrupted hand-over couldn't be read: {}", mark.error().message());
    dropMark(s.data);
    return;
  }
  // The new owner is noted in app.json only once every item has moved.
  if (s.loadAppState().dataOwner != mark->to) {
    undoMoves(mark->moves);
    core::logf("a hand-over of this computer's albums to another account was interrupted and has been undone");
  }
  dropMark(s.data);
}

core::Result<std::string> Studio::stashFolder(const std::string& id) const {
  if (!safeAccountID(id)) return core::fail(core::errorf("the account id {} can't name a folder", core::quote(id)));
  return (fs::path(data) / "accounts" / id).string();
}

core::Status Studio::adoptDataOf(const std::string& id) {
  appState st = loadAppState();
  if (st.dataOwner == id) return {};
  auto theirs = stashFolder(id);
  if (!theirs) return core::fail(theirs.error());
  if (st.dataOwner.empty()) {
    // The items already here become this account's.
    return changeAppState([&](appState& now) { now.dataOwner = id; });
  }
  auto owners = stashFolder(st.dataOwner);
  if (!owners) return core::fail(owners.error());

  if (auto saved = autosaveNow(); !saved) {
    core::logf("the open album couldn't be saved before the hand-over: {}", saved.error().message());
  }
  {
    std::lock_guard lock(mu);
    sess = freshSession();
  }
  // The journal is on the disk before each rename: a start after a kill part-way puts it back.
  const std::string from = st.dataOwner;
  journalKeeper keep = [&](const moveJournal& j) { return keepMark(data, from, id, j); };
  moveJournal done;
  auto moved = keepMark(data, from, id, done);
  if (moved) moved = moveAccountData(data, *owners, done, keep);
  if (moved) moved = moveAccountData(*theirs, data, done, keep);
  if (moved) {
    std::error_code ec;
    fs::remove(*theirs, ec);  // only an empty folder goes
    moved = changeAppState([&](appState& now) { now.dataOwner = id; });
  }
  if (!moved) {
    undoMoves(done);
    dropMark(data);
    return moved;
  }
  dropMark(data);
  reloadLibrary();
  return {};
}

void Studio::reloadLibrary() {
  if (library) {
    if (auto r = library->Reload(); !r) core::logf("the album library couldn't be read again: {}", r.error().message());
  }
  if (forgetSyncedShoots) forgetSyncedShoots();
}

std::string Studio::cloudHomeFolder() const {
  if (const char* v = std::getenv("TESSAVINE_ALBUMS_FOLDER"); v != nullptr && *v != '\0') return v;
  auto pictures = folders::userPicturesFolder();
  if (!pictures) return "";
  return (fs::path(*pictures) / "Tessavine").string();
}

void Studio::CheckIn() {
  if (wakeLoops) wakeLoops();
  appState st = loadAppState();
  if (st.token.empty() || !accounts) return;
  accountWork.go("check in", [this, token = st.token] { checkInNow(token); });
}

void Studio::checkInNow(const std::string& token) {
  auto me = accounts->Me(token);
  if (!me && me.error().is(accounts::ErrSessionExpired())) hasAccount.store(false);
}

appState Studio::signOutHere(appState st) {
  if (!st.token.empty() && accounts) {
    accountWork.go("log out online", [api = accounts, token = st.token] { (void)api->LogOut(token); });
  }
  auto clear = [](appState& s) {
    s.token.clear();
    s.account = {};
  };
  clear(st);
  if (auto saved = changeAppState(clear); !saved) {
    // The token may still be in the file, but this run is signed out all the same.
    hasAccount.store(false);
    core::logf("signing out here couldn't be saved: {}", saved.error().message());
  }
  return st;
}

}  // namespace studio
