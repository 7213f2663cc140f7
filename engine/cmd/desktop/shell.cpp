#include "desktop/shell.h"

#include <gtk/gtk.h>
#include <libayatana-appindicator/app-indicator.h>
#include <webkit2/webkit2.h>

#include <filesystem>
#include <chrono>
#include <future>
#include <mutex>
#include <utility>

#include "atomicfile/atomicfile.h"
#include "core/json.h"
#include "core/log.h"
#include "desktop/autostart.h"
#include "desktop/iconfiles.h"
#include "desktop/pickers.h"
#include "desktop/start.h"
#include "desktop/watches.h"
#include "safego/safego.h"

namespace desktop {

namespace {

// Gives the application's name and objects on the session bus back, as the end of the toolkit's
// own run of an application does. The program runs a loop of its own and never that run, and an
// application destroyed while still on the bus warns about it on standard error (after a hand-over
// to the running program, too). A run that is told to quit before it starts any loop does only
// that end: the primary's shutdown, then leaving the bus; nothing that waits is dispatched.
void leaveBus(GtkApplication* app) {
  if (!g_application_get_is_registered(G_APPLICATION(app))) return;
  gulong now = g_signal_connect(app, "handle-local-options", G_CALLBACK(+[](GApplication* a, GVariantDict*, gpointer) -> gint {
                                  g_application_quit(a);
                                  return 0;
                                }),
                                nullptr);
  char name[] = "tessavine";
  char* argv[] = {name, nullptr};
  g_application_run(G_APPLICATION(app), 1, argv);
  g_signal_handler_disconnect(app, now);
}

}  // namespace

class Shell {
 public:
  GtkApplication* app = nullptr;
  studio::Studio* studio = nullptr;
  studio::HTTPHandler handler;
  // The window lock: guards the current window and its view (none while closed to the tray).
  std::mutex mu;
  GtkWidget* window = nullptr;
  WebKitWebView* view = nullptr;
  CloseGuard guard{[this] { tellPage(pageEventScript("tessavine:close-asked")); }};
  bool schemeRegistered = false;
  GMainLoop* loop = nullptr;
  AppIndicator* tray = nullptr;
  std::unique_ptr<NetworkWatch> network;
  GDBusConnection* systemBus = nullptr;
  // Set between a file drop on the view and the arrival of its data.
  bool awaitingDrop = false;

  ~Shell() {
    if (app != nullptr) leaveBus(app);
    if (tray != nullptr) g_object_unref(tray);
    if (systemBus != nullptr) g_object_unref(systemBus);
    if (loop != nullptr) g_main_loop_unref(loop);
    if (app != nullptr) g_object_unref(app);
  }

