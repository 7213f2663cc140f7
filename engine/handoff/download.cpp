// Downloading a selection's photos that are not on this computer: four at once, each whole
// into a private temporary file beside its place, which takes the photo's name only when
// complete and of the listed size.
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <set>

#include "atomicfile/atomicfile.h"
#include "core/thread.h"
#include "handoff/waiting.h"

namespace handoff {

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Each worker carries one photo at a time, so this also bounds the temporary files one download
// has open at once.
constexpr int kWorkers = 4;

// Only A to Z are folded. Bytes of UTF-8 letters pass unchanged, so names that differ in the case
// of an accented letter stay different.
std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// A name that names one file of the folder and nothing else.
bool plainName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  return name.find_first_of("<>:\"/\\|?*") == std::string::npos;
}

// lstat does not follow links, so a symbolic link counts as present even when its target is gone.
// Every lstat failure reads as absent; the final move still refuses a name that is taken.
bool exists(const std::string& path) {
  struct stat st{};
  return ::lstat(path.c_str(), &st) == 0;
}

// Moves the finished file onto the photo's name unless something is there by now.
int placeWithoutReplacing(const std::string& from, const std::string& to) {
  // Check and move are one step here, so a file that appears after the exists() test in
  // downloadSelection is not overwritten. The result is 0 or an errno value, EEXIST when the name
  // is taken.
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // A file system without the flag: a hard link never replaces either.
  if (::link(from.c_str(), to.c_str()) == 0) {
    ::unlink(from.c_str());
    return 0;
  }
  return errno;
}

}  // namespace

// Returns a refusal with its status and sentence, or nothing once the background task has been
// handed over. The state is copied under mu, the folder is read without the lock, and the state is
// checked again before it is changed.
std::optional<Refusal> waitingSelection::startDownload(const std::string& chosen) {
  auto [token, connected] = g_.galvorenToken();
  if (!connected) return Refusal{409, std::string(kConnectFirst)};
  std::string st, nm, gal, id, running;
  std::vector<selection::Entry> list;
  {
    std::lock_guard lock(mu);
    st = state;
    nm = name;
    gal = gallery;
    id = listID;
    list = entries;
    running = download.State;
  }
  if (st != "ready" || id.empty()) return Refusal{409, "There is no Galvoren selection to download."};
  if (running == "running") return Refusal{409, "These photos are already downloading."};
  std::vector<std::string> wanted;
  std::string folder = chosen;
  if (!folder.empty()) {
    struct stat info{};
    if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
      return Refusal{400, "Choose the folder your photos are in first."};
    }
    selection::Matched m = selection::Match(list, selection::filesIn(folder), [](std::string_view) { return true; });
    for (const std::string& missing : m.missing) wanted.push_back(lower(missing));
    // This return also guards the meaning of an empty list: downloadSelection takes an empty
    // wanted as no filter and would fetch the whole selection.
    if (wanted.empty()) return Refusal{409, "Every photo is already in that folder."};
  } else {
    std::string home = g_.cloudHome();
    if (home.empty()) return Refusal{500, "Tessavine could not make the folder for these photos."};
    folder = (fs::path(home) / "Galvoren" / selection::safeName(gal.empty() ? nm : gal + " - " + nm)).string();
  }
  // Shared by download.cancel and the background task, so the stop source lives until both have
  // let go of it, whichever is last.
  auto stop = std::make_shared<std::stop_source>();
  uint64_t noted = 0;
  {
    std::lock_guard lock(mu);
    // Another POST may have started one, or the selection changed, since the copy above.
    if (download.State == "running") return Refusal{409, "These photos are already downloading."};
    if (state != "ready" || listID != id) return Refusal{409, "There is no Galvoren selection to download."};
    stopDownloadLocked();
    download.State = "running";
    download.cancel = [stop] { stop->request_stop(); };
    // Read under the same lock that sets the state to running. The workers and finishDownload
    // compare it with version and drop their results once the two differ.
    noted = version;
  }
  tell();
  // Everything the task needs is captured by value, since this call returns before the download
  // ends. The lambda is mutable because wanted is moved out of it.
  work_.go("selection download", [this, stop, noted, token, id, wanted = std::move(wanted), folder]() mutable {
    downloadSelection(stop->get_token(), noted, token, id, std::move(wanted), folder);
  });
  return std::nullopt;
}

// An empty sentence means success. A download whose version is no longer the current one changes
// nothing and tells nobody.
void waitingSelection::finishDownload(uint64_t noted, const std::string& sentence, const std::string& folder) {
  {
    std::lock_guard lock(mu);
    if (version != noted) return;
    if (sentence.empty()) {
      download.State = "done";
      download.Folder = folder;
    } else {
      download.State = "error";
      download.Problem = sentence;
    }
    download.cancel = nullptr;
  }
  tell();
}

