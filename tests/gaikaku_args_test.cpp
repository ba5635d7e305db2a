// The window program's command line. Every case runs without any display, so
// a case that opened a window, or tried to, would show as the start-up
// failure instead of its own result.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/test_files.h"

namespace {

namespace fs = std::filesystem;

#ifdef GAIKAKU_WINDOW_PROGRAM
using test_files::Slurp;

struct Result {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs gaikaku with the arguments (already quoted for the shell) where no
// display of any kind can be found. Should a console driver open a screen
// after all, the time limit turns the wait for keys into a failure.
Result RunGaikaku(const std::string& args) {
  const fs::path dir = fs::temp_directory_path() / ("gaikaku-args-test-" + std::to_string(getpid()));
  fs::create_directories(dir);
  const fs::path out = dir / "stdout", err = dir / "stderr";
  const std::string command = "timeout -k 1 20 env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER XDG_RUNTIME_DIR='" +
                              dir.string() + "' '" GAIKAKU_WINDOW_PROGRAM "' " + args + " </dev/null >'" +
                              out.string() + "' 2>'" + err.string() + "'";
  const int raw = std::system(command.c_str());
  Result r{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, Slurp(out), Slurp(err)};
  fs::remove_all(dir);
  return r;
}
#endif

TEST(GaikakuArguments, StatusAndOutputs) {
#ifndef GAIKAKU_WINDOW_PROGRAM
  GTEST_SKIP() << "the window program is not built (GAIKAKU_WINDOW is off)";
#else
  const std::string usage = "Usage: gaikaku [--help | --version]\n";
  // A bad argument gets one line that names it, not the usage.
  struct Case {
    const char* args;
    int status;
    bool usage_on_stdout;
    const char* error_line;
  };
  const Case cases[] = {
      {"--help", 0, true, ""},
      {"--bogus", 2, false, "gaikaku: unknown option '--bogus' (see gaikaku --help)\n"},
      {"--help --version", 2, false, "gaikaku: unexpected argument '--version' (see gaikaku --help)\n"},
      {"--version extra", 2, false, "gaikaku: unexpected argument 'extra' (see gaikaku --help)\n"},
      {"''", 2, false, "gaikaku: unexpected argument '' (see gaikaku --help)\n"},
      {"-", 2, false, "gaikaku: unexpected argument '-' (see gaikaku --help)\n"},
      {"-h", 2, false, "gaikaku: unknown option '-h' (see gaikaku --help)\n"},
      {"--HELP", 2, false, "gaikaku: unknown option '--HELP' (see gaikaku --help)\n"},
      {"\"$(printf 'x\\033]0;t\\007')\"", 2, false,
       "gaikaku: unexpected argument 'x\\x1b]0;t\\x07' (see gaikaku --help)\n"},
  };
  for (const Case& c : cases) {
    const Result r = RunGaikaku(c.args);
    EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.err;
    EXPECT_EQ(r.out.rfind(usage, 0) == 0, c.usage_on_stdout) << c.args << "\n" << r.out;
    EXPECT_EQ(r.err, c.error_line) << c.args;
    if (c.usage_on_stdout) {
      EXPECT_TRUE(r.err.empty()) << c.args << "\n" << r.err;
    } else {
      EXPECT_TRUE(r.out.empty()) << c.args << "\n" << r.out;
    }
  }

  const Result version = RunGaikaku("--version");
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "gaikaku " GAIKAKU_VERSION "\n");
  EXPECT_TRUE(version.err.empty()) << version.err;

  // No arguments: the window is wanted, and without a display the program
  // says so in one line and ends with status 1.
  const Result no_display = RunGaikaku("");
  EXPECT_EQ(no_display.status, 1);
  EXPECT_TRUE(no_display.out.empty()) << no_display.out;
  EXPECT_EQ(no_display.err.rfind("gaikaku: could not open the window: ", 0), 0u) << no_display.err;
  EXPECT_EQ(no_display.err.find('\n'), no_display.err.size() - 1) << no_display.err;
#endif
}

}  // namespace
