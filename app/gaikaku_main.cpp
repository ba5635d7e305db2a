// The window program: the lesson on the runtime, shown in a window.

#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <string>

#include "app/picture_saver.h"
#include "hosts/window/sdl_host.h"
#include "io/printable.h"
#include "lesson/lesson.h"
#include "screen/runtime.h"

namespace {

constexpr char kUsage[] =
    "Usage: gaikaku [--help | --version]\n"
    "Opens the lesson on the exterior angles of a polygon in a window.\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n"
    "In the window: F11 or Alt+Enter switches full screen on and off,\n"
    "F12 saves the screen as a PNG in the pictures folder.\n";

// F12: the screen goes to the pictures folder with the keys that drew it. A
// failure is only reported, so that the lesson on the screen goes on
// untouched.
void SavePictureOfScreen(const screen::Bitmap& picture, const screen::KeyLog& typed) {
  std::string why;
  if (const std::optional<app::SavedPicture> saved = app::SavePicture(picture, typed, &why)) {
    std::printf("gaikaku: saved the screen as %s\n", saved->path.c_str());
    if (!saved->keys_left_out.empty()) {
      std::printf("gaikaku: the picture carries no keys: %s\n", saved->keys_left_out.c_str());
    }
    std::fflush(stdout);
  } else {
    std::fprintf(stderr, "gaikaku: could not save the screen: %s\n", why.c_str());
  }
}

// Runs the lesson until the student ends it; returns the exit status.
int RunInWindow(window::SdlHost& host) {
  try {
    screen::Runtime runtime(host);
    lesson::Lesson lesson(runtime);
    // Ended by the lesson or by closing the window: both are a normal end.
    runtime.Run([&] { lesson.RunLesson(); });
    return 0;
  } catch (const std::exception& fault) {
    // A fault the lesson cannot recover from: the student sees why in front
    // of the window, the log gets the same line.
    std::fprintf(stderr, "gaikaku: %s\n", fault.what());
    host.ShowFault(fault.what());
    return 1;
  }
}

bool IsKnownOption(const char* arg) { return std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "--version") == 0; }

// One line that names the first argument that does not belong; the usage is
// a --help away. Returns the exit status.
int BadArguments(int argc, char* argv[]) {
  // A known option is only wrong for what follows it.
  const char* bad = argc > 2 && IsKnownOption(argv[1]) ? argv[2] : argv[1];
  const bool unknown_option = bad[0] == '-' && bad[1] != '\0' && !IsKnownOption(bad);
  std::fprintf(stderr, "gaikaku: %s '%s' (see gaikaku --help)\n", unknown_option ? "unknown option" : "unexpected argument",
               io::Printable(bad, io::kShownCharacters).c_str());
  return 2;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::puts("gaikaku " GAIKAKU_VERSION);
    return 0;
  }
  if (argc != 1) return BadArguments(argc, argv);

  std::unique_ptr<window::SdlHost> host;
  try {
    host = window::SdlHost::Create();
  } catch (const window::WindowError& error) {
    std::fprintf(stderr, "gaikaku: could not open the window: %s\n", error.what());
    return 1;
  }
  host->SetPictureHandler(SavePictureOfScreen);
  const int status = RunInWindow(*host);
  host.reset();
  return status;
}
