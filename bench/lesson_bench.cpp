// How fast the headless lesson takes keys, measured against the arithmetic
// the lesson must do for them anyway, and what one frame costs to compose and
// expand to ARGB (the window's upload, without SDL).
//
// Every ratio is printed from figures of the same run of this program.

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "lesson/lesson.h"
#include "lesson/numbers.h"
#include "screen/bitmap.h"
#include "screen/color.h"
#include "hosts/headless/headless_host.h"
#include "io/key_script.h"
#include "screen/runtime.h"

namespace {

using lesson::Store;
using lesson::Wide;

constexpr int64_t kPresses = 1'000'000;

io::KeyScript ParseOrDie(const std::string& text) {
  io::ScriptError error;
  std::optional<io::KeyScript> script = io::KeyScript::Parse(text, &error);
  if (!script) {
    std::fprintf(stderr, "bench script: %d:%d: %s\n", error.line, error.column, error.message.c_str());
    std::abort();
  }
  return std::move(*script);
}

// One side stretched by a million up-arrow presses, through the real headless
// host, runtime and lesson, without a trace.
void BM_LessonUpPresses(benchmark::State& state) {
  const std::string text = "space \"90\" enter up*" + std::to_string(kPresses);
  for (auto _ : state) {
    io::KeyScript keys = ParseOrDie(text);
    headless::HeadlessHost host(keys);
    screen::Runtime runtime(host);
    lesson::Lesson lesson(runtime);
    runtime.Run([&] { lesson.RunLesson(); });
    benchmark::DoNotOptimize(lesson.state.Y2);
  }
  state.counters["presses/s"] = benchmark::Counter(double(kPresses), benchmark::Counter::kIsIterationInvariantRate);
}
// Five repetitions, and the ratio taken from the medians, so that a busy
// moment of the machine in one of them does not make the ratio.
BENCHMARK(BM_LessonUpPresses)->Unit(benchmark::kMillisecond)->Repetitions(5)->DisplayAggregatesOnly(true);

// Only the lesson's float arithmetic for the same presses: the length step,
// the tip from double-precision cosine and sine of the stored direction, the
// zero-length and closure tests, each store rounded once to 32 bits.
void BM_ArithmeticUpPresses(benchmark::State& state) {
  for (auto _ : state) {
    float RAD = Store(Wide(3.14159f) * Wide(270.0f) / 180);
    float II = 0, X1 = 300, Y1 = 300, X2 = 300, Y2 = 300, NUL = 0;
    for (int64_t i = 0; i < kPresses; ++i) {
      // The lesson reads RAD from its state on every press; an opaque RAD
      // keeps the cosine and sine from being hoisted out of the loop.
      benchmark::DoNotOptimize(RAD);
      II = Store(Wide(II) + 2);
      X2 = Store(Wide(II) * std::cos(Wide(RAD)) + Wide(X1));
      Y2 = Store(Wide(II) * std::sin(Wide(RAD)) + Wide(Y1));
      if (X2 == X1 && Y2 == Y1) II = Store(Wide(II) + 2);
      if (NUL == 1 && std::fabs(Wide(X2) - 300) < 2 && std::fabs(Wide(Y2) - 300) < 2) break;
      NUL = 1;
      benchmark::DoNotOptimize(X2);
      benchmark::DoNotOptimize(Y2);
    }
  }
  state.counters["presses/s"] = benchmark::Counter(double(kPresses), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ArithmeticUpPresses)->Unit(benchmark::kMillisecond)->Repetitions(5)->DisplayAggregatesOnly(true);

// A screen as a student leaves it: the closed square with its four report
// lines and the quit prompt over the grid.
class ScreenAtQuitPrompt {
 public:
  ScreenAtQuitPrompt()
      : keys_(ParseOrDie("space \"90\" enter up*50 enter \"90\" enter up*50 enter \"90\" enter up*50 enter "
                         "\"90\" enter up*50")),
        host_(keys_),
        runtime_(host_),
        lesson_(runtime_) {
    runtime_.Run([&] { lesson_.RunLesson(); });
  }
  const screen::Runtime& runtime() const { return runtime_; }

 private:
  io::KeyScript keys_;
  headless::HeadlessHost host_;
  screen::Runtime runtime_;
  lesson::Lesson lesson_;
};

// The window's table: a palette index for every byte value.
std::array<uint32_t, 256> ArgbTable() {
  std::array<uint32_t, 256> argb;
  argb.fill(0xFF000000u);
  for (int i = 0; i < screen::Color::kCount; ++i) {
    const screen::Rgb rgb = screen::kPalette[std::size_t(i)];
    argb[std::size_t(i)] = 0xFF000000u | uint32_t(rgb.r) << 16 | uint32_t(rgb.g) << 8 | uint32_t(rgb.b);
  }
  return argb;
}

void Expand(const screen::Bitmap& picture, const std::array<uint32_t, 256>& argb, std::vector<uint32_t>& pixels) {
  const std::vector<uint8_t>& indices = picture.indices();
  for (std::size_t i = 0; i < indices.size(); ++i) pixels[i] = argb[indices[i]];
}

void BM_ComposeFrame(benchmark::State& state) {
  const ScreenAtQuitPrompt screen_at_prompt;
  screen::Bitmap picture(screen::kScreenWidth, screen::kScreenHeight);
  for (auto _ : state) {
    screen_at_prompt.runtime().Compose(picture);
    benchmark::DoNotOptimize(picture.indices().data());
    benchmark::ClobberMemory();
  }
  state.counters["frames/s"] = benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ComposeFrame)->Unit(benchmark::kMicrosecond)->Repetitions(5)->DisplayAggregatesOnly(true);

void BM_ExpandFrameToArgb(benchmark::State& state) {
  const ScreenAtQuitPrompt screen_at_prompt;
  screen::Bitmap picture(screen::kScreenWidth, screen::kScreenHeight);
  screen_at_prompt.runtime().Compose(picture);
  const std::array<uint32_t, 256> argb = ArgbTable();
  std::vector<uint32_t> pixels(picture.indices().size());
  for (auto _ : state) {
    Expand(picture, argb, pixels);
    benchmark::DoNotOptimize(pixels.data());
    benchmark::ClobberMemory();
  }
  state.counters["frames/s"] = benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ExpandFrameToArgb)->Unit(benchmark::kMicrosecond)->Repetitions(5)->DisplayAggregatesOnly(true);

void BM_ComposeAndExpandFrame(benchmark::State& state) {
  const ScreenAtQuitPrompt screen_at_prompt;
  screen::Bitmap picture(screen::kScreenWidth, screen::kScreenHeight);
  const std::array<uint32_t, 256> argb = ArgbTable();
  std::vector<uint32_t> pixels(picture.indices().size());
  for (auto _ : state) {
    screen_at_prompt.runtime().Compose(picture);
    Expand(picture, argb, pixels);
    benchmark::DoNotOptimize(pixels.data());
    benchmark::ClobberMemory();
  }
  state.counters["frames/s"] = benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ComposeAndExpandFrame)->Unit(benchmark::kMicrosecond)->Repetitions(5)->DisplayAggregatesOnly(true);

// Prints what the console reporter prints and keeps each benchmark's median
// real time per iteration (or its one time, without repetitions), in
// nanoseconds, for the ratios.
class KeepingReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      const std::string& name = run.run_name.function_name;
      if (!median && (run.run_type != Run::RT_Iteration || have_median_.count(name) != 0)) continue;
      if (median) have_median_.insert(name);
      nanoseconds_[name] = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e9;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  // Real time per iteration, or a negative number when it did not run.
  double Nanoseconds(const std::string& name) const {
    const auto it = nanoseconds_.find(name);
    return it == nanoseconds_.end() ? -1 : it->second;
  }

 private:
  std::map<std::string, double> nanoseconds_;
  std::set<std::string> have_median_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  KeepingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  const double lesson_ns = reporter.Nanoseconds("BM_LessonUpPresses");
  const double arithmetic_ns = reporter.Nanoseconds("BM_ArithmeticUpPresses");
  if (lesson_ns > 0 && arithmetic_ns > 0) {
    const double ratio = lesson_ns / arithmetic_ns;
    std::printf("\nheadless up presses: %.1f ns each through host, runtime and lesson; %.1f ns of arithmetic alone\n",
                lesson_ns / double(kPresses), arithmetic_ns / double(kPresses));
    std::printf("ratio lesson / arithmetic: %.2f (%s 10)\n", ratio, ratio < 10 ? "under" : "NOT under");
  }
  const double compose_ns = reporter.Nanoseconds("BM_ComposeFrame");
  const double expand_ns = reporter.Nanoseconds("BM_ExpandFrameToArgb");
  const double both_ns = reporter.Nanoseconds("BM_ComposeAndExpandFrame");
  if (compose_ns > 0 && expand_ns > 0 && both_ns > 0) {
    std::printf("frame: compose %.1f us, expand to ARGB %.1f us, both %.1f us (%.2f%% of a 60 Hz frame)\n",
                compose_ns / 1e3, expand_ns / 1e3, both_ns / 1e3, both_ns / (1e9 / 60) * 100);
  }
  return 0;
}
