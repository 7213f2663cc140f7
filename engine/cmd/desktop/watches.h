#pragma once
// What the program watches besides its window: the network, so that a regained connection checks
// the account in, and the system waking from sleep, which does the same.
#include <gio/gio.h>

#include <atomic>
#include <functional>

namespace desktop {

// Runs the callback, in a task of its own, each time the connection comes back. The flag starts as
// connected, so the first "connected" report does nothing; two reports of the same state never
// run it twice.
class NetworkWatch {
 public:
  explicit NetworkWatch(std::function<void()> callback) : callback_(std::move(callback)) {}
  // Reports arrive on any thread.
  void pathChanged(bool satisfied);
  bool connected() const { return connected_.load(); }

 private:
  const std::function<void()> callback_;
  std::atomic<bool> connected_{true};
};

// Feeds the monitor's reports to the watch for the life of the process.
void watchNetwork(GNetworkMonitor* monitor, NetworkWatch& watch);

// Subscribes to logind's PrepareForSleep on the bus (the system bus in the program) and calls
// `woke` when it reports the end of a sleep. Only signals sent by the name's owner count. The
// callback runs on the thread whose main context was the default when this was called.
guint watchWake(GDBusConnection* bus, std::function<void()> woke);

}  // namespace desktop
