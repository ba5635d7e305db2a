// What --trace costs on every kind of script: whole runs of gaikaku-replay,
// process start included, traced with standard output on /dev/null and on a
// file, against the same script untraced. The runs of a script take turns
// (untraced, traced to /dev/null, traced to a file, the floor, again and
// again), so that a busy moment of the machine falls on all of them alike,
// and each figure is the median of its runs. The floor is what the file
// costs by itself: a process that writes as many bytes, in blocks of the
// trace writer's size, to the same file, and nothing else.
//
//   gaikaku_trace_bench [--runs N] REPLAY [SCRIPT...]
//
// REPLAY is the gaikaku-replay to measure; the built-in kinds of script
// (polygons, a star, an open figure, a million presses of one side at two
// angles, presses the lesson ignores, a lesson of two hundred figures) are
// written to a folder of their own first, and every SCRIPT named is
// measured after them.

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "io/trace_writer.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// What a traced run may cost against the untraced one, on /dev/null.
constexpr double kTraceTarget = 2;
constexpr int kDefaultRuns = 7;
constexpr int kFewestRuns = 5;  // a median of fewer is not a figure

// The argument that makes this program the floor: it writes the number of
// bytes after it to standard output and ends.
constexpr const char* kWriteBytes = "--write-bytes";

struct Script {
  std::string name;
  std::string path;
};

// A polygon of n sides of the same exterior angle and presses, closed with
// the last press.
std::string Polygon(int sides, int angle, int presses) {
  std::string keys;
  for (int side = 0; side < sides; ++side) {
    // Piece by piece: GCC 12 sees an overlap that is not there in a chain
    // of + on a literal and a number's text.
    keys += '"';
    keys += std::to_string(angle);
    keys += "\" enter up*";
    keys += std::to_string(presses);
    keys += side + 1 < sides ? " enter\n" : "\n";
  }
  return keys;
}

// The built-in kinds, each a key script as a student's run would be.
std::vector<std::pair<std::string, std::string>> Kinds() {
  std::string lesson = "space\n";
  // Two hundred figures in a row, each closed and followed by 9 (go on).
  for (int round = 0; round < 40; ++round) {
    for (const std::string& figure :
         {Polygon(4, 90, 50), Polygon(3, 120, 60), Polygon(6, 60, 30), Polygon(5, 144, 80), Polygon(10, 36, 30)}) {
      lesson += figure + "\"9\"\n";
    }
  }
  return {
      {"square", "space\n" + Polygon(4, 90, 50)},
      {"decagon", "space\n" + Polygon(10, 36, 30)},
      {"star of five points", "space\n" + Polygon(5, 144, 80)},
      {"open figure", "space \"90\" enter up*50 enter \"45\" enter up*70 enter \"120\" enter up*20\n"},
      {"one side, 1,000,000 presses at 90", "space \"90\" enter up*1000000\n"},
      {"one side, 1,000,000 presses at 45", "space \"45\" enter up*1000000\n"},
      {"10,000,000 presses the lesson ignores", "space up*10000000\n"},
      {"a lesson of 200 figures", lesson},
  };
}

// Where a run's standard output goes.
enum class Output { kDevNull, kFile };

// Runs argv with standard output on out (truncated first) and standard
// error on /dev/null; returns the wall time in seconds, process start
// included, or nothing when it could not be started.
std::optional<double> TimedRun(const std::vector<std::string>& args, const std::string& out) {
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  const auto start = std::chrono::steady_clock::now();
  pid_t child = 0;
  const int failed = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failed != 0) return std::nullopt;
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return std::nullopt;
  }
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  return took.count();
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct Figures {
  double untraced = 0, to_null = 0, to_file = 0;
  double floor = 0;  // the bytes into the file, the floor process's own start taken off
  uintmax_t bytes = 0;
};

