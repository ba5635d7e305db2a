// Looks at a program's window from outside, the way a person in front of the
// screen would: by the pixels the X server shows, never by the program's own
// clock. Used by scripts/measure-window.sh.
//
//   window_probe launch PROGRAM [ARG...]
//       starts the program (its output thrown away), and prints
//       "pid P mapped_ms M frame_ms F": the milliseconds from the start until
//       its window is mapped, and until the window first shows a pixel that
//       is not black. Leaves the program running.
//   window_probe latency PID DELAY_MS KEY:COUNT [KEY:COUNT...]
//       presses the keys (X key names) through XTEST, DELAY_MS apart, and
//       for each press times how long the window of PID takes to show a
//       changed pixel; prints "presses N changed C median_ms X p90_ms Y
//       max_ms Z" over the presses that changed the window.
//
// The X server's black background must be black (Xvfb -br), so that the
// first frame is told from a window not drawn yet.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Between two looks at the window; short against a frame, long enough to
// leave the X server time for the program's own requests.
constexpr std::chrono::microseconds kPollInterval{250};
// A window that has not appeared by then is not coming.
constexpr std::chrono::seconds kStartCeiling{20};
// A press that has changed nothing by then changed nothing.
constexpr std::chrono::milliseconds kChangeCeiling{500};

bool x_error = false;
int NoteError(Display*, XErrorEvent*) {
  x_error = true;
  return 0;
}

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The top-level window whose _NET_WM_PID is pid, searched from root down.
Window FindWindowOfPid(Display* display, Window root, long pid) {
  const Atom pid_atom = XInternAtom(display, "_NET_WM_PID", False);
  std::vector<Window> pending{root};
  while (!pending.empty()) {
    const Window w = pending.back();
    pending.pop_back();
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, w, pid_atom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data) ==
            Success &&
        data != nullptr) {
      const long found = count == 1 && format == 32 ? *reinterpret_cast<long*>(data) : -1;
      XFree(data);
      if (found == pid) return w;
    }
    Window root_return = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int n = 0;
    if (XQueryTree(display, w, &root_return, &parent, &children, &n) != 0) {
      for (unsigned int i = 0; i < n; ++i) pending.push_back(children[i]);
      if (children != nullptr) XFree(children);
    }
  }
  return 0;
}

// The window's pixels through shared memory, sized to the window as it is
// at each look.
class Grabber {
 public:
  explicit Grabber(Display* display) : display_(display) {
    const Screen* screen = DefaultScreenOfDisplay(display);
    // As large as the screen, so that any size of the window fits.
    const std::size_t bytes = std::size_t(WidthOfScreen(screen)) * HeightOfScreen(screen) * 4;
    info_.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    info_.shmaddr = static_cast<char*>(shmat(info_.shmid, nullptr, 0));
    info_.readOnly = False;
    XShmAttach(display, &info_);
    XSync(display, False);
    shmctl(info_.shmid, IPC_RMID, nullptr);
  }
  ~Grabber() {
    if (image_ != nullptr) {
      image_->data = nullptr;
      XDestroyImage(image_);
    }
    XShmDetach(display_, &info_);
    shmdt(info_.shmaddr);
  }

  void set_window(Window window) { window_ = window; }

  // The window's pixels now, or false when they cannot be had (not mapped,
  // being resized).
  bool Grab(std::vector<uint32_t>& out) {
    XWindowAttributes attributes;
    x_error = false;
    if (XGetWindowAttributes(display_, window_, &attributes) == 0 || attributes.map_state != IsViewable) return false;
    if (image_ == nullptr || image_->width != attributes.width || image_->height != attributes.height) {
      if (image_ != nullptr) {
        image_->data = nullptr;
        XDestroyImage(image_);
      }
      image_ = XShmCreateImage(display_, attributes.visual, unsigned(attributes.depth), ZPixmap, nullptr, &info_,
                               unsigned(attributes.width), unsigned(attributes.height));
      if (image_ == nullptr) return false;
      image_->data = info_.shmaddr;
    }
    if (!XShmGetImage(display_, window_, image_, 0, 0, AllPlanes)) return false;
    XSync(display_, False);
    if (x_error || image_->bits_per_pixel != 32) return false;
    out.resize(std::size_t(image_->width) * image_->height);
    for (int y = 0; y < image_->height; ++y) {
      const auto* row = reinterpret_cast<const uint32_t*>(image_->data + std::ptrdiff_t(y) * image_->bytes_per_line);
      std::copy(row, row + image_->width, out.begin() + std::ptrdiff_t(y) * image_->width);
    }
    return true;
  }

 private:
  Display* display_;
  Window window_ = 0;
  XShmSegmentInfo info_{};
  XImage* image_ = nullptr;
};

bool AnyLit(const std::vector<uint32_t>& pixels) {
  // The byte above the colour is not the window's to set.
  return std::any_of(pixels.begin(), pixels.end(), [](uint32_t p) { return (p & 0xFFFFFFu) != 0; });
}

