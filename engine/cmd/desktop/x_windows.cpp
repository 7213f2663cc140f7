// The window test's eyes and hands on a display without a window manager, over the shown windows
// with a given title (a tray's hidden status icon window does not count):
//   x_windows count TITLE   prints how many there are;
//   x_windows close TITLE   asks the first to close, as a window manager does when its close button
//                           is clicked (WM_DELETE_WINDOW); exits 1 when there is none.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

bool shownAndTitled(Display* d, Window w, const char* title) {
  XWindowAttributes a;
  if (!XGetWindowAttributes(d, w, &a) || a.map_state != IsViewable) return false;
  Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
  Atom netName = XInternAtom(d, "_NET_WM_NAME", False);
  Atom type = 0;
  int format = 0;
  unsigned long n = 0, after = 0;
  unsigned char* data = nullptr;
  bool same = false;
  if (XGetWindowProperty(d, w, netName, 0, 1024, False, utf8, &type, &format, &n, &after, &data) == Success && data) {
    same = std::string(reinterpret_cast<char*>(data), n) == title;
    XFree(data);
  }
  return same;
}

void find(Display* d, Window at, const char* title, std::vector<Window>& found) {
  if (shownAndTitled(d, at, title)) found.push_back(at);
  Window root = 0, parent = 0;
  Window* kids = nullptr;
  unsigned n = 0;
  if (!XQueryTree(d, at, &root, &parent, &kids, &n)) return;
  for (unsigned i = 0; i < n; i++) find(d, kids[i], title, found);
  if (kids) XFree(kids);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 || (std::strcmp(argv[1], "count") != 0 && std::strcmp(argv[1], "close") != 0)) {
    std::fprintf(stderr, "usage: %s count|close TITLE\n", argv[0]);
    return 2;
  }
  Display* d = XOpenDisplay(nullptr);
  if (d == nullptr) return 2;
  std::vector<Window> found;
  find(d, DefaultRootWindow(d), argv[2], found);
  if (std::strcmp(argv[1], "count") == 0) {
    std::printf("%zu\n", found.size());
    XCloseDisplay(d);
    return 0;
  }
  if (found.empty()) return 1;
  Window w = found.front();
  XEvent e;
  std::memset(&e, 0, sizeof e);
  e.xclient.type = ClientMessage;
  e.xclient.window = w;
  e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  XSendEvent(d, w, False, NoEventMask, &e);
  XSync(d, False);
  XCloseDisplay(d);
  return 0;
}
