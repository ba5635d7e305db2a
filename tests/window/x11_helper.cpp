// What the window tests need from X that xdotool does not give: the close
// button's message, and a stand-in window manager for full screen.
//
//   x11_helper close WINDOW   sends WM_DELETE_WINDOW, as a close button does
//   x11_helper wm             manages windows until killed; prints "ready"
//                             once it does
//
// Xvfb runs no window manager, and without one a request for full screen goes
// unanswered. The stand-in maps and configures windows as asked, gives a newly
// mapped window the keyboard focus, and answers _NET_WM_STATE_FULLSCREEN the
// way the usual window managers do: the window covers the whole screen, and
// gets its old place back when full screen ends.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

namespace {

constexpr long kStateRemove = 0;
constexpr long kStateAdd = 1;
constexpr long kStateToggle = 2;

bool another_manager = false;

int NoteRedirectError(Display*, XErrorEvent* error) {
  if (error->error_code == BadAccess) another_manager = true;
  return 0;
}

// Windows go away at any moment; a request on one that has gone is no fault.
int IgnoreError(Display*, XErrorEvent*) { return 0; }

int Close(Display* display, Window window) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  if (XSendEvent(display, window, False, NoEventMask, &event) == 0) return 1;
  XSync(display, False);
  return 0;
}

struct Geometry {
  int x = 0;
  int y = 0;
  unsigned width = 0;
  unsigned height = 0;
};

class Manager {
 public:
  explicit Manager(Display* display)
      : display_(display),
        root_(DefaultRootWindow(display)),
        wm_state_(XInternAtom(display, "_NET_WM_STATE", False)),
        fullscreen_(XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False)) {}

  // Takes the root's redirection; false when another manager has it.
  bool Start() {
    XSetErrorHandler(NoteRedirectError);
    XSelectInput(display_, root_, SubstructureRedirectMask | SubstructureNotifyMask);
    XSync(display_, False);
    if (another_manager) return false;
    XSetErrorHandler(IgnoreError);
    Advertise();
    return true;
  }

  [[noreturn]] void Run() {
    for (;;) {
      XEvent event;
      XNextEvent(display_, &event);
      switch (event.type) {
        case MapRequest:
          XMapWindow(display_, event.xmaprequest.window);
          break;
        case MapNotify:
          if (event.xmap.event == root_ && !event.xmap.override_redirect) {
            XSetInputFocus(display_, event.xmap.window, RevertToPointerRoot, CurrentTime);
          }
          break;
        case ConfigureRequest:
          Configure(event.xconfigurerequest);
          break;
        case ClientMessage:
          if (event.xclient.message_type == wm_state_) ChangeState(event.xclient);
          break;
        case DestroyNotify:
          saved_.erase(event.xdestroywindow.window);
          break;
        default:
          break;
      }
      XFlush(display_);
    }
  }

 private:
  // Clients ask the root for the manager's name and for the states it knows;
  // a client that finds none may not ask for full screen at all.
  void Advertise() {
    const Window check = XCreateSimpleWindow(display_, root_, -1, -1, 1, 1, 0, 0, 0);
    const Atom supporting = XInternAtom(display_, "_NET_SUPPORTING_WM_CHECK", False);
    for (Window w : {root_, check}) {
      XChangeProperty(display_, w, supporting, XA_WINDOW, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(&check), 1);
    }
    const char name[] = "x11_helper";
    XChangeProperty(display_, check, XInternAtom(display_, "_NET_WM_NAME", False),
                    XInternAtom(display_, "UTF8_STRING", False), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(name), int(std::strlen(name)));
    const Atom supported[] = {wm_state_, fullscreen_};
    XChangeProperty(display_, root_, XInternAtom(display_, "_NET_SUPPORTED", False), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(supported), 2);
  }

  void Configure(const XConfigureRequestEvent& request) {
    // A window in full screen keeps covering the screen; its own size comes
    // back when full screen ends.
    if (saved_.count(request.window) != 0) return;
    XWindowChanges changes{};
    changes.x = request.x;
    changes.y = request.y;
    changes.width = request.width;
    changes.height = request.height;
    changes.border_width = request.border_width;
    changes.sibling = request.above;
    changes.stack_mode = request.detail;
    XConfigureWindow(display_, request.window, unsigned(request.value_mask), &changes);
  }

  void ChangeState(const XClientMessageEvent& message) {
    const Window window = message.window;
    if (Atom(message.data.l[1]) != fullscreen_ && Atom(message.data.l[2]) != fullscreen_) return;
    const bool now = saved_.count(window) != 0;
    const long action = message.data.l[0];
    const bool wanted = action == kStateAdd || (action == kStateToggle && !now);
    if (action != kStateAdd && action != kStateRemove && action != kStateToggle) return;
    if (wanted == now) return;
    if (wanted) {
      Geometry g;
      Window unused_root;
      unsigned border = 0;
      unsigned depth = 0;
      if (XGetGeometry(display_, window, &unused_root, &g.x, &g.y, &g.width, &g.height, &border, &depth) == 0) return;
      saved_[window] = g;
      const int screen = DefaultScreen(display_);
      XMoveResizeWindow(display_, window, 0, 0, unsigned(DisplayWidth(display_, screen)),
                        unsigned(DisplayHeight(display_, screen)));
      XChangeProperty(display_, window, wm_state_, XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(&fullscreen_), 1);
    } else {
      const Geometry g = saved_[window];
      saved_.erase(window);
      XMoveResizeWindow(display_, window, g.x, g.y, g.width, g.height);
      XChangeProperty(display_, window, wm_state_, XA_ATOM, 32, PropModeReplace, nullptr, 0);
    }
  }

  Display* display_;
  Window root_;
  Atom wm_state_;
  Atom fullscreen_;
  std::map<Window, Geometry> saved_;  // the windows in full screen, with their old place
};

}  // namespace

int main(int argc, char** argv) {
  const bool close = argc == 3 && std::strcmp(argv[1], "close") == 0;
  const bool manage = argc == 2 && std::strcmp(argv[1], "wm") == 0;
  if (!close && !manage) {
    std::fputs("usage: x11_helper close WINDOW | x11_helper wm\n", stderr);
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fputs("x11_helper: cannot open the display\n", stderr);
    return 1;
  }
  if (close) return Close(display, Window(std::strtoul(argv[2], nullptr, 0)));
  Manager manager(display);
  if (!manager.Start()) {
    std::fputs("x11_helper: another window manager is running\n", stderr);
    return 1;
  }
  std::puts("ready");
  std::fflush(stdout);
  manager.Run();
}