int Launch(Display* display, char** command) {
  // Made before the start, so that setting it up is not timed.
  Grabber grabber(display);
  const Clock::time_point start = Clock::now();
  const pid_t pid = fork();
  if (pid < 0) {
    std::perror("window_probe: fork");
    return 1;
  }
  if (pid == 0) {
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    execvp(command[0], command);
    _exit(127);
  }
  Window window = 0;
  double mapped_ms = -1;
  std::vector<uint32_t> pixels;
  while (Clock::now() - start < kStartCeiling) {
    if (window == 0) window = FindWindowOfPid(display, DefaultRootWindow(display), pid);
    if (window != 0) {
      XWindowAttributes attributes;
      x_error = false;
      if (mapped_ms < 0 && XGetWindowAttributes(display, window, &attributes) != 0 && !x_error &&
          attributes.map_state == IsViewable) {
        mapped_ms = Ms(Clock::now() - start);
      }
      if (mapped_ms >= 0) {
        grabber.set_window(window);
        while (Clock::now() - start < kStartCeiling) {
          if (grabber.Grab(pixels) && AnyLit(pixels)) {
            std::printf("pid %d mapped_ms %.1f frame_ms %.1f\n", int(pid), mapped_ms, Ms(Clock::now() - start));
            return 0;
          }
          std::this_thread::sleep_for(kPollInterval);
        }
        break;
      }
    }
    std::this_thread::sleep_for(kPollInterval);
  }
  std::fprintf(stderr, "window_probe: no frame from %s (pid %d)\n", command[0], int(pid));
  return 1;
}

int Latency(Display* display, long pid, long delay_ms, int key_count, char** keys) {
  int test_event = 0, test_error = 0, major = 0, minor = 0;
  if (!XTestQueryExtension(display, &test_event, &test_error, &major, &minor)) {
    std::fputs("window_probe: the X server has no XTEST\n", stderr);
    return 1;
  }
  const Window window = FindWindowOfPid(display, DefaultRootWindow(display), pid);
  if (window == 0) {
    std::fprintf(stderr, "window_probe: no window of pid %ld\n", pid);
    return 1;
  }
  std::vector<KeyCode> presses;
  for (int i = 0; i < key_count; ++i) {
    const std::string key_and_count = keys[i];
    const std::size_t colon = key_and_count.find(':');
    const KeySym sym = XStringToKeysym(key_and_count.substr(0, colon).c_str());
    const KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(display, sym);
    const long count = colon == std::string::npos ? 1 : std::strtol(key_and_count.c_str() + colon + 1, nullptr, 10);
    if (code == 0 || count <= 0) {
      std::fprintf(stderr, "window_probe: cannot press %s\n", keys[i]);
      return 2;
    }
    presses.insert(presses.end(), std::size_t(count), code);
  }
  Grabber grabber(display);
  grabber.set_window(window);
  std::vector<uint32_t> before;
  std::vector<uint32_t> now;
  if (!grabber.Grab(before)) {
    std::fputs("window_probe: the window cannot be read\n", stderr);
    return 1;
  }
  std::vector<double> latencies;
  for (const KeyCode code : presses) {
    const Clock::time_point sent = Clock::now();
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XTestFakeKeyEvent(display, code, False, CurrentTime);
    XFlush(display);
    while (Clock::now() - sent < kChangeCeiling) {
      if (grabber.Grab(now) && now != before) {
        latencies.push_back(Ms(Clock::now() - sent));
        break;
      }
      std::this_thread::sleep_for(kPollInterval);
    }
    before.swap(now);
    std::this_thread::sleep_until(sent + std::chrono::milliseconds(delay_ms));
  }
  std::sort(latencies.begin(), latencies.end());
  const auto at = [&](double q) {
    return latencies.empty() ? 0.0 : latencies[std::size_t(q * double(latencies.size() - 1))];
  };
  std::printf("presses %zu changed %zu median_ms %.2f p90_ms %.2f max_ms %.2f\n", presses.size(), latencies.size(),
              at(0.5), at(0.9), latencies.empty() ? 0.0 : latencies.back());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const bool launch = argc >= 3 && std::strcmp(argv[1], "launch") == 0;
  const bool latency = argc >= 5 && std::strcmp(argv[1], "latency") == 0;
  if (!launch && !latency) {
    std::fputs(
        "usage: window_probe launch PROGRAM [ARG...]\n"
        "       window_probe latency PID DELAY_MS KEY:COUNT [KEY:COUNT...]\n",
        stderr);
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fputs("window_probe: cannot open the display\n", stderr);
    return 1;
  }
  XSetErrorHandler(NoteError);
  const int status = launch ? Launch(display, argv + 2)
                            : Latency(display, std::strtol(argv[2], nullptr, 10), std::strtol(argv[3], nullptr, 10),
                                      argc - 4, argv + 4);
  XCloseDisplay(display);
  return status;
}
