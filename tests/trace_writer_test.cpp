#include "io/trace_writer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "screen/trace_recorder.h"
#include "tests/child_process.h"
#include "tests/lesson_driver.h"
#include "tests/test_files.h"

namespace io {
namespace {

// Lines the recorder makes, into the writer's own buffer, and lines handed
// to Line, in any order and of any length, come out as the lines in order,
// each ended by a newline: a trace several buffers long, lines that find
// the buffer nearly full, lines longer than the whole buffer.
TEST(TraceWriter, EveryLineComesOutInOrder) {
  const picture::Cp932String prompt = picture::Cp932Literal("↑キーを押して線を伸ばし");
  const picture::Cp932String longer_than_the_buffer(std::string(TraceWriter::kBufferBytes + 10, 'a'));
  struct Case {
    const char* what;
    std::function<void(screen::TraceRecorder&, screen::Tracer&)> lines;
  };
  const Case cases[] = {
      {"presses of a side, several buffers of them",
       [&](screen::TraceRecorder& r, screen::Tracer&) {
         for (int i = 0; i < 20000; ++i) {
           r.TakenKey(screen::Key::Byte(screen::kKeyUp));
           r.Circle(300.5f, 300.0f - 2.0f * float(i), 1, picture::Color(7));
           r.Locate(4, 1);
           r.BeginOutput();
           r.PrintItem(prompt);
           r.EndOutput();
         }
       }},
      {"the recorder's lines and Line's, taking turns",
       [&](screen::TraceRecorder& r, screen::Tracer& t) {
         for (int i = 0; i < 30000; ++i) {
           r.Line(float(i), 0.25f, 639, float(-i) / 3, picture::Color(9));
           t.Line(std::string(std::size_t(i % 200), 'x'));
           t.Line("");
         }
       }},
      {"lines longer than the buffer between short ones",
       [&](screen::TraceRecorder& r, screen::Tracer& t) {
         r.Cls();
         r.BeginOutput();
         r.PrintItem(longer_than_the_buffer);
         r.EndOutput();
         r.Beep();
         t.Line(std::string(TraceWriter::kBufferBytes, 'b'));
         r.End();
       }},
  };
  for (const Case& c : cases) {
    test_files::ScratchFolder folder("gaikaku-trace-writer");
    const std::string path = (folder.path() / "trace").string();
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    testing_support::TraceLog log;
    {
      TraceWriter writer(fd);
      screen::TraceRecorder to_file, to_log;
      to_file.SetTracer(&writer);
      to_log.SetTracer(&log);
      c.lines(to_file, writer);
      c.lines(to_log, log);
      EXPECT_TRUE(writer.Flush()) << c.what << ": " << writer.error();
    }
    close(fd);
    std::string want;
    for (const std::string& line : log.lines) want += line + '\n';
    const std::string got = test_files::Slurp(path);
    EXPECT_EQ(got.size(), want.size()) << c.what;
    EXPECT_TRUE(got == want) << c.what;
  }
}

// A disk that is full: the first write that fails is kept with its reason,
// no line is taken after it, neither into the buffer nor through Line, and
// Flush says so however often it is asked.
TEST(TraceWriter, AFullDiskStopsTheTraceAndSaysWhy) {
  const int fd = open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  TraceWriter writer(fd);
  screen::TraceRecorder recorder;
  recorder.SetTracer(&writer);
  // Until the buffer is full nothing is written, so nothing has failed.
  EXPECT_FALSE(writer.failed());
  ASSERT_NE(writer.Room(1), nullptr);
  // Twice the buffer's worth of lines: a write must have been tried.
  const std::size_t line_bytes = std::string_view("CIRCLE 1.5 2.5 1 7\n").size();
  for (std::size_t i = 0; i < 2 * TraceWriter::kBufferBytes / line_bytes; ++i) {
    recorder.Circle(1.5f, 2.5f, 1, picture::Color(7));
  }
  EXPECT_TRUE(writer.failed());
  EXPECT_EQ(writer.error(), std::strerror(ENOSPC));
  EXPECT_EQ(writer.Room(1), nullptr) << "a failed writer lends no room";
  recorder.Circle(1.5f, 2.5f, 1, picture::Color(7));
  writer.Line("KEY up");
  EXPECT_FALSE(writer.Flush());
  EXPECT_FALSE(writer.Flush());
  EXPECT_EQ(writer.error(), std::strerror(ENOSPC));
  close(fd);
}

// The replay on a script whose trace fills the buffer many times over, into
// a full disk: the write that fails comes in the middle of the run, not at
// its end, and the replay says why, with status 1.
TEST(TraceWriter, TheReplaySaysWhenTheDiskFillsMidRun) {
  test_files::ScratchFolder folder("gaikaku-trace-writer");
  const std::string script = (folder.path() / "long.keys").string();
  {
    const int fd = open(script.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    const std::string keys = "space \"90\" enter up*1000000\n";
    ASSERT_EQ(write(fd, keys.data(), keys.size()), ssize_t(keys.size()));
    close(fd);
  }
  const std::string err = (folder.path() / "err").string();
  const int status = child_process::InChild(child_process::User::kThisOne, [&] {
    const int full = open("/dev/full", O_WRONLY);
    const int messages = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (full < 0 || messages < 0 || dup2(full, STDOUT_FILENO) < 0 || dup2(messages, STDERR_FILENO) < 0) return 125;
    execl(GAIKAKU_REPLAY, GAIKAKU_REPLAY, "--trace", script.c_str(), static_cast<char*>(nullptr));
    return 125;
  });
  EXPECT_EQ(status, 1);
  EXPECT_EQ(test_files::Slurp(err), "gaikaku-replay: cannot write the trace: No space left on device\n");
}

// On a terminal each line is written when it is made, not when the buffer
// fills: someone typing keys on standard input sees each step at once. The
// test writes a mark of its own to the terminal after the lines: whatever
// the writer still held would come after the mark.
TEST(TraceWriter, ATerminalGetsEachLineAtOnce) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const int terminal = open(ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(terminal, 0);
  ASSERT_TRUE(isatty(terminal));
  // Bytes as they are: no newline made a carriage return and a newline.
  termios raw{};
  ASSERT_EQ(tcgetattr(terminal, &raw), 0);
  cfmakeraw(&raw);
  ASSERT_EQ(tcsetattr(terminal, TCSANOW, &raw), 0);
  {
    TraceWriter writer(terminal);
    screen::TraceRecorder recorder;
    recorder.SetTracer(&writer);
    recorder.TakenKey(screen::Key::Byte(screen::kKeyUp));
    recorder.Circle(300, 298, 1, picture::Color(7));
    writer.Line("END");
    const char mark = '!';
    ASSERT_EQ(write(terminal, &mark, 1), 1);
    std::string seen;
    char byte = 0;
    while (seen.find(mark) == std::string::npos && read(master, &byte, 1) == 1) seen += byte;
    EXPECT_EQ(seen, "KEY up\nCIRCLE 300 298 1 7\nEND\n!");
    EXPECT_TRUE(writer.Flush());
  }
  close(terminal);
  close(master);
}

}  // namespace
}  // namespace io
