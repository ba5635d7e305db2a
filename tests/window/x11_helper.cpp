// What the window tests need from X that xdotool does not give:
//
//   x11_helper close WINDOW      sends WM_DELETE_WINDOW, as a close button does
//   x11_helper wait-clock MS     returns once the X server's clock has moved on
//                                by MS milliseconds from when it was called
//
// SDL takes a key press that comes less than 2 ms (by the server's clock)
// after the release of the same key for the repeat of a held key. The window's
// own keys ignore repeats, so before each of them the tests wait until the
// server's clock has passed everything sent so far: a state of the server,
// not a time guessed on this side, which a loaded machine could overrun.

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Between two looks at the server's clock; the clock counts milliseconds.
constexpr useconds_t kClockPollMicroseconds = 500;
// A wait longer than this is a typing mistake, not a gap between two keys.
constexpr long kMaxWaitMs = 60000;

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

// Asks the server for its clock the way the X conventions suggest: a change
// to a property, here an empty append, comes back stamped with the server's
// time of it.
class ServerClock {
 public:
  explicit ServerClock(Display* display)
      : display_(display),
        window_(XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0)),
        property_(XInternAtom(display, "GAIKAKU_TEST_CLOCK", False)) {
    XSelectInput(display_, window_, PropertyChangeMask);
  }
  ~ServerClock() { XDestroyWindow(display_, window_); }
  ServerClock(const ServerClock&) = delete;
  ServerClock& operator=(const ServerClock&) = delete;

  // The server's time now, in its milliseconds.
  uint32_t Now() {
    XChangeProperty(display_, window_, property_, XA_INTEGER, 8, PropModeAppend, nullptr, 0);
    XEvent event;
    XWindowEvent(display_, window_, PropertyChangeMask, &event);
    return uint32_t(event.xproperty.time);
  }

 private:
  Display* display_;
  Window window_;
  Atom property_;
};

int WaitClock(Display* display, long ms) {
  ServerClock clock(display);
  const uint32_t start = clock.Now();
  // The server's time is 32 bits and wraps; the difference does not care.
  while (uint32_t(clock.Now() - start) < uint32_t(ms)) usleep(kClockPollMicroseconds);
  return 0;
}

bool ParseNumber(const char* text, long max, long* out) {
  char* end = nullptr;
  const long value = std::strtol(text, &end, 0);
  if (end == text || *end != '\0' || value < 0 || value > max) return false;
  *out = value;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  long number = 0;
  const bool close = argc == 3 && std::strcmp(argv[1], "close") == 0 && ParseNumber(argv[2], LONG_MAX, &number);
  const bool wait_clock =
      argc == 3 && std::strcmp(argv[1], "wait-clock") == 0 && ParseNumber(argv[2], kMaxWaitMs, &number);
  if (!close && !wait_clock) {
    std::fputs("usage: x11_helper close WINDOW | x11_helper wait-clock MS\n", stderr);
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fputs("x11_helper: cannot open the display\n", stderr);
    return 1;
  }
  const int status = close ? Close(display, Window(number)) : WaitClock(display, number);
  XCloseDisplay(display);
  return status;
}
