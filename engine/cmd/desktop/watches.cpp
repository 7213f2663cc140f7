/*
 * Turns two system reports into calls: a regained network starts the watch's callback through
 * safego, and the end of a sleep runs `woke` directly.
 */
#include "desktop/watches.h"

#include "core/log.h"
#include "safego/safego.h"

namespace desktop {

void NetworkWatch::pathChanged(bool satisfied) {
  if (!satisfied) {
    connected_.store(false);
    return;
  }
  // The swap makes one regain start one run even when two reports race.
  bool was = connected_.exchange(true);
  if (!was && callback_) safego::Go("check in", callback_);
}

void watchNetwork(GNetworkMonitor* monitor, NetworkWatch& watch) {
  // Just the watch's address is handed over, so the watch must outlive this connection.
  g_signal_connect(monitor, "network-changed", G_CALLBACK(+[](GNetworkMonitor*, gboolean available, gpointer data) {
                     static_cast<NetworkWatch*>(data)->pathChanged(available != FALSE);
                   }),
                   &watch);
}

guint watchWake(GDBusConnection* bus, std::function<void()> woke) {
  // The subscription owns this heap copy until GLib runs the destroy function below.
  auto* held = new std::function<void()>(std::move(woke));
  return g_dbus_connection_signal_subscribe(
      bus, "org.freedesktop.login1", "org.freedesktop.login1.Manager", "PrepareForSleep", "/org/freedesktop/login1",
      nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
      +[](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* params, gpointer data) {
        // g_variant_get needs a matching type, so other shapes are dropped first.
        if (!g_variant_is_of_type(params, G_VARIANT_TYPE("(b)"))) return;
        gboolean sleeping = FALSE;
        g_variant_get(params, "(b)", &sleeping);
        // logind sends true before a sleep and false after it.
        if (!sleeping) (*static_cast<std::function<void()>*>(data))();
      },
      held, +[](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

}  // namespace desktop