  // Runs a script on the page. Runs on the window's thread.
  void tellPage(const std::string& script) {
    WebKitWebView* v = nullptr;
    {
      std::lock_guard lock(mu);
      v = view;
    }
    if (v == nullptr) return;
    webkit_web_view_evaluate_javascript(v, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
  }
};

namespace {

// Runs `f` on the window's thread and gives its answer; directly when already there.
template <typename F>
auto onWindowThread(F f) -> decltype(f()) {
  if (g_main_context_is_owner(g_main_context_default())) return f();
  using T = decltype(f());
  struct Call {
    F f;
    std::promise<T> done;
  };
  Call call{std::move(f), {}};
  auto answer = call.done.get_future();
  g_idle_add(
      [](gpointer data) -> gboolean {
        auto* c = static_cast<Call*>(data);
        if constexpr (std::is_void_v<T>) {
          c->f();
          c->done.set_value();
        } else {
          c->done.set_value(c->f());
        }
        return G_SOURCE_REMOVE;
      },
      &call);
  return answer.get();
}

void addHeader(const char* name, const char* value, gpointer data) {
  static_cast<studio::Headers*>(data)->add(name, value);
}

std::string readAll(GInputStream* in) {
  std::string body;
  char chunk[65536];
  for (;;) {
    gssize n = g_input_stream_read(in, chunk, sizeof chunk, nullptr, nullptr);
    if (n <= 0) break;
    body.append(chunk, static_cast<size_t>(n));
  }
  return body;
}

struct Answer {
  WebKitURISchemeRequest* request;
  studio::Response response;
};

gboolean finishRequest(gpointer data) {
  std::unique_ptr<Answer> a(static_cast<Answer*>(data));
  const std::string& body = a->response.body;
  GInputStream* stream = g_memory_input_stream_new_from_data(g_memdup2(body.data(), body.size()),
                                                             static_cast<gssize>(body.size()), g_free);
  WebKitURISchemeResponse* r = webkit_uri_scheme_response_new(stream, static_cast<gint64>(body.size()));
  std::string reason(studio::statusText(a->response.status));
  webkit_uri_scheme_response_set_status(r, static_cast<guint>(a->response.status), reason.empty() ? nullptr : reason.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& [name, value] : a->response.headers.all()) soup_message_headers_append(headers, name.c_str(), value.c_str());
  std::string type = a->response.headers.get("Content-Type");
  if (!type.empty()) webkit_uri_scheme_response_set_content_type(r, type.c_str());
  webkit_uri_scheme_response_set_http_headers(r, headers);
  webkit_uri_scheme_request_finish_with_response(a->request, r);
  g_object_unref(r);
  g_object_unref(stream);
  g_object_unref(a->request);
  return G_SOURCE_REMOVE;
}

// Every page and call of the window: the service answers it in a task of its own, so that a slow
// call never stops the window, and the answer goes back on the window's thread.
void onSchemeRequest(WebKitURISchemeRequest* request, gpointer data) {
  auto* shell = static_cast<Shell*>(data);
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  std::string body;
  if (GInputStream* in = webkit_uri_scheme_request_get_http_body(request)) {
    body = readAll(in);
    g_object_unref(in);
  }
  studio::Request r = windowRequest(method != nullptr ? method : "GET", webkit_uri_scheme_request_get_uri(request), std::move(body));
  if (SoupMessageHeaders* h = webkit_uri_scheme_request_get_http_headers(request)) {
    soup_message_headers_foreach(h, addHeader, &r.headers);
  }
  g_object_ref(request);
  safego::Go("window request", [shell, request, r = std::move(r)]() mutable {
    auto* a = new Answer{request, {}};
    try {
      a->response = shell->handler(std::move(r));
    } catch (...) {
      studio::httpError(a->response, 500, "Internal Server Error");
      g_idle_add(finishRequest, a);
      throw;
    }
    g_idle_add(finishRequest, a);
  });
}

// The close hook: runs before the window closes and may hold the close back.
gboolean onDelete(GtkWidget* window, GdkEvent*, gpointer data) {
  auto* shell = static_cast<Shell*>(data);
  if (shell->guard.beforeClose()) return TRUE;
  if (auto saved = shell->studio->autosaveNow(); !saved) {
    core::logf("the open album couldn't be saved: {}", saved.error().message());
  }
  shell->guard.clearOrder();
  std::lock_guard lock(shell->mu);
  if (shell->window == window) {
    shell->window = nullptr;
    shell->view = nullptr;
  }
  return FALSE;
}

// Files dropped on the window are the shell's, not the page's: the page gets their paths as an
// event, and the view never opens a dropped file in place of the interface.
gboolean onDragDrop(GtkWidget* view, GdkDragContext* context, gint, gint, guint time, gpointer data) {
  GdkAtom uris = gdk_atom_intern_static_string("text/uri-list");
  bool files = false;
  for (GList* t = gdk_drag_context_list_targets(context); t != nullptr; t = t->next) {
    files = files || GDK_POINTER_TO_ATOM(t->data) == uris;
  }
  if (!files) return FALSE;
  static_cast<Shell*>(data)->awaitingDrop = true;
  gtk_drag_get_data(view, context, uris, time);
  g_signal_stop_emission_by_name(view, "drag-drop");
  return TRUE;
}

// The drop's data; the view also fetches data while a drag passes over it, which stays the view's.
void onDropData(GtkWidget* view, GdkDragContext* context, gint, gint, GtkSelectionData* selection, guint,
                guint time, gpointer data) {
  auto* shell = static_cast<Shell*>(data);
  if (!shell->awaitingDrop) return;
  shell->awaitingDrop = false;
  std::vector<std::string> uris;
  if (gchar** list = gtk_selection_data_get_uris(selection)) {
    for (gchar** u = list; *u != nullptr; ++u) uris.emplace_back(*u);
    g_strfreev(list);
  }
  std::vector<std::string> paths = droppedPaths(uris);
  gtk_drag_finish(context, !paths.empty(), FALSE, time);
  g_signal_stop_emission_by_name(view, "drag-data-received");
  // A drop always lands at a point of the view; an empty one tells the page nothing.
  if (!paths.empty()) shell->tellPage(pageEventScript("tessavine:photos-dropped", &paths));
}

// The window shows the program's own pages only: pages elsewhere open in the browser through the
// service, so the view never leaves the interface for a link or a dropped file.
gboolean onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  auto* action = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  gchar* scheme = uri != nullptr ? g_uri_parse_scheme(uri) : nullptr;
  bool ours = scheme != nullptr && (g_ascii_strcasecmp(scheme, windowScheme) == 0 || g_ascii_strcasecmp(scheme, "about") == 0);
  g_free(scheme);
  if (ours) return FALSE;
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

void registerScheme(Shell& shell) {
  if (shell.schemeRegistered) return;
  WebKitWebContext* context = webkit_web_context_get_default();
  webkit_web_context_register_uri_scheme(context, windowScheme, onSchemeRequest, &shell, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, windowScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, windowScheme);
  shell.schemeRegistered = true;
}

// Shows the window, or makes it when it was closed; under the window lock for its whole run, so
// two callers never make two windows. Runs on the window's thread.
void showOrCreate(Shell& shell) {
  std::lock_guard lock(shell.mu);
  if (shell.window != nullptr) {
    gtk_window_deiconify(GTK_WINDOW(shell.window));
    gtk_window_present(GTK_WINDOW(shell.window));
    return;
  }
  registerScheme(shell);
  // Without the session bus the application never started up, and cannot own a window.
  GtkWidget* w = g_application_get_is_registered(G_APPLICATION(shell.app)) ? gtk_application_window_new(shell.app)
                                                                          : gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWindow* win = GTK_WINDOW(w);
  gtk_window_set_title(win, "Tessavine");
  gtk_window_set_role(win, "main");
  gtk_window_set_default_size(win, 1440, 900);
  GdkGeometry least{};
  least.min_width = 1100;
  least.min_height = 700;
  gtk_window_set_geometry_hints(win, nullptr, &least, GDK_HINT_MIN_SIZE);
  GtkCssProvider* css = gtk_css_provider_new();
  gtk_css_provider_load_from_data(css, "window { background-color: rgb(13,14,18); }", -1, nullptr);
  gtk_style_context_add_provider(gtk_widget_get_style_context(w), GTK_STYLE_PROVIDER(css),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_unref(css);
  auto* view = WEBKIT_WEB_VIEW(webkit_web_view_new());
  GdkRGBA background{13 / 255.0, 14 / 255.0, 18 / 255.0, 1.0};
  webkit_web_view_set_background_color(view, &background);
  gtk_container_add(GTK_CONTAINER(w), GTK_WIDGET(view));
  g_signal_connect(w, "delete-event", G_CALLBACK(onDelete), &shell);
  g_signal_connect(view, "drag-drop", G_CALLBACK(onDragDrop), &shell);
  g_signal_connect(view, "drag-data-received", G_CALLBACK(onDropData), &shell);
  g_signal_connect(view, "decide-policy", G_CALLBACK(onDecidePolicy), nullptr);
  gtk_window_maximize(win);
  webkit_web_view_load_uri(view, (std::string(windowScheme) + "://app/").c_str());
  gtk_widget_show_all(w);
  shell.window = w;
  shell.view = view;
}

gboolean quitLoop(gpointer loop) {
  g_main_loop_quit(static_cast<GMainLoop*>(loop));
  return G_SOURCE_REMOVE;
}

GtkWidget* currentWindow(Shell& shell) {
  std::lock_guard lock(shell.mu);
  return shell.window;
}

bool toggleFullscreen(GtkWidget* window) {
  GdkWindow* gw = gtk_widget_get_window(window);
  bool full = gw != nullptr && (gdk_window_get_state(gw) & GDK_WINDOW_STATE_FULLSCREEN) != 0;
  if (full) {
    gtk_window_unfullscreen(GTK_WINDOW(window));
    gtk_window_maximize(GTK_WINDOW(window));
    return false;
  }
  gtk_window_fullscreen(GTK_WINDOW(window));
  return true;
}

// The shell's open panel, attached to the window when there is one. Its panels have no place for
// a message line: the title says what is asked.
core::Result<std::vector<std::string>> chooseNative(GtkWidget* window, const Panel& p) {
  GtkFileChooserNative* native = gtk_file_chooser_native_new(
      p.title.c_str(), window != nullptr ? GTK_WINDOW(window) : nullptr,
      p.folders ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN, p.button.c_str(), nullptr);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(native);
  gtk_file_chooser_set_select_multiple(chooser, p.several);
  gtk_file_chooser_set_create_folders(chooser, TRUE);
  if (!p.filterName.empty()) {
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, p.filterName.c_str());
    for (const std::string& pattern : p.patterns) {
      gtk_file_filter_add_pattern(filter, pattern.c_str());
      // Cameras name their files in capitals, and these patterns match letter case exactly.
      gchar* upper = g_utf8_strup(pattern.c_str(), -1);
      gtk_file_filter_add_pattern(filter, upper);
      g_free(upper);
    }
    for (const std::string& type : p.mimeTypes) gtk_file_filter_add_mime_type(filter, type.c_str());
    gtk_file_chooser_add_filter(chooser, filter);
  }
  if (!p.start.empty()) gtk_file_chooser_set_current_folder(chooser, p.start.c_str());
  std::vector<std::string> paths;
  if (gtk_native_dialog_run(GTK_NATIVE_DIALOG(native)) == GTK_RESPONSE_ACCEPT) {
    GSList* files = gtk_file_chooser_get_filenames(chooser);
    for (GSList* f = files; f != nullptr; f = f->next) paths.emplace_back(static_cast<const char*>(f->data));
    g_slist_free_full(files, g_free);
  }
  g_object_unref(native);
  return paths;
}

// The tray's picture as a file the tray host can read: the one compiled into the program, written
// again only when it changed.
std::string trayIcon(const std::string& folder) {
  for (const core::EmbeddedFile& f : iconFiles()) {
    if (f.path != "tessavine.png") continue;
    std::string path = (std::filesystem::path(folder) / "tessavine.png").string();
    if (atomicfile::ReadWhole(path) != std::string(f.data)) {
      if (auto written = atomicfile::Write(path, f.data, 0644, 0700); !written) {
        core::logf("the tray's picture couldn't be written: {}", written.error().message());
      }
    }
    return path;
  }
  return "";
}

void trayOpen(GtkMenuItem*, gpointer data) {
  g_action_group_activate_action(G_ACTION_GROUP(static_cast<Shell*>(data)->app), "show", nullptr);
}

void trayQuit(GtkMenuItem*, gpointer data) {
  g_action_group_activate_action(G_ACTION_GROUP(static_cast<Shell*>(data)->app), "quit", nullptr);
}

// The tray: its items run the application's actions, so that the menu and the session bus ask for
// the same things the same way.
void keepInTray(Shell& shell, const std::string& iconFolder) {
  std::string icon = trayIcon(iconFolder);
  if (!icon.empty()) {
    // When no tray host is on the session bus the tray library falls back to a status icon, and
    // then looks for the picture's folder in the icon theme's search path, reading past the end of
    // the path's list while it does not find it (harmless with the system allocator, whose next
    // block header stops it; a crash under AddressSanitizer's, whose zeros lead it off the heap).
    // Put there beforehand, the folder is found and the walk stops at it.
    gtk_icon_theme_append_search_path(gtk_icon_theme_get_default(), iconFolder.c_str());
  }
  shell.tray = app_indicator_new("tessavine", "tessavine", APP_INDICATOR_CATEGORY_APPLICATION_STATUS);
  if (!icon.empty()) {
    app_indicator_set_icon_theme_path(shell.tray, iconFolder.c_str());
    app_indicator_set_icon_full(shell.tray, "tessavine", "Tessavine");
  }
  app_indicator_set_title(shell.tray, "Tessavine");
  GtkWidget* menu = gtk_menu_new();
  GtkWidget* open = gtk_menu_item_new_with_label("Open Tessavine");
  g_signal_connect(open, "activate", G_CALLBACK(trayOpen), &shell);
  GtkWidget* quit = gtk_menu_item_new_with_label("Quit Tessavine");
  g_signal_connect(quit, "activate", G_CALLBACK(trayQuit), &shell);
  gtk_menu_shell_append(GTK_MENU_SHELL(menu), open);
  gtk_menu_shell_append(GTK_MENU_SHELL(menu), gtk_separator_menu_item_new());
  gtk_menu_shell_append(GTK_MENU_SHELL(menu), quit);
  gtk_widget_show_all(menu);
  app_indicator_set_menu(shell.tray, GTK_MENU(menu));
  app_indicator_set_status(shell.tray, APP_INDICATOR_STATUS_ACTIVE);
}

void addAction(Shell& shell, const char* name, void (*run)(GSimpleAction*, GVariant*, gpointer)) {
  GSimpleAction* action = g_simple_action_new(name, nullptr);
  g_signal_connect(action, "activate", G_CALLBACK(run), &shell);
  g_action_map_add_action(G_ACTION_MAP(shell.app), G_ACTION(action));
  g_object_unref(action);
}

// Asks the photographer whether a link that came from outside may connect the selection service.
bool confirmConnect(GtkWidget* window) {
  GtkWidget* dialog = gtk_message_dialog_new(window != nullptr ? GTK_WINDOW(window) : nullptr, GTK_DIALOG_MODAL,
                                             GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE, "Connect Galvoren?");
  gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog),
                                           "A link asks Tessavine to connect to a Galvoren account. Connect only if "
                                           "you just approved it on Galvoren yourself.");
  gtk_dialog_add_buttons(GTK_DIALOG(dialog), "Not now", GTK_RESPONSE_CANCEL, "Connect", GTK_RESPONSE_ACCEPT, nullptr);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
  bool yes = gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT;
  gtk_widget_destroy(dialog);
  return yes;
}

// The question asked from a task: it waits for the answer on the window's thread, and gives up
// (nothing connects) once the program is quitting, since the window's loop may never run it.
bool askToConnect(Shell& shell) {
  struct Ask {
    Shell* shell;
    std::promise<bool> answer;
  };
  auto* ask = new Ask{&shell, {}};
  std::future<bool> answer = ask->answer.get_future();
  g_idle_add(
      [](gpointer data) -> gboolean {
        std::unique_ptr<Ask> a(static_cast<Ask*>(data));
        a->answer.set_value(!quitting() && confirmConnect(currentWindow(*a->shell)));
        return G_SOURCE_REMOVE;
      },
      ask);
  while (answer.wait_for(std::chrono::milliseconds(200)) != std::future_status::ready) {
    if (quitting()) return false;
  }
  return answer.get();
}

// A launch handed on by the session bus (a second start, or a link opened anywhere): its links in
// order, then the window.
void onOpen(GApplication*, GFile** files, gint n, gchar*, gpointer data) {
  auto* shell = static_cast<Shell*>(data);
  for (gint i = 0; i < n; i++) {
    gchar* uri = g_file_get_uri(files[i]);
    if (uri != nullptr && isLink(uri) && shell->studio != nullptr) shell->studio->selectionWait.ReceiveLink(uri);
    g_free(uri);
  }
  showOrCreate(*shell);
}

}  // namespace

