// gaikaku-trace.js, a test tool of the browser build: the lesson compiled to
// WebAssembly as the page runs it, on the headless host under node, printing
// the trace of a key script. Its output must equal `gaikaku-replay --trace`
// for the same script: the same float arithmetic on another machine and
// another C library.
//
//   node gaikaku-trace.js SCRIPT

#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "hosts/headless/headless_host.h"
#include "io/key_script.h"
#include "io/trace_writer.h"
#include "lesson/lesson.h"
#include "screen/runtime.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: node gaikaku-trace.js SCRIPT\n", stderr);
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  std::ostringstream source;
  source << in.rdbuf();
  if (!in) {
    std::fprintf(stderr, "gaikaku-trace: cannot read %s\n", argv[1]);
    return 2;
  }
  io::ScriptError error;
  std::optional<io::KeyScript> script = io::KeyScript::Parse(source.str(), &error);
  if (!script) {
    std::fprintf(stderr, "gaikaku-trace: %s:%d:%d: %s\n", argv[1], error.line, error.column, error.message.c_str());
    return 2;
  }
  headless::HeadlessHost host(*script);
  screen::Runtime runtime(host);
  io::TraceWriter tracer(1);
  runtime.SetTracer(&tracer);
  lesson::Lesson lesson(runtime);
  runtime.Run([&] { lesson.RunLesson(); });
  if (!tracer.Flush()) {
    std::fprintf(stderr, "gaikaku-trace: %s\n", tracer.error().c_str());
    return 1;
  }
  return host.stopped() ? 3 : 0;
}
