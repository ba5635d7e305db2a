#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "hosts/headless/headless_host.h"
#include "io/key_script.h"
#include "lesson/lesson.h"
#include "screen/runtime.h"

namespace testing_support {

// Collects trace lines in memory.
class TraceLog : public screen::Tracer {
 public:
  void Line(std::string_view line) override { lines.emplace_back(line); }
  std::vector<std::string> lines;
};

// How a driven lesson stopped.
enum class Stop { kEnded, kScriptUsedUp };

// One lesson on the headless host, driven by a key script, with everything a
// test wants to look at afterwards.
struct DrivenLesson {
  std::unique_ptr<io::KeyScript> keys;
  std::unique_ptr<headless::HeadlessHost> host;
  std::unique_ptr<screen::Runtime> runtime;
  std::unique_ptr<lesson::Lesson> lesson;
  TraceLog trace;
  Stop stop = Stop::kScriptUsedUp;

  const lesson::LessonState& state() const { return lesson->state; }
  // The text layer row as UTF-8 (trailing spaces removed).
  std::string Row(int row) const { return runtime->text().RowUtf8(row); }
  // The composed screen pixel's palette index.
  int Pixel(int x, int y) const;
  // Trace lines that start with the prefix, in order.
  std::vector<std::string> Lines(std::string_view prefix) const;
  // Index of the first trace line equal to line at or after from, or -1.
  int Find(std::string_view line, int from = 0) const;
};

// Runs a lesson with the script; a malformed script fails the test.
std::unique_ptr<DrivenLesson> Drive(std::string_view script);

}  // namespace testing_support