std::string pageEventScript(std::string_view event, const std::vector<std::string>* paths) {
  std::string script = "window.dispatchEvent(new CustomEvent(" + core::json::dump(core::json::Value(std::string(event)));
  if (paths != nullptr) script += ", {detail: " + core::json::dump(core::json::Value(*paths)) + "}";
  return script + "));";
}

std::vector<std::string> droppedPaths(const std::vector<std::string>& uris) {
  std::vector<std::string> paths;
  for (const std::string& uri : uris) {
    gchar* host = nullptr;
    gchar* path = g_filename_from_uri(uri.c_str(), &host, nullptr);
    // A file of another computer is not the file of that name here; the page can only hand back
    // a path it can hold as text.
    bool here = host == nullptr || g_ascii_strcasecmp(host, "localhost") == 0 || g_strcmp0(host, g_get_host_name()) == 0;
    if (path != nullptr && here && g_utf8_validate(path, -1, nullptr)) paths.emplace_back(path);
    g_free(host);
    g_free(path);
  }
  return paths;
}

studio::Request windowRequest(std::string method, std::string_view uri, std::string body) {
  // Past "scheme://host" comes the target; a fragment never reaches the service.
  std::string_view target = uri;
  if (auto s = target.find("://"); s != std::string_view::npos) {
    target.remove_prefix(s + 3);
    auto slash = target.find('/');
    target = slash == std::string_view::npos ? std::string_view("/") : target.substr(slash);
  }
  if (auto hash = target.find('#'); hash != std::string_view::npos) target = target.substr(0, hash);
  if (target.empty()) target = "/";
  studio::Request r = studio::NewRequest(std::move(method), target, std::move(body));
  r.host = "app";
  return r;
}

