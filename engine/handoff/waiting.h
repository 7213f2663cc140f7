#pragma once
// A client's selection waiting for the photographer: opened by a selection link, fetched from
// the service, then used on a folder of the photographer's or downloaded. Every change is told
// through one notifier, which the desktop shell turns into the page's "tessavine:selection".
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "core/error.h"
#include "handoff/client.h"
#include "handoff/connection.h"
#include "safego/group.h"
#include "selection/selection.h"

namespace handoff {

inline constexpr std::string_view kNoSelection = "There is no Galvoren selection to open.";
inline constexpr std::string_view kConnectFirst = "Connect Galvoren in Settings › Integrations first.";
inline constexpr std::string_view kDownloadFailed = "Some photos could not be downloaded. Check your connection and try again.";
inline constexpr std::string_view kCannotSave = "Tessavine could not save the photos in that folder.";
// The start of a photo's name while it arrives.
inline constexpr std::string_view kDownloadPrefix = ".tessavine-download-";

// A download's progress.
struct selectionDownload {
  std::string State;  // "", "running", "done" or "error"
  int64_t Done = 0;
  int64_t Total = 0;
  int64_t DoneBytes = 0;
  int64_t TotalBytes = 0;
  std::string Folder;
  std::string Problem;
  std::function<void()> cancel;
};

// A route's refusal: its status and sentence.
struct Refusal {
  int status = 0;
  std::string sentence;
};

// What "use" works on, copied under the lock.
struct readySelection {
  std::string state, name;
  std::vector<selection::Entry> entries;
};

class waitingSelection {
 public:
  explicit waitingSelection(galvorenConnection& g) : g_(g) { g.attach(this); }
  waitingSelection(const waitingSelection&) = delete;
  waitingSelection& operator=(const waitingSelection&) = delete;
  ~waitingSelection() { shutdown(); }

  void SetSelectionNotifier(std::function<void()> notify);
  void tell();
  void fail(const std::string& sentence);
  void clear();
  std::string pendingListID();

  // Handles one link of the program's scheme; never waits on the network.
  void ReceiveLink(const std::string& text);
  void openSelection(const std::string& listID);

  // GET /api/selection/pending's answer.
  std::string pendingJSON();
  readySelection snapshot();

  // POST /api/selection/download: starts the download in the background, or says why not.
  std::optional<Refusal> startDownload(const std::string& folder);
  // One photo into the folder: the bytes written, or a sentence for the user.
  static core::Result<int64_t> downloadOne(const Context& ctx, const online::Client& http, const Original& o,
                                           const std::string& folder);

  // Stops a download under way and awaits every task; nothing new starts meaningfully after.
  void shutdown();

 private:
  void stopDownloadLocked();
  void fetch(uint64_t version, std::string token, std::string listID);
  void downloadSelection(std::stop_token stop, uint64_t version, std::string token, std::string listID,
                         std::vector<std::string> wanted, std::string folder);
  void finishDownload(uint64_t version, const std::string& sentence, const std::string& folder);

  std::mutex mu;
  std::string state, name, gallery, listID;
  std::vector<selection::Entry> entries;
  std::string problem;
  uint64_t version = 0;
  selectionDownload download;
  std::function<void()> notify;

  galvorenConnection& g_;
  safego::Group work_;
};

}  // namespace handoff
