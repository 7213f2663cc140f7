/*
 * Keeps the list of albums in memory and mirrors it in one JSON file. Open and Reload fill the
 * list through readLibrary; Create, Add, Update and Remove hand an edit to Store::change, which
 * saves the new list before it replaces the old one. All and Get give out copies, so a caller's
 * changes to them reach the library only through the store. The mutex mu_ guards the list, and a
 * store with an empty path works without a file.
 */
#include "projects/projects.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "atomicfile/atomicfile.h"
#include "core/format.h"
#include "core/ids.h"
#include "core/log.h"

namespace projects {
namespace {

namespace json = core::json;

bool blank(std::string_view s) { return s.find_first_not_of(" \t\r\n\v\f") == std::string_view::npos; }

std::string trim(std::string_view s) {
  size_t b = s.find_first_not_of(" \t\r\n\v\f");
  // Blank text has no last character to look for, so it ends here as an empty string.
  if (b == std::string_view::npos) return {};
  size_t e = s.find_last_not_of(" \t\r\n\v\f");
  return std::string(s.substr(b, e - b + 1));
}

enum class ReadOutcome { Read, Missing };

// The records of a library file, or Missing when there is no file.
core::Result<std::pair<ReadOutcome, std::vector<Project>>> readLibrary(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    // A missing file is no error: Open and Reload then take the empty list, and the first
    // successful change writes the file.
    if (errno == ENOENT) return std::pair{ReadOutcome::Missing, std::vector<Project>{}};
    return core::fail(core::wrapf(core::os_error("open", path, errno), "reading your album library"));
  }
  std::string text;
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      // errno is saved first because close may change it.
      int err = errno;
      ::close(fd);
      return core::fail(core::wrapf(core::os_error("read", path, err), "reading your album library"));
    }
    if (n == 0) break;
    text.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);

  auto damaged = [](const core::Error& e) { return core::fail(core::wrapf(e, "your album library is damaged")); };
  auto v = json::parse(text);
  if (!v) return damaged(v.error());
  std::vector<Project> list;
  if (v->is_null()) return std::pair{ReadOutcome::Read, list};
  if (!v->is_array()) return damaged(core::errorf("the library is a JSON {}, not a list", v->type_name()));
  // One unreadable record fails the whole read. A shortened list would lose that record for good
  // at the next save, since change writes the full list.
  for (size_t i = 0; i < v->size(); ++i) {
    auto p = projectFromJSON((*v)[i]);
    if (!p) return damaged(core::wrapf(p.error(), "album {}", i + 1));
    list.push_back(std::move(*p));
  }
  // Records with an unusable id stay in the list, so saving writes them back; All and Get leave
  // them out.
  for (const auto& p : list) {
    if (!validID(p.id)) {
      core::logf("album library: the record {} has the unusable id {} and is left out of the list",
                 core::quote(p.name), core::quote(p.id));
    }
  }
  return std::pair{ReadOutcome::Read, std::move(list)};
}

const core::Error& badID() {
  static const core::Error e("That album's id is not valid.");
  return e;
}

}  // namespace

// Goes through text, so the value has the form the library file uses. It relies on to_text giving
// text that parse accepts.
core::json::Value toJSON(const Project& p) { return *json::parse(json::to_text(p)); }

core::Result<Project> projectFromJSON(const core::json::Value& v) {
  if (!v.is_null() && !v.is_object()) return core::fail(core::errorf("cannot read a JSON {} as an album", v.type_name()));
  return json::from_value<Project>(v);
}

bool validID(std::string_view id) { return core::is_hex(id, 16); }

// The ids made here must pass validID, or All would hide the new album and Get would not find it.
std::string newID() { return core::random_hex(8); }

// The file is read before the store is made, so a damaged library gives an error and no store that
// could save over it.
core::Result<std::shared_ptr<Store>> Open(const std::string& path) {
  auto read = readLibrary(path);
  if (!read) return core::fail(read.error());
  auto store = std::shared_ptr<Store>(new Store(path));
  store->list_ = std::move(read->second);
  return store;
}

std::shared_ptr<Store> Store::inMemory() { return std::shared_ptr<Store>(new Store(std::string())); }