std::shared_ptr<Shell> openShell(int argc, char** argv) {
  if (!gtk_init_check(&argc, &argv)) return nullptr;
  auto shell = std::make_shared<Shell>();
  shell->app = gtk_application_new(applicationID, G_APPLICATION_HANDLES_OPEN);
  GError* err = nullptr;
  if (!g_application_register(G_APPLICATION(shell->app), nullptr, &err)) {
    // Without a session bus the program still runs, only without the single-instance check.
    core::logf("the program couldn't register on the session bus: {}", err != nullptr ? err->message : "unknown");
    g_clear_error(&err);
  }
  return shell;
}

bool passedToRunning(Shell& shell, const std::vector<std::string>& links) {
  GApplication* app = G_APPLICATION(shell.app);
  if (!g_application_get_is_remote(app)) return false;
  if (links.empty()) {
    g_application_activate(app);
  } else {
    std::vector<GFile*> files;
    for (const std::string& link : links) files.push_back(g_file_new_for_uri(link.c_str()));
    g_application_open(app, files.data(), static_cast<gint>(files.size()), "");
    for (GFile* f : files) g_object_unref(f);
  }
  // The requests are only queued: they must leave before this process ends.
  if (GDBusConnection* bus = g_application_get_dbus_connection(app)) g_dbus_connection_flush_sync(bus, nullptr, nullptr);
  return true;
}

