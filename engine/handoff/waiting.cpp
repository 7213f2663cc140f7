/*
 * Takes links of the program's scheme and keeps the state of the one selection they open. A
 * selection link resets that state and, when a token is there, starts a background fetch, whose
 * result is stored and told through the notifier. The lock guards the fields, and it is released
 * before the notifier or the service is called. A version counter, raised by each reset, lets a
 * late fetch see that its result is stale.
 */
#include "handoff/waiting.h"

#include "core/json.h"
#include "core/log.h"

namespace handoff {

namespace {

using namespace std::chrono_literals;

void writeDownload(core::json::Writer& w, const selectionDownload& d) {
  w.begin_object();
  w.key("state");
  w.value(d.State);
  w.key("done");
  w.value(d.Done);
  w.key("total");
  w.value(d.Total);
  w.key("doneBytes");
  w.value(d.DoneBytes);
  w.key("totalBytes");
  w.value(d.TotalBytes);
  w.key("folder");
  w.value(d.Folder);
  w.key("problem");
  w.value(d.Problem);
  w.end_object();
}

}  // namespace

void waitingSelection::SetSelectionNotifier(std::function<void()> n) {
  std::lock_guard lock(mu);
  notify = std::move(n);
}

// Calls a copy of the notifier after the lock is released, so a listener may call back in, for
// instance for pendingJSON, without deadlocking on the mutex.
void waitingSelection::tell() {
  std::function<void()> n;
  {
    std::lock_guard lock(mu);
    n = notify;
  }
  if (n) n();
}

// The caller holds the lock, so cancel runs under it and must not take it again.
void waitingSelection::stopDownloadLocked() {
  if (download.cancel) download.cancel();
  download = selectionDownload{};
}

void waitingSelection::fail(const std::string& sentence) {
  {
    std::lock_guard lock(mu);
    version++;
    stopDownloadLocked();
    state = "error";
    problem = sentence;
    entries.clear();
    name.clear();
    gallery.clear();
    listID.clear();
  }
  tell();
}

void waitingSelection::clear() {
  std::lock_guard lock(mu);
  version++;
  stopDownloadLocked();
  state.clear();
  name.clear();
  gallery.clear();
  listID.clear();
  entries.clear();
  problem.clear();
}

std::string waitingSelection::pendingListID() {
  std::lock_guard lock(mu);
  // Only a selection still waiting for a connection gives its id; otherwise the result is empty.
  return state == "needsConnection" ? listID : std::string();
}

void waitingSelection::ReceiveLink(const std::string& text) {
  auto link = ParseLink(text);
  // The kind alone: a link may carry an approval code.
  core::logf("a {} link arrived", link ? link->Kind : std::string("refused"));
  if (!link) return fail(link.error().message());
  if (link->Kind == "connect") {
    if (auto st = g_.startConnect(pendingListID()); !st) fail("Tessavine could not start connecting. Please try again.");
    return;
  }
  if (link->Kind == "connected") return g_.finishConnect(*link);
  openSelection(link->ListID);
}

void waitingSelection::openSelection(const std::string& id) {
  auto [token, connected] = g_.galvorenToken();
  uint64_t noted = 0;
  {
    std::lock_guard lock(mu);
    noted = ++version;
    stopDownloadLocked();
    state = connected ? "loading" : "needsConnection";
    listID = id;
    name.clear();
    gallery.clear();
    entries.clear();
    problem.clear();
  }
  // Told before the task starts, so listeners hear of the loading state before the outcome.
  tell();
  if (connected) work_.go("selection fetch", [this, noted, token, id] { fetch(noted, token, id); });
}

void waitingSelection::fetch(uint64_t noted, std::string token, std::string id) {
  auto got = g_.galvorenClient().Selection(Context{}.within(30s), token, id);
  bool disconnected = !got && got.error().is(ErrDisconnected);
  if (disconnected) g_.forgetGalvorenToken();
  {
    std::lock_guard lock(mu);
    // A newer link, a failure, clear or shutdown has raised the version since: the result is
    // dropped untold.
    if (version != noted) return;
    if (disconnected) {
      // listID stays, so the next connect link can pass it to startConnect.
      state = "needsConnection";
      problem.clear();
      entries.clear();
    } else if (!got) {
      state = "error";
      problem = got.error().message();
      entries.clear();
    } else {
      state = "ready";
      name = got->name;
      gallery = got->gallery;
      entries = std::move(got->entries);
      problem.clear();
    }
  }
  tell();
}

std::string waitingSelection::pendingJSON() {
  std::lock_guard lock(mu);
  int64_t bytes = 0;
  for (const auto& e : entries) bytes += e.Size;
  core::json::Writer w;
  w.begin_object();
  w.key("bytes");
  w.value(bytes);
  w.key("count");
  w.value(static_cast<int64_t>(entries.size()));
  w.key("download");
  writeDownload(w, download);
  w.key("gallery");
  w.value(gallery);
  w.key("name");
  w.value(name);
  w.key("problem");
  w.value(problem);
  w.key("state");
  w.value(state);
  w.end_object();
  return w.take();
}

readySelection waitingSelection::snapshot() {
  std::lock_guard lock(mu);
  return {state, name, entries};
}

void waitingSelection::shutdown() {
  {
    std::lock_guard lock(mu);
    version++;
    stopDownloadLocked();
  }
  // Waits with the lock released, because a running fetch needs it to finish.
  work_.wait();
}

}  // namespace handoff