// The medians of runs alternating untraced, traced to /dev/null, traced to
// a file and the floor.
std::optional<Figures> Measure(const std::string& self, const std::string& replay, const Script& script, int runs,
                               const std::string& trace_file) {
  std::vector<double> untraced, to_null, to_file, floor, start;
  Figures figures;
  for (int run = 0; run < runs; ++run) {
    const std::optional<double> a = TimedRun({replay, script.path}, "/dev/null");
    const std::optional<double> b = TimedRun({replay, "--trace", script.path}, "/dev/null");
    // A new file each time: the pages of the last one are given back when
    // it is removed, here, rather than in the timed run's open.
    fs::remove(trace_file);
    const std::optional<double> c = TimedRun({replay, "--trace", script.path}, trace_file);
    if (!a || !b || !c) return std::nullopt;
    figures.bytes = fs::file_size(trace_file);
    fs::remove(trace_file);
    const std::optional<double> d = TimedRun({self, kWriteBytes, std::to_string(figures.bytes)}, trace_file);
    const std::optional<double> e = TimedRun({self, kWriteBytes, "0"}, "/dev/null");
    if (!d || !e) return std::nullopt;
    start.push_back(*e);
    untraced.push_back(*a);
    to_null.push_back(*b);
    to_file.push_back(*c);
    floor.push_back(*d);
  }
  figures.untraced = Median(untraced);
  figures.to_null = Median(to_null);
  figures.to_file = Median(to_file);
  figures.floor = std::max(0.0, Median(floor) - Median(start));
  return figures;
}

// The floor: n bytes of newlines to standard output, in the trace writer's
// blocks.
int WriteBytes(uintmax_t n) {
  std::vector<char> block(io::TraceWriter::kBufferBytes, '\n');
  while (n > 0) {
    const std::size_t size = std::size_t(std::min<uintmax_t>(n, block.size()));
    const ssize_t written = write(STDOUT_FILENO, block.data(), size);
    if (written <= 0) return 1;
    n -= uintmax_t(written);
  }
  return 0;
}

void PrintHeader(int runs) {
  std::printf(
      "--trace against the untraced replay, whole runs with process start, median of %d alternating runs each\n"
      "(floor: the time a process takes to write the same bytes to the same file, its start taken off;\n"
      "its ratio, untraced and floor against untraced, is the least a trace into a file can cost)\n\n",
      runs);
  std::printf("%-56s %9s %11s %6s %11s %6s %9s %6s %10s\n", "script", "untraced", "traced>null", "ratio", "traced>file",
              "ratio", "floor", "ratio", "trace MB");
}

void PrintRow(const std::string& name, const Figures& f) {
  const double ms = 1e3;
  const double floor_ratio = (f.untraced + f.floor) / f.untraced;
  std::printf("%-56s %7.2fms %9.2fms %6.2f %9.2fms %6.2f %7.2fms %6.2f %10.1f\n", name.c_str(), f.untraced * ms,
              f.to_null * ms, f.to_null / f.untraced, f.to_file * ms, f.to_file / f.untraced, f.floor * ms, floor_ratio,
              double(f.bytes) / 1e6);
}

// The built-in kinds, written into folder.
std::vector<Script> WriteKinds(const fs::path& folder) {
  std::vector<Script> scripts;
  int i = 0;
  for (const auto& [name, keys] : Kinds()) {
    const fs::path path = folder / ("kind-" + std::to_string(i++) + ".keys");
    std::ofstream(path) << keys;
    scripts.push_back({name, path.string()});
  }
  return scripts;
}

int Usage() {
  std::fprintf(stderr, "usage: gaikaku_trace_bench [--runs N] REPLAY [SCRIPT...]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], kWriteBytes) == 0) return WriteBytes(std::strtoumax(argv[2], nullptr, 10));
  int runs = kDefaultRuns, first = 1;
  if (argc > 2 && std::strcmp(argv[1], "--runs") == 0) {
    runs = std::atoi(argv[2]);
    first = 3;
  }
  if (first >= argc || runs < kFewestRuns) return Usage();
  const std::string self = fs::canonical("/proc/self/exe").string();
  const std::string replay = fs::absolute(argv[first]).string();
  const fs::path folder = fs::temp_directory_path() / ("gaikaku-trace-bench-" + std::to_string(getpid()));
  fs::create_directories(folder);
  std::vector<Script> scripts = WriteKinds(folder);
  for (int i = first + 1; i < argc; ++i) scripts.push_back({argv[i], argv[i]});

  PrintHeader(runs);
  int status = 0;
  double worst = 0;
  for (const Script& script : scripts) {
    const std::optional<Figures> figures = Measure(self, replay, script, runs, (folder / "trace").string());
    if (!figures) {
      std::fprintf(stderr, "gaikaku_trace_bench: cannot run %s\n", replay.c_str());
      status = 1;
      break;
    }
    PrintRow(script.name, *figures);
    worst = std::max(worst, figures->to_null / figures->untraced);
  }
  fs::remove_all(folder);
  if (status == 0) {
    std::printf("\nworst traced/untraced ratio, trace to /dev/null: %.2f (target <= %g: %s)\n", worst, kTraceTarget,
                worst <= kTraceTarget ? "met" : "NOT met");
  }
  return status;
}
