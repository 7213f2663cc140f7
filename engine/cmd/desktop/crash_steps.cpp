/*
 * Connects the program to crash reporting at start-up and when the window libraries fail.
 * reportCrashes builds a client for the online address and hands over to reportCrashesTo, which
 * opens this run's log before it offers earlier logs through the consent dialog. Separately,
 * watchWindowFailures installs a log handler that passes fatal messages to crashInWindow, which
 * records them with a stack and ends the process.
 */
#include "desktop/crash_steps.h"

#include <gtk/gtk.h>

#include <cstdlib>
#include <filesystem>

#include "core/json.h"
#include "desktop/start.h"
#include "safego/safego.h"
#include "studio/app_state.h"

namespace desktop {
namespace fs = std::filesystem;

namespace {

// The build record stored in the program; only "info" is read.
constexpr std::string_view kBuildRecord = R"({"info": {"productVersion": ")" TV_PRODUCT_VERSION R"("}})";

void onWindowLog(const gchar* domain, GLogLevelFlags level, const gchar* message, gpointer) {
  // The level is a set of bits: an error is fatal by itself, and GLib adds the fatal flag to other
  // levels that were made fatal. crashInWindow doesn't return, so GLib never reaches its own abort
  // and the exit status stays 2.
  if ((level & (G_LOG_FLAG_FATAL | G_LOG_LEVEL_ERROR)) != 0) {
    std::string text = domain != nullptr ? std::string(domain) + ": " : std::string();
    text += message != nullptr ? message : "";
    crashInWindow(text);
  }
  g_log_default_handler(domain, level, message, nullptr);
}

}  // namespace

// Each step checks the type before going deeper, so text that is not JSON, a missing key or a
// value such as 5 gives the empty text instead of an exception.
std::string versionOf(std::string_view record) {
  auto v = core::json::parse(record);
  if (!v || !v->is_object()) return "";
  auto info = v->find("info");
  if (info == v->end() || !info->is_object()) return "";
  auto version = info->find("productVersion");
  if (version == info->end() || !version->is_string()) return "";
  return version->get<std::string>();
}

std::string productVersion() { return versionOf(kBuildRecord); }

std::string crashFolder(const std::string& dataFolder) {
  // Expects a folder without a trailing slash: "/x/Tessavine/data" gives "/x/Tessavine/crashes",
  // but for "/x/Tessavine/data/" the parent would be the data folder itself.
  return (fs::path(dataFolder).parent_path() / "crashes").string();
}

void reportCrashesTo(const std::string& dataFolder, const std::string& base, const online::Client& client,
                     const crashreport::Ask& ask) {
  // Comes before the check of the address, so this run has a log even without an online service.
  crashreport::Start(crashFolder(dataFolder), productVersion());
  // Without an online service the logs wait in the folder; nobody is asked about them.
  if (base.empty()) return;
  // The token is looked up when the function is called, not here, and the folder is captured by
  // copy.
  crashreport::Send(base, client, [dataFolder] { return studio::loadAppStateAt(dataFolder).token; }, ask);
}

void reportCrashes(const std::string& dataFolder) {
  std::string base = onlineAddress();
  online::Client client;
  if (auto origin = online::originOf(base)) client = online::ordinaryClient(origin->host);
  // Set after the client is chosen, because the assignment above replaces the whole client.
  client.limit = std::chrono::seconds(5);
  reportCrashesTo(dataFolder, base, client, askToSendCrash);
}

std::pair<bool, bool> askToSendCrash() {
  // Unlike gtk_init, this returns false instead of ending the program when there is no display.
  if (!gtk_init_check(nullptr, nullptr)) return {false, false};
  GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_WARNING, GTK_BUTTONS_NONE, "%s",
                                             "Tessavine quit unexpectedly");
  gtk_message_dialog_format_secondary_text(
      GTK_MESSAGE_DIALOG(dialog), "%s",
      "Send a report to help us fix the problem? It contains technical details of the crash, your system version "
      "and your account. Your photos are never included.");
  gtk_dialog_add_button(GTK_DIALOG(dialog), "Don't Send", GTK_RESPONSE_REJECT);
  gtk_dialog_add_button(GTK_DIALOG(dialog), "Send Report", GTK_RESPONSE_ACCEPT);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
  GtkWidget* box = gtk_check_button_new_with_label("Send crash reports automatically from now on");
  gtk_box_pack_start(GTK_BOX(gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(dialog))), box, FALSE, FALSE, 0);
  // Running the dialog shows the dialog itself but not a widget packed into it by hand.
  gtk_widget_show(box);
  gint answer = gtk_dialog_run(GTK_DIALOG(dialog));
  // Read before the dialog is destroyed, since the box goes with it.
  bool automatic = gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(box)) != FALSE;
  gtk_widget_destroy(dialog);
  while (gtk_events_pending()) gtk_main_iteration();
  // Closing the window gives another response and so counts as not sending. The tick is returned
  // whichever button was pressed.
  return {answer == GTK_RESPONSE_ACCEPT, automatic};
}

void crashInWindow(std::string_view message) {
  crashreport::Record("panic: " + std::string(message) + "\n\n" + safego::Stack());
  // Skips exit handlers and static destructors, which could touch the window layer that has just
  // failed.
  std::_Exit(2);
}

void watchWindowFailures() { g_log_set_default_handler(onWindowLog, nullptr); }

}  // namespace desktop
