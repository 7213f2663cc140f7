#pragma once
// The photographer's library of albums: one record per album, all held in memory by one Store
// and written as a whole to one JSON file (projects.json in the data folder).
//
// Every change copies the list, edits the copy, writes the whole file through a temporary file
// and a rename, and only then makes the copy the store's list: the list in memory never holds a
// change that did not reach the disk.
#include <array>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/error.h"
#include "core/json.h"
#include "core/json_fields.h"
#include "core/timeval.h"

namespace projects {

// The album's progress as the library shows it.
using Status = std::string;
inline const Status StatusDesigning = "designing";
inline const Status StatusWithClient = "with client";
inline const Status StatusChangesAsked = "changes asked";
inline const Status StatusApproved = "approved";
inline const Status StatusPrinted = "print files made";

// One line a field: the record's members and both directions of its JSON come from this list.
#define PROJECTS_PROJECT_FIELDS(F)                                                                   \
  F(std::string, id, kept) /* 16 hexadecimal digits; names albums/<id>.json and the proof folder */ \
  F(std::string, name, kept)                                                                      \
  F(std::string, client, kept)                                                                    \
  F(std::string, folder, kept)                                                                    \
  F(std::string, sizeName, kept)                                                                  \
  F(std::string, kind, omit)                                                                      \
  F(std::string, borders, omit)                                                                   \
  F(std::string, frames, omit)                                                                    \
  F(PerSpread, perSpread, kept)                                                                   \
  F(int, use, omit)                                                                               \
  F(std::string, choosing, omit)                                                                  \
  F(std::string, story, omit)                                                                     \
  F(core::Time, createdAt, kept)                                                                  \
  F(core::Time, openedAt, kept)                                                                   \
  F(Status, status, kept)                                                                         \
  F(int, spreads, kept)                                                                           \
  F(int, photos, kept)                                                                            \
  F(std::string, coverPath, kept)                                                                 \
  F(int, coverId, kept)                                                                           \
  F(std::string, coverLook, omit)                                                                 \
  F(std::string, printedMark, omit)                                                               \
  F(std::string, designJob, omit)                                                                 \
  F(std::string, designStatus, omit)                                                              \
  F(core::Time, designSeen, omit)                                                                 \
  F(core::Time, deletedAt, omit)                                                                  \
  F(bool, photosOnline, omit)                                                                     \
  F(std::string, sync, omit)                                                                      \
  F(std::string, copyOf, omit)

using PerSpread = std::array<int, 2>;

struct Project {
  TV_DECLARE_FIELDS(PROJECTS_PROJECT_FIELDS)
};
TV_WALK_FIELDS(Project, PROJECTS_PROJECT_FIELDS)

core::json::Value toJSON(const Project& p);
core::Result<Project> projectFromJSON(const core::json::Value& v);

// True for an id that may name an album's files: exactly 16 lower-case hexadecimal digits.
bool validID(std::string_view id);

// A new album id: 8 random bytes as 16 lower-case hexadecimal digits.
std::string newID();

class Store {
 public:
  // A library kept only in memory: changes are applied and never written anywhere.
  static std::shared_ptr<Store> inMemory();

  // Reads the file again and replaces the list; a missing file empties it. On failure the
  // list stays as it was.
  core::Status Reload();
  // Every record, newest "openedAt" first; records opened at the same moment keep file order.
  std::vector<Project> All() const;
  // A copy of the first record with that id.
  std::optional<Project> Get(std::string_view id) const;
  // Adds a new record at the end. The record is given back even when writing failed.
  std::pair<Project, core::Status> Create(std::string name, std::string client, std::string folder,
                                          const std::string& sizeName);
  // Puts a whole record in at the end, replacing any record with the same id.
  core::Status Add(const Project& p);
  // Runs the edit on every record with that id, then writes (also when none matched). The
  // edit runs under the store's lock and must not call the store.
  core::Status Update(std::string_view id, const std::function<void(Project&)>& edit);
  // Drops every record with that id.
  core::Status Remove(std::string_view id);

  // The library file; empty for a library kept in memory.
  const std::string& path() const { return path_; }

 private:
  friend core::Result<std::shared_ptr<Store>> Open(const std::string& path);
  explicit Store(std::string path) : path_(std::move(path)) {}
  core::Status change(const std::function<std::vector<Project>(std::vector<Project>)>& edit);

  mutable std::mutex mu_;
  std::string path_;
  std::vector<Project> list_;
};

// Opens the library file. A missing file gives an empty library (the file is made at the
// first change); an unreadable or damaged one is an error.
core::Result<std::shared_ptr<Store>> Open(const std::string& path);

}  // namespace projects
