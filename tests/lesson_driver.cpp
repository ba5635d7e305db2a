/*
 * Runs a lesson from a key script and answers questions about what it left behind. Drive wires
 * script, host, runtime and lesson together and runs them until the lesson stops; the lookups then
 * read the composed screen or the recorded trace.
 */
#include "tests/lesson_driver.h"

#include <gtest/gtest.h>

namespace testing_support {

int DrivenLesson::Pixel(int x, int y) const {
  picture::Bitmap picture(picture::kScreenWidth, picture::kScreenHeight);
  runtime->Compose(picture);
  return picture.GetPixel({x, y}).index();
}

std::vector<std::string> DrivenLesson::Lines(std::string_view prefix) const {
  std::vector<std::string> out;
  for (const std::string& l : trace.lines) {
    if (l.compare(0, prefix.size(), prefix) == 0) out.push_back(l);
  }
  return out;
}

int DrivenLesson::Find(std::string_view line, int from) const {
  for (int i = from; i < int(trace.lines.size()); ++i) {
    if (trace.lines[std::size_t(i)] == line) return i;
  }
  return -1;
}

std::unique_ptr<DrivenLesson> Drive(std::string_view script) {
  auto run = std::make_unique<DrivenLesson>();
  io::ScriptError error;
  std::optional<io::KeyScript> keys = io::KeyScript::Parse(script, &error);
  // EXPECT rather than ASSERT, since ASSERT can only return from a void function. The run goes on
  // with no keys, so callers still get a result.
  EXPECT_TRUE(keys.has_value()) << "script error at " << error.line << ":" << error.column << ": " << error.message;
  if (!keys) keys = io::KeyScript::FromKeys({});
  run->keys = std::make_unique<io::KeyScript>(std::move(*keys));
  // Each object from here on is built on the one before it, so the order matters.
  run->host = std::make_unique<headless::HeadlessHost>(*run->keys);
  run->runtime = std::make_unique<screen::Runtime>(*run->host);
  run->runtime->SetTracer(&run->trace);
  run->lesson = std::make_unique<lesson::Lesson>(*run->runtime);
  const screen::Ending ending = run->runtime->Run([&] { run->lesson->RunLesson(); });
  run->stop = ending == screen::Ending::kEnded ? Stop::kEnded : Stop::kScriptUsedUp;
  return run;
}

}  // namespace testing_support
