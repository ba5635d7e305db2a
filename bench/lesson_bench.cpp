// How fast the headless lesson takes keys, measured against the arithmetic
// the lesson must do for them anyway; what a trace adds to that; and what one
// frame costs to compose and expand to ARGB (the window's upload, without
// SDL); and the class table of saved pictures against their trace
// (summary_bench.cpp).
//
// Every ratio is printed from figures of the same run of this program.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "bench/summary_bench.h"
#include "hosts/headless/headless_host.h"
#include "io/key_script.h"
#include "io/trace_writer.h"
#include "lesson/lesson.h"
#include "lesson/numbers.h"
#include "picture/bitmap.h"
#include "picture/color.h"
#include "picture/geometry.h"
#include "screen/runtime.h"

namespace {

// The palette as opaque 0xAARRGGBB pixels, one for every byte value so that
// a lookup needs no range check: anything past the sixteen colours is black.
constexpr std::array<uint32_t, 256> kArgbPalette = [] {
  std::array<uint32_t, 256> argb{};
  argb.fill(0xFF000000u);
  for (std::size_t i = 0; i < picture::kPalette.size(); ++i) {
    argb[i] = 0xFF000000u | uint32_t(picture::kPalette[i].r) << 16 | uint32_t(picture::kPalette[i].g) << 8 |
              uint32_t(picture::kPalette[i].b);
  }
  return argb;
}();

// Writes the pixels of rect (which lies on the frame) as ARGB into out, laid
// out row by row like the frame: what a window's upload of a frame costs at
// the least, without SDL.
void ExpandArgb(const picture::Bitmap& frame, picture::Rect rect, uint32_t* out) {
  const uint8_t* indices = frame.indices().data();
  for (int y = rect.y; y < rect.bottom(); ++y) {
    const std::size_t row = std::size_t(y) * std::size_t(frame.width());
    for (std::size_t i = row + std::size_t(rect.x); i < row + std::size_t(rect.right()); ++i) {
      out[i] = kArgbPalette[indices[i]];
    }
  }
}

using lesson::Store;
using lesson::Wide;

constexpr int64_t kPresses = 1'000'000;

// What a press may cost: through host, runtime and lesson at most this many
// times the lesson's arithmetic alone, and with a trace at most this many
// times the press without one. The press is held against two references:
// the arithmetic as the lesson does it now, with the cosine and sine of a
// side worked out once, and the arithmetic with a cosine and a sine on every
// press, as the reference was when the target was set.
constexpr double kPressTarget = 2;
constexpr double kTraceTarget = 2;

void PrintRatio(const char* name, double ratio, double target) {
  std::printf("%s ratio: %.2f (target <= %g: %s)\n", name, ratio, target, ratio <= target ? "met" : "NOT met");
}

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
// host, runtime and lesson; with a tracer, every line goes through the real
// trace writer into /dev/null.
void RunUpPresses(benchmark::State& state, screen::Tracer* tracer) {
  const std::string text = "space \"90\" enter up*" + std::to_string(kPresses);
  for (auto _ : state) {
    io::KeyScript keys = ParseOrDie(text);
    headless::HeadlessHost host(keys);
    screen::Runtime runtime(host);
    runtime.SetTracer(tracer);
    lesson::Lesson lesson(runtime);
    runtime.Run([&] { lesson.RunLesson(); });
    benchmark::DoNotOptimize(lesson.state.Y2);
  }
  state.counters["presses/s"] = benchmark::Counter(double(kPresses), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_LessonUpPresses(benchmark::State& state) { RunUpPresses(state, nullptr); }
// Five repetitions, and the ratio taken from the medians, so that a busy
// moment of the machine in one of them does not make the ratio.
BENCHMARK(BM_LessonUpPresses)->Unit(benchmark::kMillisecond)->Repetitions(5)->DisplayAggregatesOnly(true);

// The same presses as the replay's --trace runs them: every operation
// formatted as a trace line and written out.
void BM_LessonUpPressesTraced(benchmark::State& state) {
  const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (null < 0) {
    state.SkipWithError("cannot open /dev/null");
    return;
  }
  {
    io::TraceWriter writer(null);
    RunUpPresses(state, &writer);
    if (!writer.Flush()) state.SkipWithError(writer.error().c_str());
  }
  ::close(null);
}
BENCHMARK(BM_LessonUpPressesTraced)->Unit(benchmark::kMillisecond)->Repetitions(5)->DisplayAggregatesOnly(true);

// How the arithmetic reference gets the cosine and sine of the direction.
enum class Trigonometry {
  kOncePerSide,  // through the lesson's own memo, as the lesson does now
  kEveryPress,   // worked out again on every press, as the lesson once did
};

template <Trigonometry kTrigonometry>
double Cosine(float angle) {
  if constexpr (kTrigonometry == Trigonometry::kOncePerSide) return lesson::WideCos(angle);
  return std::cos(Wide(angle));
}

template <Trigonometry kTrigonometry>
double Sine(float angle) {
  if constexpr (kTrigonometry == Trigonometry::kOncePerSide) return lesson::WideSin(angle);
  return std::sin(Wide(angle));
}

// Takes every line into a buffer of the trace writer's size, which it lends
// the recorder as the writer does, and drops them whenever it is full,
// keeping only their count of bytes: what the trace costs to put together,
// without the writing.
class DiscardingTracer : public screen::Tracer {
 public:
  DiscardingTracer() : buffer_(io::TraceWriter::kBufferBytes) { LendAll(); }
  void Line(std::string_view line) override {
    bytes_ += Held() + line.size() + 1;
    LendAll();
  }
  std::size_t bytes() const { return bytes_ + Held(); }

 private:
  std::size_t Held() const { return std::size_t(next() - buffer_.data()); }
  void LendAll() { Lend(buffer_.data(), buffer_.data() + buffer_.size()); }

  std::vector<char> buffer_;
  std::size_t bytes_ = 0;
};

// The traced presses with the lines made but not written: the share of the
// trace's cost that is formatting, printed beside the real one.
void BM_LessonUpPressesTraceFormattedOnly(benchmark::State& state) {
  DiscardingTracer tracer;
  RunUpPresses(state, &tracer);
  benchmark::DoNotOptimize(tracer.bytes());
}
BENCHMARK(BM_LessonUpPressesTraceFormattedOnly)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->DisplayAggregatesOnly(true);

// Only the lesson's float arithmetic for the same presses, done as the lesson
// does it (lesson/side_construction.cpp, StepLength and MoveTip): the length
// step, the tip from the cosine and sine of the side's direction, the
// zero-length and closure tests, each store rounded once to 32 bits.
template <Trigonometry kTrigonometry>
void ArithmeticUpPresses(benchmark::State& state) {
  for (auto _ : state) {
    float RAD = Store(Wide(3.14159f) * Wide(270.0f) / 180);
    float II = 0, X1 = 300, Y1 = 300, X2 = 300, Y2 = 300, NUL = 0;
    for (int64_t i = 0; i < kPresses; ++i) {
      // The lesson reads RAD from its state on every press; an opaque RAD
      // keeps the look-up (or the cosine) from being hoisted out of the loop.
      benchmark::DoNotOptimize(RAD);
      II = Store(Wide(II) + 2);
      X2 = Store(Wide(II) * Cosine<kTrigonometry>(RAD) + Wide(X1));
      Y2 = Store(Wide(II) * Sine<kTrigonometry>(RAD) + Wide(Y1));
      if (X2 == X1 && Y2 == Y1) II = Store(Wide(II) + 2);
      if (NUL == 1 && std::fabs(Wide(X2) - 300) < 2 && std::fabs(Wide(Y2) - 300) < 2) break;
      NUL = 1;
      benchmark::DoNotOptimize(X2);
      benchmark::DoNotOptimize(Y2);
    }
  }
  state.counters["presses/s"] = benchmark::Counter(double(kPresses), benchmark::Counter::kIsIterationInvariantRate);
}

// The reference of the press target: the arithmetic exactly as the lesson
// does it, the cosine and sine of a side's direction looked up in the same
// once-a-side memo (lesson::WideCos, WideSin), so that the reference does no
// work the lesson no longer does.
void BM_ArithmeticUpPresses(benchmark::State& state) { ArithmeticUpPresses<Trigonometry::kOncePerSide>(state); }
BENCHMARK(BM_ArithmeticUpPresses)->Unit(benchmark::kMillisecond)->Repetitions(5)->DisplayAggregatesOnly(true);

// The same arithmetic with a cosine and a sine on every press: the reference
// as it was when the press target was set, the lesson then working both out
// on every press.
void BM_ArithmeticUpPressesWithTrigonometry(benchmark::State& state) {
  ArithmeticUpPresses<Trigonometry::kEveryPress>(state);
}
BENCHMARK(BM_ArithmeticUpPressesWithTrigonometry)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->DisplayAggregatesOnly(true);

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

void BM_ComposeFrame(benchmark::State& state) {
  const ScreenAtQuitPrompt screen_at_prompt;
  picture::Bitmap picture(picture::kScreenWidth, picture::kScreenHeight);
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
  picture::Bitmap picture(picture::kScreenWidth, picture::kScreenHeight);
  screen_at_prompt.runtime().Compose(picture);
  std::vector<uint32_t> pixels(picture.indices().size());
  for (auto _ : state) {
    // A whole frame's expansion.
    ExpandArgb(picture, picture::kScreenRect, pixels.data());
    benchmark::DoNotOptimize(pixels.data());
    benchmark::ClobberMemory();
  }
  state.counters["frames/s"] = benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ExpandFrameToArgb)->Unit(benchmark::kMicrosecond)->Repetitions(5)->DisplayAggregatesOnly(true);

void BM_ComposeAndExpandFrame(benchmark::State& state) {
  const ScreenAtQuitPrompt screen_at_prompt;
  picture::Bitmap picture(picture::kScreenWidth, picture::kScreenHeight);
  std::vector<uint32_t> pixels(picture.indices().size());
  for (auto _ : state) {
    screen_at_prompt.runtime().Compose(picture);
    ExpandArgb(picture, picture::kScreenRect, pixels.data());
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

  // Each ratio against its target, from the medians of this run.
  const double lesson_ns = reporter.Nanoseconds("BM_LessonUpPresses");
  const double traced_ns = reporter.Nanoseconds("BM_LessonUpPressesTraced");
  const double arithmetic_ns = reporter.Nanoseconds("BM_ArithmeticUpPresses");
  std::printf("\n");
  if (lesson_ns > 0 && arithmetic_ns > 0) {
    std::printf(
        "headless up presses: %.1f ns each through host, runtime and lesson; %.1f ns of arithmetic alone, "
        "the cosine and sine once a side\n",
        lesson_ns / double(kPresses), arithmetic_ns / double(kPresses));
    PrintRatio("press/arithmetic (cosine and sine once a side)", lesson_ns / arithmetic_ns, kPressTarget);
  }
  const double trigonometry_ns = reporter.Nanoseconds("BM_ArithmeticUpPressesWithTrigonometry");
  if (lesson_ns > 0 && trigonometry_ns > 0) {
    std::printf(
        "%.1f ns of arithmetic with a cosine and a sine on every press, the reference when the target was set\n",
        trigonometry_ns / double(kPresses));
    PrintRatio("press/arithmetic (cosine and sine every press)", lesson_ns / trigonometry_ns, kPressTarget);
  }
  if (lesson_ns > 0 && traced_ns > 0) {
    std::printf("traced up presses: %.1f ns each, trace lines written to /dev/null\n", traced_ns / double(kPresses));
    PrintRatio("traced/untraced", traced_ns / lesson_ns, kTraceTarget);
  }
  const double formatted_ns = reporter.Nanoseconds("BM_LessonUpPressesTraceFormattedOnly");
  if (lesson_ns > 0 && formatted_ns > 0) {
    std::printf("for comparison: %.1f ns each with the trace lines made but not written, ratio %.2f\n",
                formatted_ns / double(kPresses), formatted_ns / lesson_ns);
  }
  const double compose_ns = reporter.Nanoseconds("BM_ComposeFrame");
  const double expand_ns = reporter.Nanoseconds("BM_ExpandFrameToArgb");
  const double both_ns = reporter.Nanoseconds("BM_ComposeAndExpandFrame");
  if (compose_ns > 0 && expand_ns > 0 && both_ns > 0) {
    std::printf("frame: compose %.1f us, expand to ARGB %.1f us, both %.1f us (%.2f%% of a 60 Hz frame)\n",
                compose_ns / 1e3, expand_ns / 1e3, both_ns / 1e3, both_ns / (1e9 / 60) * 100);
  }
  const double summary_ns = reporter.Nanoseconds("BM_SummaryOfPictures");
  const double trace_pictures_ns = reporter.Nanoseconds("BM_TraceOfPictures");
  if (summary_ns > 0 && trace_pictures_ns > 0) {
    std::printf("--summary of %d saved pictures: %.1f us a picture; --trace of their keys: %.1f us a picture\n",
                bench::kSummaryPictures, summary_ns / bench::kSummaryPictures / 1e3,
                trace_pictures_ns / bench::kSummaryPictures / 1e3);
    PrintRatio("summary/trace", summary_ns / trace_pictures_ns, bench::kSummaryTarget);
  }
  return 0;
}
