// gaikaku --play FILE: a file that cannot be played is refused, with one line
// that says why, before any window opens. Every case runs without a display,
// so a case that got as far as the window shows as the start-up failure.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "io/png_writer.h"
#include "picture/bitmap.h"
#include "screen/key_log.h"
#include "tests/child_process.h"
#include "tests/test_files.h"

namespace {

namespace fs = std::filesystem;

#ifdef GAIKAKU_WINDOW_PROGRAM
struct Result {
  int status = -1;
  std::string out;
  std::string err;
};

class PlayArguments : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("gaikaku-play-args-test-" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string Write(const std::string& name, const std::string& bytes) {
    const fs::path path = dir_ / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
  }

  // Runs gaikaku with the arguments (quoted for the shell here) where no
  // display of any kind can be found.
  Result Run(const std::string& args) {
    const fs::path out = dir_ / "stdout", err = dir_ / "stderr";
    const std::string command =
        "timeout -k 1 20 env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER XDG_RUNTIME_DIR='" + dir_.string() +
        "' '" GAIKAKU_WINDOW_PROGRAM "' " + args + " </dev/null >'" + out.string() + "' 2>'" + err.string() + "'";
    const int raw = std::system(command.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, test_files::Slurp(out), test_files::Slurp(err)};
  }

  fs::path dir_;
};

// A picture whose keys are those of the log, or none at all.
std::string Picture(const screen::KeyLog* typed) {
  const picture::Bitmap screen(picture::kScreenWidth, picture::kScreenHeight);
  std::string left_out, error;
  const std::optional<std::string> png = typed != nullptr ? io::EncodePngWithKeys(screen, *typed, &left_out, &error)
                                                          : io::EncodePng(screen, std::nullopt, &error);
  EXPECT_TRUE(png) << error;
  return png.value_or("");
}

TEST_F(PlayArguments, AFileThatDoesNotPlayIsRefusedBeforeTheWindow) {
  const std::string bad_script = Write("bad.keys", "space\n\"90\" enter nosuchkey\n");
  const std::string no_keys = Write("no-keys.png", Picture(nullptr));
  const std::string broken = Write("broken.png", Picture(nullptr).substr(0, 40));
  // Neither is waited on: a pipe that no program writes to, a device.
  const std::string pipe = (dir_ / "pipe").string();
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  const child_process::SocketFile socket(dir_ / "socket");
  ASSERT_TRUE(socket.made());
  struct Case {
    std::string args;
    std::string error_start;
  };
  const Case cases[] = {
      {"--play", "gaikaku: --play needs a key script or a saved picture (see gaikaku --help)\n"},
      {"--play '" + (dir_ / "missing.keys").string() + "'",
       "gaikaku: cannot read " + (dir_ / "missing.keys").string() + ": No such file or directory\n"},
      {"--play '" + dir_.string() + "'", "gaikaku: cannot read " + dir_.string() + ": "},
      {"--play '" + bad_script + "'", "gaikaku: " + bad_script + ":2:12: "},
      {"--play '" + no_keys + "'", "gaikaku: " + no_keys + ": "},
      {"--play '" + broken + "'", "gaikaku: " + broken + ": "},
      {"--play '" + bad_script + "' extra", "gaikaku: unexpected argument 'extra' (see gaikaku --help)\n"},
      {"--play '" + pipe + "'", "gaikaku: cannot read " + pipe + ": it is a pipe that no program writes to\n"},
      {"--play /dev/zero", "gaikaku: cannot read /dev/zero: it is a device, not a file\n"},
      {"--play '" + (dir_ / "socket").string() + "'",
       "gaikaku: cannot read " + (dir_ / "socket").string() + ": it is a socket, not a file\n"},
  };
  for (const Case& c : cases) {
    const Result r = Run(c.args);
    EXPECT_EQ(r.status, 2) << c.args << "\n" << r.err;
    EXPECT_EQ(r.err.rfind(c.error_start, 0), 0u) << c.args << "\n" << r.err;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << c.args << "\n" << r.err;
    EXPECT_TRUE(r.out.empty()) << c.args << "\n" << r.out;
  }
}

// A script or a picture that plays gets as far as the window, which the test
// has none of.
TEST_F(PlayArguments, AFileThatPlaysGetsAsFarAsTheWindow) {
  screen::KeyLog typed;
  typed.Add(screen::Key::Byte(' '));
  typed.Add(screen::Key::Byte(screen::kKeyUp));
  const std::string files[] = {Write("good.keys", "space \"90\" enter up*3\n"), Write("empty.keys", ""),
                               Write("keys.png", Picture(&typed))};
  for (const std::string& file : files) {
    const Result r = Run("--play '" + file + "'");
    EXPECT_EQ(r.status, 1) << file << "\n" << r.err;
    EXPECT_EQ(r.err.rfind("gaikaku: could not open the window: ", 0), 0u) << file << "\n" << r.err;
  }
}
#endif

}  // namespace
