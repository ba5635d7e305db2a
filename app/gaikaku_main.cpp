// The window program: the lesson on the runtime, shown in a window.

#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "app/picture_saver.h"
#include "hosts/window/sdl_host.h"
#include "io/key_script.h"
#include "io/keys_file.h"
#include "io/printable.h"
#include "lesson/lesson.h"
#include "screen/runtime.h"

namespace {

constexpr char kUsage[] =
    "Usage: gaikaku [--help | --version]\n"
    "       gaikaku --play FILE\n"
    "Opens the lesson on the exterior angles of a polygon in a window.\n"
    "  --help       show this help and exit\n"
    "  --version    show the version and exit\n"
    "  --play FILE  type the keys of FILE, a key script or a picture saved\n"
    "               with F12, at a pace a class can follow, then leave the\n"
    "               lesson to the keyboard; while they play, Space pauses\n"
    "               and goes on, the right arrow or N plays one side more,\n"
    "               F5 or + goes faster (up to every key at once), End\n"
    "               types every key left at once, and Esc stops them and\n"
    "               leaves the lesson to the keyboard from there\n"
    "In the window: F11 or Alt+Enter switches full screen on and off,\n"
    "F12 saves the screen as a PNG in the pictures folder.\n";

// How much of a reason the title shows; the log has all of it.
constexpr std::size_t kNoticeReasonCharacters = 60;

// The end of a reason ("/some/folder/name.png: Read-only file system"),
// which says what went wrong without the folder's whole path.
std::string ShortReason(const std::string& why) {
  const std::size_t colon = why.rfind(": ");
  return io::Printable(colon == std::string::npos ? why : why.substr(colon + 2), kNoticeReasonCharacters);
}

// F12: the screen goes to the pictures folder with the keys that drew it. A
// failure is only reported, so that the lesson on the screen goes on
// untouched. The log gets the whole story; the returned note, for the
// window's title, tells the student in a few words where the picture went or
// why there is none.
std::string SavePictureOfScreen(const picture::Bitmap& picture, const screen::KeyLog& typed) {
  std::string why;
  const std::optional<app::SavedPicture> saved = app::SavePicture(picture, typed, &why);
  if (!saved) {
    std::fprintf(stderr, "gaikaku: could not save the screen: %s\n", why.c_str());
    return "画面を保存できませんでした: " + ShortReason(why);
  }
  std::printf("gaikaku: saved the screen as %s\n", saved->path.c_str());
  if (!saved->keys_left_out.empty()) {
    std::printf("gaikaku: the picture carries no keys: %s\n", saved->keys_left_out.c_str());
  }
  std::fflush(stdout);
  const std::string name = io::Printable(std::filesystem::path(saved->path).filename().string());
  if (saved->pictures_folder_refused.empty()) return "画面を保存しました: " + name;
  std::fprintf(stderr, "gaikaku: the pictures folder could not take the picture, so it is in the home folder: %s\n",
               saved->pictures_folder_refused.c_str());
  return "画像フォルダーに書けないため、ホームフォルダーに保存しました: " + name;
}

// The keys of a file for --play: a key script, or the keys a picture saved
// by F12 carries. Read and checked whole, so that a fault shows before the
// window opens; nothing, after the message, when the file does not play.
std::unique_ptr<io::KeyScript> ReadPlayFile(const char* path) {
  io::KeysFile file = io::ReadKeysFile(path, io::ScriptReading::kWhole);
  if (file.fault) {
    std::fprintf(stderr, "gaikaku: %s\n", file.fault->Line(io::Printable(path)).c_str());
    return nullptr;
  }
  return std::move(file.keys);
}

// Runs the lesson until the student ends it; returns the exit status.
int RunInWindow(window::SdlHost& host) {
  try {
    screen::Runtime runtime(host);
    lesson::Lesson lesson(runtime);
    // Ended by the lesson or by closing the window: both are a normal end.
    // The screen it ended on is drawn before the window goes, even when the
    // last key was typed ahead of the drawing.
    runtime.Run([&] { lesson.RunLesson(); });
    host.ShowLastFrame();
    return 0;
  } catch (const std::exception& fault) {
    // A fault the lesson cannot recover from: the student sees why in front
    // of the window, the log gets the same line.
    std::fprintf(stderr, "gaikaku: %s\n", fault.what());
    host.ShowFault(fault.what());
    return 1;
  }
}

constexpr char kPlayOption[] = "--play";

bool IsKnownOption(const char* arg) {
  return std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "--version") == 0 || std::strcmp(arg, kPlayOption) == 0;
}

// One line that names the first argument that does not belong; the usage is
// a --help away. Returns the exit status.
int BadArguments(int argc, char* argv[]) {
  if (argc == 2 && std::strcmp(argv[1], kPlayOption) == 0) {
    std::fputs("gaikaku: --play needs a key script or a saved picture (see gaikaku --help)\n", stderr);
    return 2;
  }
  // A known option is only wrong for what follows it, and --play for what
  // follows its file.
  int first_bad = 1;
  if (argc > 2 && IsKnownOption(argv[1])) first_bad = std::strcmp(argv[1], kPlayOption) == 0 && argc > 3 ? 3 : 2;
  const char* bad = argv[first_bad];
  const bool unknown_option = bad[0] == '-' && bad[1] != '\0' && !IsKnownOption(bad);
  std::fprintf(stderr, "gaikaku: %s '%s' (see gaikaku --help)\n",
               unknown_option ? "unknown option" : "unexpected argument",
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
  std::unique_ptr<io::KeyScript> played;
  const bool play = argc == 3 && std::strcmp(argv[1], kPlayOption) == 0;
  if (play) {
    // A file that does not play is refused before any window opens.
    played = ReadPlayFile(argv[2]);
    if (!played) return 2;
  } else if (argc != 1) {
    return BadArguments(argc, argv);
  }

  std::unique_ptr<window::SdlHost> host;
  try {
    host = window::SdlHost::Create();
  } catch (const window::WindowError& error) {
    std::fprintf(stderr, "gaikaku: could not open the window: %s\n", error.what());
    return 1;
  }
  window::SdlHost& window = *host;
  host->SetPictureHandler([&window](const picture::Bitmap& picture, const screen::KeyLog& typed) {
    window.ShowNotice(SavePictureOfScreen(picture, typed));
  });
  if (played) {
    const std::string name = io::Printable(argv[2]);
    host->Play(std::move(played), [name](window::PlaybackEnd end) {
      if (end == window::PlaybackEnd::kAllKeys) {
        std::printf("gaikaku: typed every key of %s\n", name.c_str());
      } else {
        std::printf("gaikaku: stopped typing the keys of %s\n", name.c_str());
      }
      std::fflush(stdout);
    });
  }
  const int status = RunInWindow(*host);
  host.reset();
  return status;
}
