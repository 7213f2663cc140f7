#pragma once
// Whole-file writes that readers see either before or after, never half done.
#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/error.h"

namespace atomicfile {

// Makes the folder and those of its parents that are missing, each with `mode`. A folder that
// exists keeps its own mode: the photographer's choice for a photo folder, or the program's for
// the data folder, is never widened or narrowed here.
core::Status MakeFolders(const std::string& dir, mode_t mode);

// Every write goes through a temporary file beside its target, named by IsTemporaryName: short
// whatever the target's name (so that a target whose name only just fits its folder can still be
// written), always made new and never through a link, and locked while it is written. A write
// cut off (the program killed) leaves its temporary behind; the next write into the same folder
// removes those that no write holds any more. No other file is ever removed.

// Whether a file name is one of these temporaries: ".tessavine-", 16 lower-case hexadecimal
// digits, ".new".
bool IsTemporaryName(std::string_view name);

// Writes bytes to path through a temporary file beside it, synced and renamed over the target,
// then the folder synced; missing folders are made with `folderMode`. After success the file's
// mode is `mode`: 0600 for private files (the default), 0644 for record files. On failure nothing
// is left behind and the target is untouched.
core::Status Write(const std::string& path, std::string_view bytes, mode_t mode = 0600, mode_t folderMode = 0700);

// The same write into a folder that is already there: when it is missing (or is not a folder)
// the answer is "open <path>: …" and nothing is made on the way.
core::Status WriteInFolder(const std::string& path, std::string_view bytes, mode_t mode);

// Copies the regular file at `source` to path the same way: through a temporary beside the
// target, synced and renamed over it. The folder must exist. With `keepTimes` the copy has the
// source's access and modification times (to the nanosecond), otherwise the time of copying.
core::Status Copy(const std::string& source, const std::string& path, bool keepTimes, mode_t mode = 0644);

// The whole content of a file that such writes keep; nothing when it cannot be read.
std::optional<std::string> ReadWhole(const std::string& path);

// Puts a file its writer made itself (through `fd`, at `from`) in place of `to` the way the writes
// above do: its bytes on the disk first, then the rename, then the folder's entry on the disk, so
// that after a power cut `to` holds the old file or the whole new one, on any file system. The
// rename replaces whatever stands at `to`, a link included, and never follows it. `fd` is closed
// in every case; on failure the file at `from` is left for the caller to remove.
core::Status SyncAndRename(int fd, const std::string& from, const std::string& to);

// The halves of that for a writer that gives the file its name its own way: the file's bytes on
// the disk (`path` names it in the error), and, once it has its name, the folder's entry (a folder
// that cannot be synced is passed over, as the rename has happened).
core::Status SyncFile(int fd, const std::string& path);
void SyncFolderOf(const std::string& path);

namespace testing {

// The steps that put a written file on the disk under its name, as SyncFile, the rename of
// SyncAndRename (with the new name) and SyncFolderOf (with the file's path) take them.
enum class diskStep { syncFile, rename, syncFolder };

// Sees each step of every writer, from any thread, while it lives; one watch at a time.
class diskWatch {
 public:
  explicit diskWatch(std::function<void(diskStep, const std::string& path)> see);
  ~diskWatch();
  diskWatch(const diskWatch&) = delete;
  diskWatch& operator=(const diskWatch&) = delete;
};

}  // namespace testing

}  // namespace atomicfile
