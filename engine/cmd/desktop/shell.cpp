#include "desktop/shell.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <future>
#include <mutex>
#include <utility>

#include "core/log.h"
#include "desktop/pickers.h"
#include "desktop/start.h"
#include "safego/safego.h"

namespace desktop {

class Shell {
 public:
  GtkApplication* app = nullptr;
  studio::Studio* studio = nullptr;
  studio::HTTPHandler handler;
  // The window lock: guards the current window and its view (none while closed to the tray).
  std::mutex mu;
  GtkWidget* window = nullptr;
  WebKitWebView* view = nullptr;
  CloseGuard guard{[this] { tellPage("tessavine:close-asked"); }};
  bool schemeRegistered = false;

  ~Shell() {
    if (app != nullptr) g_object_unref(app);
  }

  // Emits a DOM event without data to the page. Runs on the window's thread.
  void tellPage(const char* event) {
    WebKitWebView* v = nullptr;
    {
      std::lock_guard lock(mu);
      v = view;
    }
    if (v == nullptr) return;
    std::string script = std::string("window.dispatchEvent(new CustomEvent(\"") + event + "\"));";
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
  GtkWidget* w = gtk_application_window_new(shell.app);
  GtkWindow* win = GTK_WINDOW(w);
  gtk_window_set_title(win, "Tessavine");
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
  gtk_window_maximize(win);
  webkit_web_view_load_uri(view, (std::string(windowScheme) + "://app/").c_str());
  gtk_widget_show_all(w);
  shell.window = w;
  shell.view = view;
}

gboolean quitApp(gpointer app) {
  g_application_quit(G_APPLICATION(app));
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

}  // namespace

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
  shell->app = gtk_application_new(applicationID, G_APPLICATION_DEFAULT_FLAGS);
  GError* err = nullptr;
  if (!g_application_register(G_APPLICATION(shell->app), nullptr, &err)) {
    // Without a session bus the program still runs, only without the single-instance check.
    core::logf("the program couldn't register on the session bus: {}", err != nullptr ? err->message : "unknown");
    g_clear_error(&err);
  }
  return shell;
}

bool passedToRunning(Shell& shell) {
  if (!g_application_get_is_remote(G_APPLICATION(shell.app))) return false;
  g_application_activate(G_APPLICATION(shell.app));
  return true;
}

void runShell(Shell& shell, studio::Studio& s) {
  shell.studio = &s;
  shell.handler = s.Handler();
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
  // The program lives on with its window closed, until it is told to quit.
  g_application_hold(G_APPLICATION(shell.app));
  g_signal_connect(shell.app, "activate", G_CALLBACK(+[](GApplication*, gpointer data) {
                     showOrCreate(*static_cast<Shell*>(data));
                   }),
                   &shell);
  GApplication* app = G_APPLICATION(shell.app);
  setQuitWaker([app] { g_idle_add(quitApp, app); });
  // A quit asked before the waker was set still ends the loop once it runs.
  if (quitting()) g_idle_add(quitApp, app);
  char name[] = "tessavine";
  char* args[] = {name, nullptr};
  g_application_run(app, 1, args);
  setQuitWaker(nullptr);
  s.fullscreenToggle = nullptr;
  s.closeApp = nullptr;
  s.pickFolder = nullptr;
  s.pickPicture = nullptr;
  s.pickProgram = nullptr;
  s.pickPhotos = nullptr;
  std::lock_guard lock(shell.mu);
  if (shell.window != nullptr) gtk_widget_destroy(shell.window);
  shell.window = nullptr;
  shell.view = nullptr;
}

}  // namespace desktop
