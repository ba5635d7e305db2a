// The class table of a thousand saved pictures (gaikaku-replay --summary),
// against the trace of the same pictures' keys (gaikaku-replay --trace, one
// picture at a time): both through the replay program's own entry, in this
// process, with standard output on /dev/null. The pictures are made first,
// by the lesson, and written to a folder of their own.

#include "bench/summary_bench.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/replay_app.h"
#include "hosts/headless/headless_host.h"
#include "io/key_script.h"
#include "io/output_file.h"
#include "io/png_writer.h"
#include "lesson/lesson.h"
#include "screen/runtime.h"

namespace bench {

namespace {

namespace fs = std::filesystem;

// A figure a student might save: n sides of the same exterior angle and
// length, closed when the angles go round, and now and then left open or
// begun again.
std::string FigureKeys(int i) {
  static constexpr int kAngles[] = {120, 90, 72, 60, 45, 40, 36, 30, 144, 135};
  const int angle = kAngles[i % 10];
  const int sides = i % 7 == 0 ? 2 : 360 * (angle == 144 ? 2 : angle == 135 ? 3 : 1) / angle;
  const int presses = 20 + i % 31;
  std::string keys = i % 11 == 0 ? "space \"90\" enter up*30 enter \"0\" enter space" : "space";
  for (int side = 0; side < sides; ++side) {
    keys += " \"" + std::to_string(angle) + "\" enter up*" + std::to_string(presses);
    if (side + 1 < sides) keys += " enter";
  }
  return keys;
}

// The picture the lesson saves after typing the keys.
std::string PictureOf(const std::string& text) {
  io::ScriptError error;
  std::optional<io::KeyScript> keys = io::KeyScript::Parse(text, &error);
  if (!keys) {
    std::fprintf(stderr, "summary bench: %s\n", error.message.c_str());
    std::abort();
  }
  headless::HeadlessHost host(*keys);
  screen::Runtime runtime(host);
  lesson::Lesson lesson(runtime);
  runtime.Run([&] { lesson.RunLesson(); });
  picture::Bitmap picture(picture::kScreenWidth, picture::kScreenHeight);
  runtime.Compose(picture);
  std::string left_out, why;
  const std::optional<std::string> png = io::EncodePngWithKeys(picture, runtime.typed(), &left_out, &why);
  if (!png || !left_out.empty()) {
    std::fprintf(stderr, "summary bench: no picture: %s%s\n", why.c_str(), left_out.c_str());
    std::abort();
  }
  return *png;
}

// The thousand pictures, made once and removed when the program ends.
class Pictures {
 public:
  Pictures() {
    folder_ = fs::temp_directory_path() / ("gaikaku-summary-bench-" + std::to_string(getpid()));
    fs::create_directories(folder_);
    for (int i = 0; i < kSummaryPictures; ++i) {
      const std::string path = (folder_ / ("picture-" + std::to_string(i) + ".png")).string();
      std::string why;
      if (!io::WriteOutputFile(path, PictureOf(FigureKeys(i)), &why)) {
        std::fprintf(stderr, "summary bench: %s: %s\n", path.c_str(), why.c_str());
        std::abort();
      }
      paths_.push_back(path);
    }
  }
  ~Pictures() { fs::remove_all(folder_); }
  const std::vector<std::string>& paths() const { return paths_; }

 private:
  fs::path folder_;
  std::vector<std::string> paths_;
};

const Pictures& ThePictures() {
  static const Pictures kPictures;
  return kPictures;
}

// Runs the replay's entry on the arguments with its standard output on
// /dev/null; returns its exit status.
int ReplayQuietly(std::vector<std::string> args) {
  std::vector<char*> argv;
  static char name[] = "gaikaku-replay";
  argv.push_back(name);
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  std::fflush(stdout);
  const int kept = dup(STDOUT_FILENO);
  const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
  dup2(null, STDOUT_FILENO);
  close(null);
  const int status = app::ReplayMain(int(argv.size()) - 1, argv.data());
  dup2(kept, STDOUT_FILENO);
  close(kept);
  return status;
}

// The trace first: the table gives large blocks back to the system as soon
// as they are freed (GiveLargeBlocksBack in the replay), which holds for the
// rest of the process, and would make every later trace pay for mapping its
// buffer afresh, as no traced run of the replay does.
void BM_TraceOfPictures(benchmark::State& state) {
  const std::vector<std::string>& paths = ThePictures().paths();
  for (auto _ : state) {
    for (const std::string& path : paths) {
      // A picture's keys end with the lesson waiting, or at its quit prompt.
      const int status = ReplayQuietly({"--trace", path});
      if (status != 0 && status != 3) state.SkipWithError("the trace refused a picture");
    }
  }
}
BENCHMARK(BM_TraceOfPictures)->Unit(benchmark::kMillisecond)->Repetitions(5)->DisplayAggregatesOnly(true);

void BM_SummaryOfPictures(benchmark::State& state) {
  std::vector<std::string> args = {"--summary"};
  for (const std::string& path : ThePictures().paths()) args.push_back(path);
  for (auto _ : state) {
    if (ReplayQuietly(args) != 0) state.SkipWithError("the summary refused a picture");
  }
}
BENCHMARK(BM_SummaryOfPictures)->Unit(benchmark::kMillisecond)->Repetitions(5)->DisplayAggregatesOnly(true);

}  // namespace

}  // namespace bench
