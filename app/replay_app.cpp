#include "app/replay_app.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>

#include "hosts/headless/headless_host.h"
#include "io/key_script.h"
#include "io/png_writer.h"
#include "io/trace_writer.h"
#include "lesson/lesson.h"
#include "screen/runtime.h"

namespace app {

namespace {

constexpr const char* kUsage =
    "usage: gaikaku-replay [--trace] [--png FILE] [--text FILE] SCRIPT\n"
    "Runs the exterior-angle lesson without a window, typing the keys of SCRIPT\n"
    "(a file, or - for standard input).\n"
    "  --trace       print every screen operation on standard output\n"
    "  --png FILE    write the final screen as a 640 x 400 PNG\n"
    "  --text FILE   write the final text layer as 25 lines of UTF-8\n"
    "  --help        show this help\n"
    "  --version     show the version\n"
    "Script: keys separated by white space, # starts a comment;\n"
    "  enter up down left right esc space bs tab, \"text\" types its characters,\n"
    "  KEY*N repeats a key N times (up*50, \"9\"*3).\n"
    "Exit status: 0 the lesson ended, 3 the script ran out first, 2 bad arguments\n"
    "or script, 1 an output could not be written.\n";

struct Options {
  bool trace = false;
  std::string png;
  std::string text;
  std::string script;
};

// Returns the options, or an exit status when the program must stop here.
std::optional<Options> ParseArguments(int argc, char** argv, int* status) {
  Options o;
  bool have_script = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help") {
      std::fputs(kUsage, stdout);
      *status = 0;
      return std::nullopt;
    }
    if (arg == "--version") {
      std::printf("gaikaku-replay %s\n", GAIKAKU_VERSION);
      *status = 0;
      return std::nullopt;
    }
    if (arg == "--trace") {
      o.trace = true;
    } else if ((arg == "--png" || arg == "--text") && i + 1 < argc) {
      (arg == "--png" ? o.png : o.text) = argv[++i];
    } else if ((arg == "-" || arg.empty() || arg[0] != '-') && !have_script) {
      o.script = arg;
      have_script = true;
    } else {
      std::fprintf(stderr, "gaikaku-replay: unexpected argument '%s'\n%s", arg.c_str(), kUsage);
      *status = 2;
      return std::nullopt;
    }
  }
  if (!have_script) {
    std::fprintf(stderr, "gaikaku-replay: no script given\n%s", kUsage);
    *status = 2;
    return std::nullopt;
  }
  return o;
}

std::optional<std::string> ReadAll(const std::string& path) {
  if (path == "-") {
    return std::string(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream buffer;
  buffer << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return buffer.str();
}

bool WriteText(const std::string& path, const screen::TextLayer& text) {
  std::ofstream out(path, std::ios::binary);
  for (int row = 0; row < screen::kTextRows; ++row) out << text.RowUtf8(row) << '\n';
  out.close();
  return bool(out);
}

}  // namespace

int ReplayMain(int argc, char** argv) {
  int status = 0;
  const std::optional<Options> options = ParseArguments(argc, argv, &status);
  if (!options) return status;

  const std::optional<std::string> source = ReadAll(options->script);
  if (!source) {
    std::fprintf(stderr, "gaikaku-replay: cannot read %s: %s\n", options->script.c_str(), std::strerror(errno));
    return 2;
  }
  io::ScriptError error;
  std::optional<io::KeyScript> script = io::KeyScript::Parse(*source, &error);
  if (!script) {
    std::fprintf(stderr, "gaikaku-replay: %s:%d:%d: %s\n", options->script.c_str(), error.line, error.column,
                 error.message.c_str());
    return 2;
  }

  headless::HeadlessHost host(*script);
  screen::Runtime runtime(host);
  io::TraceWriter tracer(stdout);
  if (options->trace) runtime.SetTracer(&tracer);
  lesson::Lesson lesson(runtime);
  runtime.Run([&] { lesson.RunLesson(); });
  status = host.used_up() ? 3 : 0;
  std::fflush(stdout);

  if (!options->png.empty()) {
    screen::Bitmap picture(screen::kScreenWidth, screen::kScreenHeight);
    runtime.Compose(picture);
    std::string why;
    if (!io::WritePng(options->png, picture, &why)) {
      std::fprintf(stderr, "gaikaku-replay: cannot write %s: %s\n", options->png.c_str(), why.c_str());
      status = 1;
    }
  }
  if (!options->text.empty() && !WriteText(options->text, runtime.text())) {
    std::fprintf(stderr, "gaikaku-replay: cannot write %s\n", options->text.c_str());
    status = 1;
  }
  return status;
}

}  // namespace app