void notifyPage(Shell& shell, const char* event) {
  std::string script = pageEventScript(event);
  onWindowThread([&shell, &script] { shell.tellPage(script); });
}

void startShell(Shell& shell, studio::Studio& s, const ShellStart& start) {
  shell.studio = &s;
  shell.handler = s.Handler();
  shell.loop = g_main_loop_new(nullptr, FALSE);
  // 14. The application's events: a launch handed on (show, or links then show), and the system
  // waking from sleep.
  addAction(shell, "show", +[](GSimpleAction*, GVariant*, gpointer data) { showOrCreate(*static_cast<Shell*>(data)); });
  addAction(shell, "quit", +[](GSimpleAction*, GVariant*, gpointer) { closeNow(); });
  g_signal_connect(shell.app, "activate", G_CALLBACK(+[](GApplication*, gpointer data) {
                     showOrCreate(*static_cast<Shell*>(data));
                   }),
                   &shell);
  g_signal_connect(shell.app, "open", G_CALLBACK(onOpen), &shell);
  GError* err = nullptr;
  shell.systemBus = g_bus_get_sync(G_BUS_TYPE_SYSTEM, nullptr, &err);
  if (shell.systemBus != nullptr) {
    watchWake(shell.systemBus, [&s] { s.CheckIn(); });
  } else {
    core::logf("waking from sleep won't be noticed: {}", err != nullptr ? err->message : "no system bus");
    g_clear_error(&err);
  }
  // 15. The network watch.
  shell.network = std::make_unique<NetworkWatch>([&s] { s.CheckIn(); });
  watchNetwork(g_network_monitor_get_default(), *shell.network);
  // 16. The tray.
  keepInTray(shell, start.iconFolder);
  // 17. Start at sign-in.
  if (auto registered = startAtSignIn(ownExecutable()); !registered) {
    core::logf("starting at sign-in couldn't be set up: {}", registered.error().message());
  }
  // The program answers the links of its own scheme.
  if (auto handled = handleSchemeLinks(ownExecutable()); !handled) {
    core::logf("links of the program's scheme won't reach it: {}", handled.error().message());
  }
  // 18. The window, unless started at sign-in.
  if (!start.background) showOrCreate(shell);
  // 19. The selection notifier, and the question asked before a link that carries only an
  // approval code connects the selection service (any page could open such a link).
  s.selectionWait.SetSelectionNotifier([&shell] { notifyPage(shell, "tessavine:selection"); });
  s.galvoren.SetConnectConfirm([&shell] { return askToConnect(shell); });
  // 20. The service's shell callbacks.
  s.fullscreenToggle = [&shell] {
    return onWindowThread([&shell] {
      GtkWidget* w = currentWindow(shell);
      return w != nullptr && toggleFullscreen(w);
    });
  };
  s.closeApp = [&shell] {
    onWindowThread([&shell] {
      if (GtkWidget* w = currentWindow(shell)) {
        shell.guard.orderByInterface();
        gtk_window_close(GTK_WINDOW(w));
      }
    });
  };
  Pickers pickers = pickersOver([&shell](const Panel& panel) {
    return onWindowThread([&shell, &panel] { return chooseNative(currentWindow(shell), panel); });
  });
  s.pickFolder = pickers.folder;
  s.pickPicture = pickers.picture;
  s.pickProgram = pickers.program;
  s.pickPhotos = pickers.photos;
}

void runShell(Shell& shell, studio::Studio& s) {
  GMainLoop* loop = shell.loop;
  setQuitWaker([loop] { g_idle_add(quitLoop, loop); });
  // A quit asked before the waker was set still ends the loop once it runs.
  if (quitting()) g_idle_add(quitLoop, loop);
  g_main_loop_run(loop);
  setQuitWaker(nullptr);
  s.fullscreenToggle = nullptr;
  s.closeApp = nullptr;
  s.pickFolder = nullptr;
  s.pickPicture = nullptr;
  s.pickProgram = nullptr;
  s.pickPhotos = nullptr;
  s.selectionWait.SetSelectionNotifier(nullptr);
  s.galvoren.SetConnectConfirm(nullptr);
  std::lock_guard lock(shell.mu);
  if (shell.window != nullptr) gtk_widget_destroy(shell.window);
  shell.window = nullptr;
  shell.view = nullptr;
}

}  // namespace desktop
