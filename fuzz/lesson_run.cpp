#include "fuzz/lesson_run.h"

#include <cmath>
#include <cstdio>
#include <string_view>

#include "fuzz/byte_keys.h"
#include "hosts/headless/headless_host.h"
#include "lesson/lesson.h"
#include "picture/bitmap.h"
#include "screen/tracer.h"

namespace fuzz {

std::string BrokenInvariant(const screen::Runtime& runtime, const lesson::Lesson& lesson) {
  using Kind = picture::TextLayer::CellKind;
  const picture::TextLayer& text = runtime.text();
  char message[160];
  for (int row = 0; row < picture::kTextRows; ++row) {
    for (int column = 0; column < picture::kTextColumns; ++column) {
      const Kind kind = text.At(column, row).kind;
      // A half that has lost its partner must be marked broken, or it would
      // show as part of a character that is not there.
      const bool lead_ok =
          kind != Kind::kLead || (column + 1 < picture::kTextColumns && text.At(column + 1, row).kind == Kind::kTrail);
      const bool trail_ok = kind != Kind::kTrail || (column > 0 && text.At(column - 1, row).kind == Kind::kLead);
      if (!lead_ok || !trail_ok) {
        std::snprintf(message, sizeof message, "text cell %d,%d is half of a character without its other half", column,
                      row);
        return message;
      }
    }
  }
  if (!runtime.text_color().valid()) return "the text colour is invalid";

  const lesson::LessonState& s = lesson.state;
  if (!(s.GAIK >= 0 && s.GAIK < 360)) {
    std::snprintf(message, sizeof message, "heading GAIK = %.9g is outside [0, 360)", double(s.GAIK));
    return message;
  }
  if (!(s.CON >= 0 && s.CON == std::floor(s.CON))) {
    std::snprintf(message, sizeof message, "side number CON = %.9g is not a whole number", double(s.CON));
    return message;
  }
  for (float v : {s.X1, s.Y1, s.X2, s.Y2, s.X0, s.Y0, s.II, s.RAD}) {
    if (!std::isfinite(v)) return "a coordinate of the figure is not finite";
  }
  return "";
}

namespace {

// Takes the trace as gaikaku-replay --trace would print it, and checks that
// every line is UTF-8 whatever bytes the keys and the screen held.
class CheckingTracer : public screen::Tracer {
 public:
  void Line(std::string_view line) override {
    if (!broken_.empty()) return;
    for (std::size_t pos = 0; pos < line.size();) {
      if (!picture::DecodeUtf8(line, pos)) {
        broken_ = "a trace line is not UTF-8: " + std::string(line.substr(0, 120));
        return;
      }
    }
  }
  const std::string& broken() const { return broken_; }

 private:
  std::string broken_;
};

// What the window and --png show and what --text writes, from whatever state
// the run left: composing must be safe, and the text rows UTF-8.
std::string BrokenOutput(const screen::Runtime& runtime) {
  picture::Bitmap picture(picture::kScreenWidth, picture::kScreenHeight);
  runtime.Compose(picture);
  for (int row = 0; row < picture::kTextRows; ++row) {
    const std::string text = runtime.text().RowUtf8(row);
    for (std::size_t pos = 0; pos < text.size();) {
      if (!picture::DecodeUtf8(text, pos)) return "text row " + std::to_string(row) + " is not UTF-8";
    }
  }
  return "";
}

}  // namespace

RunResult RunLessonOnBytes(const uint8_t* data, std::size_t size, bool check_outputs) {
  // Everything is made anew for each run, so one run cannot leave anything
  // behind for the next.
  ByteKeyStream keys(data, size);
  headless::HeadlessHost host(keys, kMaxCallsBetweenKeys);
  CheckingTracer tracer;
  screen::Runtime runtime(host);
  if (check_outputs) runtime.SetTracer(&tracer);
  lesson::Lesson lesson(runtime);
  RunResult result;
  if (runtime.Run([&] { lesson.RunLesson(); }) == screen::Ending::kEnded) {
    result.stop = RunResult::Stop::kEnded;
  } else if (host.bound_exceeded()) {
    result.stop = RunResult::Stop::kStepBound;
  } else {
    result.stop = RunResult::Stop::kInputExhausted;
  }
  result.keys = host.keys_given();
  result.longest_gap = host.longest_gap();
  result.broken_invariant = BrokenInvariant(runtime, lesson);
  if (result.broken_invariant.empty()) result.broken_invariant = tracer.broken();
  if (check_outputs && result.broken_invariant.empty()) result.broken_invariant = BrokenOutput(runtime);
  return result;
}

}  // namespace fuzz
