// The window program: the lesson on the runtime, shown through SDL.

#include <SDL.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>

#include "lesson/lesson.h"
#include "screen/host.h"
#include "screen/runtime.h"
#include "screen/sdl_host.h"

namespace {

constexpr char kUsage[] =
    "Usage: gaikaku [--help | --version]\n"
    "Opens the lesson on the exterior angles of a polygon in a window.\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n";

// Runs the lesson until the student ends it; returns the exit status.
int RunInWindow(screen::SdlHost& host) {
  try {
    screen::Runtime runtime(host);
    lesson::Lesson lesson(runtime);
    lesson.RunLesson();
  } catch (const screen::EndProgram&) {
    return 0;
  } catch (const std::exception& fault) {
    // A fault the lesson cannot recover from: the student sees why in front
    // of the window, the log gets the same line.
    std::fprintf(stderr, "gaikaku: %s\n", fault.what());
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, screen::kWindowCaption, fault.what(), host.window());
    return 1;
  }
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
  if (argc != 1) {
    std::fputs(kUsage, stderr);
    return 2;
  }

  std::unique_ptr<screen::SdlHost> host;
  try {
    host = screen::SdlHost::Create();
  } catch (const screen::WindowError& error) {
    std::fprintf(stderr, "gaikaku: could not open the window: %s\n", error.what());
    SDL_Quit();
    return 1;
  }
  const int status = RunInWindow(*host);
  host.reset();
  SDL_Quit();
  return status;
}