void waitingSelection::downloadSelection(std::stop_token stop, uint64_t noted, std::string token, std::string id,
                                         std::vector<std::string> wanted, std::string folder) {
  // The 30 seconds cover only the list request; downloadOne gets a fresh Context that carries the
  // stop token without this deadline.
  auto listed = g_.galvorenClient().Originals(Context{stop}.within(30s), token, id);
  if (!listed) {
    if (listed.error().is(ErrDisconnected)) g_.forgetGalvorenToken();
    if (stop.stop_requested()) return;
    return finishDownload(noted, listed.error().message(), folder);
  }
  std::set<std::string> want(wanted.begin(), wanted.end());
  std::vector<Original> chosen;
  int64_t totalBytes = 0;
  for (const Original& o : *listed) {
    if (fs::path(o.Name).filename().string() != o.Name || !plainName(o.Name)) continue;
    if (!want.empty()) {
      std::string l = lower(o.Name);
      size_t dot = l.rfind('.');
      // A wanted entry may be a full name or one without its extension: "IMG_1.CR2" gives l
      // "img_1.cr2" and bare "img_1", and either one selects it. Only the last dot counts, so
      // "a.b.jpg" gives "a.b".
      std::string bare = dot == std::string::npos ? l : l.substr(0, dot);
      if (!want.contains(l) && !want.contains(bare)) continue;
    }
    // Photos already in the folder are left out of the totals too, so a repeated download fetches
    // only what is still absent.
    if (exists((fs::path(folder) / o.Name).string())) continue;
    chosen.push_back(o);
    totalBytes += o.Size > 0 ? o.Size : 0;
  }
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec || !fs::is_directory(folder)) return finishDownload(noted, "Tessavine could not make the folder for these photos.", folder);
  {
    std::lock_guard lock(mu);
    if (version == noted) {
      download.Total = static_cast<int64_t>(chosen.size());
      download.TotalBytes = totalBytes;
    }
  }
  tell();

  online::Client http = g_.downloadClient();
  std::mutex firstMu;
  std::string firstFailure;
  std::atomic<size_t> next{0};
  auto worker = [&] {
    for (;;) {
      if (stop.stop_requested()) return;
      // fetch_add gives each index to exactly one worker. With 10 photos the last four draws are
      // 10 to 13, one for each worker, and end them.
      size_t i = next.fetch_add(1);
      if (i >= chosen.size()) return;
      auto got = downloadOne(Context{stop}, http, chosen[i], folder);
      if (!got) {
        std::lock_guard lock(firstMu);
        // One failed photo does not end the others: the worker goes on to the next index, and only
        // the first message is kept for finishDownload.
        if (firstFailure.empty()) firstFailure = got.error().message();
        continue;
      }
      bool current = false;
      {
        std::lock_guard lock(mu);
        if (version == noted) {
          current = true;
          download.Done++;
          download.DoneBytes += *got;
        }
      }
      if (current) tell();
    }
  };
  std::vector<core::JThread> workers;
  // The worker captures locals of this function by reference, so the threads must be joined before
  // firstFailure is read or the function returns.
  for (int i = 0; i < kWorkers; i++) workers.emplace_back(worker);
  workers.clear();  // joins
  if (stop.stop_requested()) return;
  finishDownload(noted, firstFailure, folder);
}

core::Result<int64_t> waitingSelection::downloadOne(const Context& ctx, const online::Client& http, const Original& o,
                                                    const std::string& folder) {
  const std::string target = (fs::path(folder) / fs::path(o.Name).filename()).string();
  // The file is made in the photo's own folder because neither a rename nor a hard link can cross
  // file systems. mkostemp writes the chosen name back into temp, which the later steps rely on.
  std::string temp = (fs::path(folder) / (std::string(kDownloadPrefix) + "XXXXXX")).string();
  int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return core::fail(std::string(kCannotSave));
  ::fchmod(fd, 0600);
  int64_t written = 0;
  online::Request req;
  req.url = o.URL;
  req.stop = ctx.stop;
  req.head = [](const online::Answer& a) -> core::Status {
    if (a.status != 200) return core::fail(core::errorf("status {}", a.status));
    return {};
  };
  req.take = [&](std::string_view piece) -> core::Status {
    // A body that runs past the listed size is the wrong photo: it is not read on to its end.
    if (o.Size > 0 && static_cast<int64_t>(piece.size()) > o.Size - written) {
      return core::fail(core::errorf("more than the listed {} bytes", o.Size));
    }
    while (!piece.empty()) {
      // write may take only part of the piece, so the loop drops what was taken and goes on with
      // the rest.
      ssize_t n = ::write(fd, piece.data(), piece.size());
      if (n < 0) {
        if (errno == EINTR) continue;
        return core::fail(core::os_error("write", temp, errno));
      }
      written += n;
      piece.remove_prefix(static_cast<size_t>(n));
    }
    return {};
  };
  online::Client client = http;
  if (ctx.deadline != std::chrono::steady_clock::time_point::max()) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(ctx.deadline - std::chrono::steady_clock::now());
    // A limit of 0 is treated here as none set, so time that has already run out becomes 1 ms
    // rather than 0.
    if (client.limit == 0ms || left < client.limit) client.limit = std::max(left, 1ms);
  }
  auto answer = online::send(client, req);
  const bool whole = answer && (o.Size <= 0 || o.Size == written);
  // The photo reaches the disk before it takes its name, so that a power cut never leaves a
  // short photo under it; its folder's entry follows once it has the name.
  const bool kept = whole && atomicfile::SyncFile(fd, temp);
  int closed = ::close(fd);
  if (!whole || closed != 0) {
    ::unlink(temp.c_str());
    return core::fail(std::string(kDownloadFailed));
  }
  if (!kept) {
    ::unlink(temp.c_str());
    return core::fail(std::string(kCannotSave));
  }
  if (int err = placeWithoutReplacing(temp, target); err != 0) {
    ::unlink(temp.c_str());
    // Counted as a success, so the photo still adds to the progress in downloadSelection.
    if (err == EEXIST) return written;  // arrived meanwhile: the file there stays
    return core::fail(std::string(kCannotSave));
  }
  atomicfile::SyncFolderOf(target);
  return written;
}

}  // namespace handoff