core::Status Store::Reload() {
  if (path_.empty()) return {};
  auto read = readLibrary(path_);
  // A failed read leaves the list in memory as it was.
  if (!read) return core::fail(read.error());
  std::lock_guard lock(mu_);
  list_ = std::move(read->second);
  return {};
}

std::vector<Project> Store::All() const {
  std::vector<Project> out;
  {
    std::lock_guard lock(mu_);
    out.reserve(list_.size());
    for (const auto& p : list_) {
      if (validID(p.id)) out.push_back(p);
    }
  }
  // Sorting works on the copies, after the lock is released. Last opened comes first, and albums
  // opened at the same moment keep their order in the library.
  std::stable_sort(out.begin(), out.end(),
                   [](const Project& a, const Project& b) { return a.openedAt.after(b.openedAt); });
  return out;
}

std::optional<Project> Store::Get(std::string_view id) const {
  if (!validID(id)) return std::nullopt;
  std::lock_guard lock(mu_);
  for (const auto& p : list_) {
    if (p.id == id) return p;
  }
  return std::nullopt;
}

// Names are trimmed before the checks, so one made of spaces is refused. If saving fails, the new
// project is still returned but is not in the list, so callers must look at the status.
std::pair<Project, core::Status> Store::Create(std::string name, std::string client, std::string folder,
                                               const std::string& sizeName) {
  name = trim(name);
  folder = trim(folder);
  client = trim(client);
  if (name.empty()) return {Project{}, core::fail("Give the album a name.")};
  if (folder.empty()) return {Project{}, core::fail("Choose the folder with the photos.")};
  Project p;
  p.status = StatusDesigning;
  p.coverId = -1;
  p.id = newID();
  p.name = std::move(name);
  p.client = std::move(client);
  p.folder = std::move(folder);
  p.sizeName = sizeName;
  p.createdAt = core::Time::now();
  p.openedAt = p.createdAt;
  auto s = change([&](std::vector<Project> list) {
    list.push_back(p);
    return list;
  });
  return {p, s};
}

core::Status Store::Add(const Project& p) {
  if (p.id.empty() || blank(p.name)) return core::fail("That album has no name.");
  if (!validID(p.id)) return core::fail(badID());
  // An album whose id is already there is replaced, and the new record moves to the end of the
  // list.
  return change([&](std::vector<Project> list) {
    std::vector<Project> out;
    out.reserve(list.size() + 1);
    for (auto& q : list) {
      if (q.id != p.id) out.push_back(std::move(q));
    }
    out.push_back(p);
    return out;
  });
}

// edit runs while change holds mu_, so it must not call back into the store. An unknown id is no
// error: the list is saved unchanged.
core::Status Store::Update(std::string_view id, const std::function<void(Project&)>& edit) {
  if (!validID(id)) return core::fail(badID());
  return change([&](std::vector<Project> list) {
    for (auto& p : list) {
      if (p.id == id) edit(p);
    }
    return list;
  });
}

// Removing an id that is not in the list also succeeds.
core::Status Store::Remove(std::string_view id) {
  if (!validID(id)) return core::fail(badID());
  return change([&](std::vector<Project> list) {
    std::vector<Project> out;
    out.reserve(list.size());
    for (auto& p : list) {
      if (p.id != id) out.push_back(std::move(p));
    }
    return out;
  });
}

// The lock is held from the copy to the swap, so two changes cannot overwrite each other. If the
// write fails, the function returns before the swap and memory keeps the old list.
core::Status Store::change(const std::function<std::vector<Project>(std::vector<Project>)>& edit) {
  std::lock_guard lock(mu_);
  std::vector<Project> next = edit(list_);
  if (!path_.empty()) {
    std::string text = json::to_text(next, 2);
    // The library's folder is the data folder, private to the photographer when it is made here.
    if (auto s = atomicfile::Write(path_, text, 0644, 0700); !s) return s;
    // Earlier versions wrote through a fixed "<file>.new"; one left by an interrupted write goes.
    ::unlink((path_ + ".new").c_str());
  }
  list_ = std::move(next);
  return {};
}

}  // namespace projects
