// gaikaku-replay's files: what it reads (scripts of any length, saved
// pictures, bad input of every kind) and what it writes (the trace, pictures
// and text, and what is left when a write fails). The real program runs under
// /bin/sh, so that limits and redirections are the shell's own.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "io/png_writer.h"
#include "picture/bitmap.h"
#include "tests/child_process.h"
#include "tests/sanitizers.h"
#include "tests/test_files.h"

namespace {

namespace fs = std::filesystem;

// What a script that ends on the lesson's question draws: the closed square.
constexpr const char* kSquare =
    "space \"90\" enter up*50 enter \"90\" enter up*50 enter \"90\" enter up*50 enter \"90\" enter up*50\n";

struct Result {
  int status = -1;
  std::string out;
  std::string err;
};

using test_files::Slurp;

// The text in single quotes, for the shell.
std::string Q(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

class ReplayFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = test_files::FreshTestFolder("gaikaku-replay-files");
    fs::create_directories(dir_ / "out");
  }
  void TearDown() override {
    fs::permissions(dir_ / "out", fs::perms::owner_all, fs::perm_options::add);
    fs::remove_all(dir_);
  }

  fs::path Write(const std::string& name, const std::string& bytes) {
    fs::path p = dir_ / name;
    std::ofstream(p, std::ios::binary) << bytes;
    return p;
  }

  // Runs `gaikaku-replay ARGS` in the shell: before is shell text ahead of
  // it (a limit, a pipe), redirect replaces the standard output's file. A
  // run that never ends is stopped by the safety net's timeout and fails on
  // its status.
  Result Run(const std::string& args, const std::string& before = "", const std::string& redirect = "") {
    const fs::path out = dir_ / "stdout", err = dir_ / "stderr";
    const std::string command = before + " timeout -k 5 " + std::to_string(child_process::kSafetyNetSeconds) + " " +
                                Q(GAIKAKU_REPLAY) + " " + args + " " +
                                (redirect.empty() ? ">" + Q(out.string()) : redirect) + " 2>" + Q(err.string());
    const int raw = std::system(("exec </dev/null; " + command).c_str());
    Result r{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, Slurp(out), Slurp(err)};
    fs::remove(out);
    fs::remove(err);
    return r;
  }

  // The names in the output folder.
  std::vector<std::string> OutputFolder() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_ / "out")) names.push_back(entry.path().filename().string());
    return names;
  }

  fs::path dir_;
};

// Exactly one line, and nothing that acts on a terminal in it.
void ExpectOneCleanLine(const std::string& err, const std::string& what) {
  ASSERT_FALSE(err.empty()) << what;
  EXPECT_EQ(err.find('\n'), err.size() - 1) << what << ": " << err;
  for (char c : err.substr(0, err.size() - 1)) EXPECT_GE(static_cast<unsigned char>(c), 0x20) << what << ": " << err;
}

TEST_F(ReplayFiles, AFailedWriteLeavesTheTargetAsItWas) {
  const fs::path script = Write("square.keys", kSquare);
  // Both outputs are larger than 512 bytes, the shell's file size limit here.
  for (const char* option : {"--png", "--text"}) {
    for (const bool existing : {true, false}) {
      SCOPED_TRACE(std::string(option) + (existing ? " over an existing file" : " to a new file"));
      const fs::path target = dir_ / "out" / "target";
      fs::remove(target);
      if (existing) Write("out/target", "what was there before");
      const Result r = Run(std::string(option) + " " + Q(target.string()) + " " + Q(script.string()), "ulimit -f 1;");
      EXPECT_EQ(r.status, 1);
      EXPECT_NE(r.err.find("cannot write " + target.string() + ": File too large"), std::string::npos) << r.err;
      ExpectOneCleanLine(r.err, option);
      if (existing) {
        EXPECT_EQ(Slurp(target), "what was there before");
        EXPECT_EQ(OutputFolder(), std::vector<std::string>{"target"});
      } else {
        EXPECT_TRUE(OutputFolder().empty());
      }
    }
  }
  // Without the limit the same runs replace the file.
  Write("out/target", "what was there before");
  fs::permissions(dir_ / "out" / "target", fs::perms(0640));
  EXPECT_EQ(Run("--text " + Q((dir_ / "out" / "target").string()) + " " + Q(script.string())).status, 3);
  EXPECT_EQ(Lines(Slurp(dir_ / "out" / "target")).size(), 25u);
  EXPECT_EQ(fs::status(dir_ / "out" / "target").permissions(), fs::perms(0640));
  EXPECT_EQ(OutputFolder(), std::vector<std::string>{"target"});
}

// A read-only folder does not stop root, so as root the replay runs as nobody,
// as a student's would.
TEST_F(ReplayFiles, AFolderThatCannotBeWrittenKeepsItsFile) {
  const std::string as_nobody = geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups" : "";
  if (!as_nobody.empty() &&
      std::system((as_nobody + " " + Q(GAIKAKU_REPLAY) + " --version >/dev/null 2>&1").c_str()) != 0) {
    GTEST_SKIP() << "the replay cannot be run as nobody here";
  }
  const fs::path script = Write("square.keys", kSquare);
  Write("out/target.png", "what was there before");
  fs::permissions(dir_ / "out", fs::perms(0555));
  const Result r = Run("--png " + Q((dir_ / "out" / "target.png").string()) + " " + Q(script.string()), as_nobody);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("Permission denied"), std::string::npos) << r.err;
  EXPECT_EQ(Slurp(dir_ / "out" / "target.png"), "what was there before");
}

TEST_F(ReplayFiles, DevicesAreWrittenInPlaceAndFoldersRefused) {
  const fs::path script = Write("square.keys", kSquare);
  Result r = Run("--png /dev/null " + Q(script.string()));
  EXPECT_EQ(r.status, 3) << r.err;
  EXPECT_TRUE(fs::is_character_file("/dev/null"));

  // /dev/stdout is the shell's file: written through it, not renamed over.
  const fs::path file = dir_ / "out" / "screen.txt";
  r = Run("--text /dev/stdout " + Q(script.string()), "", ">" + Q(file.string()));
  EXPECT_EQ(r.status, 3) << r.err;
  const std::vector<std::string> rows = Lines(Slurp(file));
  EXPECT_EQ(rows.size(), 25u);
  EXPECT_NE(std::find(rows.begin(), rows.end(), "終了しますか。（Ｙ＝１，Ｎ＝９）"), rows.end());
  fs::remove(file);

  r = Run("--png " + Q((dir_ / "out").string()) + " " + Q(script.string()));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find(": it is a folder"), std::string::npos) << r.err;
  EXPECT_TRUE(fs::is_directory(dir_ / "out"));
  EXPECT_TRUE(OutputFolder().empty());
}

TEST_F(ReplayFiles, ATraceThatCannotBeWrittenIsAnError) {
  const fs::path script = Write("square.keys", kSquare);
  const fs::path file = dir_ / "out" / "trace.txt";
  struct Case {
    const char* before;
    std::string redirect;
    const char* reason;
  };
  const Case cases[] = {
      {"", ">/dev/full", "No space left on device"},
      {"", ">&-", "Bad file descriptor"},
      {"ulimit -f 1;", ">" + Q(file.string()), "File too large"},
  };
  for (const Case& c : cases) {
    const Result r = Run("--trace " + Q(script.string()), c.before, c.redirect);
    EXPECT_EQ(r.status, 1) << c.redirect;
    EXPECT_EQ(r.err, std::string("gaikaku-replay: cannot write the trace: ") + c.reason + "\n") << c.redirect;
  }
  // The whole trace when it can be written.
  const Result r = Run("--trace " + Q(script.string()));
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(Lines(r.out).back(), "PRINT \"終了しますか。（Ｙ＝１，Ｎ＝９）\"");
}

TEST_F(ReplayFiles, UnreadableScriptsAreStatusTwoWithTheReason) {
  struct Case {
    std::string args;
    std::string before;
    std::string message;
  };
  const Case cases[] = {
      {Q(dir_.string()), "", "cannot read " + dir_.string() + ": Is a directory"},
      {"- <&-", "", "cannot read standard input: Bad file descriptor"},
      {"/proc/self/mem", "", "cannot read /proc/self/mem: Input/output error"},
      {Q((dir_ / "missing").string()), "",
       "cannot read " + (dir_ / "missing").string() + ": No such file or directory"},
      {"/dev/zero", "", "cannot read /dev/zero: it is a device, not a file"},
      {"-", "printf 'up\\n\\0' |", "standard input:2:1: a NUL byte: this is not a key script"},
  };
  for (const Case& c : cases) {
    const Result r = Run(c.args, c.before);
    EXPECT_EQ(r.status, 2) << c.args;
    EXPECT_EQ(r.err, "gaikaku-replay: " + c.message + "\n") << c.args;
  }
}

TEST_F(ReplayFiles, MessagesShowBadBytesSafelyAndSayWhatIsWrong) {
  struct Case {
    std::string before;
    std::string message;
  };
  const Case cases[] = {
      {"printf 'space \\033]0;x\\007\\n' |", "standard input:1:7: unknown key '\\x1b]0;x\\x07'"},
      {"printf 'up *50' |", "standard input:1:4: '*' must follow a key without a space"},
      {"printf '\"9\\0330\"' |", "standard input:1:3: '\\x1b' cannot be typed here"},
      {"head -c 10000000 /dev/zero | tr '\\0' x |", "standard input:1:1: unknown key '" + std::string(40, 'x') + "…'"},
      {"printf 'up enter\\n  \\342\\200\\256gnp.' |", "standard input:2:3: unknown key '\\u202egnp.'"},
  };
  for (const Case& c : cases) {
    const Result r = Run("-", c.before);
    EXPECT_EQ(r.status, 2) << c.before;
    EXPECT_EQ(r.err, "gaikaku-replay: " + c.message + "\n") << c.before;
  }
  // A byte order mark opens a script like any other.
  EXPECT_EQ(Run("-", "printf '\\357\\273\\277space \"-1\" enter' |").status, 0);
  // A bad name on the command line is shown the same way.
  const Result r = Run(Q("x\033]0;t\007"));
  EXPECT_EQ(r.err, "gaikaku-replay: cannot read x\\x1b]0;t\\x07: No such file or directory\n");
}

TEST_F(ReplayFiles, BadArgumentsGetOneLine) {
  const fs::path script = Write("s.keys", "space");
  struct Case {
    std::string args;
    std::string message;
  };
  const Case cases[] = {
      {"--bogus " + Q(script.string()), "unknown option '--bogus'"},
      {"", "no script given"},
      {Q(script.string()) + " extra", "unexpected argument 'extra': one script only"},
      {Q(script.string()) + " --png", "--png needs a file name"},
      {"--png '' " + Q(script.string()), "--png needs a file name, not an empty one"},
      {"--text '' " + Q(script.string()), "--text needs a file name, not an empty one"},
      {"--png x.png --text '' " + Q(script.string()), "--text needs a file name, not an empty one"},
      {"--list-keys --trace " + Q(script.string()), "--list-keys goes with no other option"},
  };
  for (const Case& c : cases) {
    const Result r = Run(c.args);
    EXPECT_EQ(r.status, 2) << c.args;
    EXPECT_EQ(r.err, "gaikaku-replay: " + c.message + " (see gaikaku-replay --help)\n") << c.args;
    EXPECT_TRUE(r.out.empty());
  }
  // An option after "--" is a file name.
  EXPECT_EQ(Run("-- --bogus").err, "gaikaku-replay: cannot read --bogus: No such file or directory\n");
}

// A named pipe with no program at its other end, or a socket, gets one line
// and the usual status at once, whichever way it is named: no run waits for
// a program that will never come.
TEST_F(ReplayFiles, PipesWithoutAProgramAtTheOtherEndAreRefusedAtOnce) {
  const fs::path script = Write("square.keys", kSquare);
  const fs::path pipe = dir_ / "out" / "pipe";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  const fs::path socket_path = dir_ / "socket";
  const child_process::SocketFile socket(socket_path);
  ASSERT_TRUE(socket.made());
  const std::string p = pipe.string(), s = socket_path.string();
  struct Case {
    std::string args;
    int status;
    std::string message;
  };
  const Case cases[] = {
      {Q(p), 2, "cannot read " + p + ": it is a pipe that no program writes to"},
      {"--list-keys " + Q(p), 2, "cannot read " + p + ": it is a pipe that no program writes to"},
      {"--trace " + Q(p), 2, "cannot read " + p + ": it is a pipe that no program writes to"},
      {"--png " + Q(p) + " " + Q(script.string()), 1,
       "cannot write " + p + ": it is a pipe that no program reads from"},
      {"--text " + Q(p) + " " + Q(script.string()), 1,
       "cannot write " + p + ": it is a pipe that no program reads from"},
      {Q(s), 2, "cannot read " + s + ": it is a socket, not a file"},
      {"--png " + Q(s) + " " + Q(script.string()), 1, "cannot write " + s + ": it is a socket, which is not written"},
  };
  for (const Case& c : cases) {
    const Result r = Run(c.args);
    EXPECT_EQ(r.status, c.status) << c.args;
    EXPECT_EQ(r.err, "gaikaku-replay: " + c.message + "\n") << c.args;
  }
  EXPECT_TRUE(fs::is_fifo(pipe));
  EXPECT_EQ(OutputFolder(), std::vector<std::string>{"pipe"});
}

// A named pipe that a program writes to is read like standard input, and one
// that a program reads from is written.
TEST_F(ReplayFiles, PipesWithAProgramAtTheOtherEndAreReadAndWritten) {
  child_process::HeldPipe in(dir_ / "in");
  ASSERT_TRUE(in.open_now());
  child_process::Child replay({GAIKAKU_REPLAY, "--list-keys", "in"}, dir_, dir_ / "keys", dir_ / "errors");
  ASSERT_TRUE(replay.started());
  ASSERT_TRUE(in.Write("space \"9\" up\n"));
  // Left once the replay has taken every byte, so that none is lost.
  EXPECT_TRUE(replay.WaitUntil([&] { return child_process::UnreadBytes(in.fd()) == 0; }));
  in.Close();
  EXPECT_EQ(replay.Wait(), 0) << Slurp(dir_ / "errors");
  EXPECT_EQ(Slurp(dir_ / "keys"), "\" \"\n\"9\"\nup\n");

  const fs::path script = Write("square.keys", kSquare);
  child_process::HeldPipe out(dir_ / "out" / "screen.txt");
  ASSERT_TRUE(out.open_now());
  const Result r = Run("--text " + Q((dir_ / "out" / "screen.txt").string()) + " " + Q(script.string()));
  EXPECT_EQ(r.status, 3) << r.err;
  std::string text(65536, '\0');
  const ssize_t n = read(out.fd(), text.data(), text.size());
  ASSERT_GT(n, 0);
  text.resize(std::size_t(n));
  EXPECT_EQ(Lines(text).size(), 25u);
  EXPECT_NE(text.find("終了しますか。（Ｙ＝１，Ｎ＝９）"), std::string::npos);
}

// A file its user may not write stays as it is, though the folder, the
// user's own, would let the replay rename a new file over it; one the user
// may write is replaced. As root the replay runs as nobody, since root may
// write anything.
TEST_F(ReplayFiles, AFileTheUserMayNotWriteIsRefusedAndKept) {
  {
    child_process::Child version({GAIKAKU_REPLAY, "--version"}, dir_, dir_ / "output", dir_ / "errors",
                                 child_process::User::kOrdinary);
    if (version.Wait() != 0) GTEST_SKIP() << "the replay cannot be run as an ordinary user here";
  }
  const fs::path script = Write("square.keys", kSquare);
  const fs::path target = dir_ / "out" / "p.png";
  struct Case {
    const char* option;
    fs::perms mode;
    int status;
  };
  const Case cases[] = {
      {"--png", fs::perms(0444), 1}, {"--text", fs::perms(0444), 1}, {"--png", fs::perms(0400), 1},
      {"--png", fs::perms(0644), 3}, {"--text", fs::perms(0600), 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.option) + " over a file of mode " + std::to_string(unsigned(c.mode)));
    Write("out/p.png", "what was there before");
    fs::permissions(target, c.mode);
    child_process::GiveToOrdinaryUser(dir_ / "out");
    child_process::Child replay({GAIKAKU_REPLAY, c.option, target.string(), script.string()}, dir_, dir_ / "output",
                                dir_ / "errors", child_process::User::kOrdinary);
    ASSERT_TRUE(replay.started());
    EXPECT_EQ(replay.Wait(), c.status) << Slurp(dir_ / "errors");
    fs::permissions(target, fs::perms::owner_read, fs::perm_options::add);
    if (c.status == 1) {
      EXPECT_EQ(Slurp(dir_ / "errors"), "gaikaku-replay: cannot write " + target.string() + ": Permission denied\n");
      EXPECT_EQ(Slurp(target), "what was there before");
    } else {
      EXPECT_NE(Slurp(target), "what was there before");
    }
    EXPECT_EQ(fs::status(target).permissions(), c.mode | fs::perms::owner_read);
    EXPECT_EQ(OutputFolder(), std::vector<std::string>{"p.png"});
    fs::remove(target);
  }
}

// A script error met while the lesson runs: the trace shows how far it got,
// and no picture or text is written, since they would not be what the
// script says.
TEST_F(ReplayFiles, AScriptErrorMidwayWritesNoOutputs) {
  const fs::path script = Write("bad.keys", "space \"90\" enter up*5\n  up jump\n");
  const fs::path png = dir_ / "out" / "screen.png", text = dir_ / "out" / "screen.txt";
  Write("out/screen.txt", "what was there before");
  const Result r = Run("--trace --png " + Q(png.string()) + " --text " + Q(text.string()) + " " + Q(script.string()));
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "gaikaku-replay: " + script.string() + ":2:6: unknown key 'jump'\n");
  EXPECT_FALSE(fs::exists(png));
  EXPECT_EQ(Slurp(text), "what was there before");
  EXPECT_NE(r.out.find("INPUT \"外角の大きさを入力して下さい。"), std::string::npos);
}

// The peak resident memory of the command's processes, in KiB, from a child
// that runs it and waits for it.
long PeakMemoryKiB(const std::string& command) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  const pid_t child = fork();
  if (child == 0) {
    close(fds[0]);
    const int status = std::system(command.c_str());
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    const long peak = WIFEXITED(status) && WEXITSTATUS(status) == 3 ? usage.ru_maxrss : -2;
    (void)!write(fds[1], &peak, sizeof peak);
    _exit(0);
  }
  close(fds[1]);
  long peak = -1;
  if (read(fds[0], &peak, sizeof peak) != sizeof peak) peak = -1;
  close(fds[0]);
  waitpid(child, nullptr, 0);
  return peak;
}

TEST_F(ReplayFiles, MemoryStaysBoundedWhateverTheScriptsLength) {
#if defined(GAIKAKU_UNDER_ASAN)
  // The sanitizer's own tables come on top; a script held whole would still
  // take hundreds of megabytes.
  const long bound_kib = 100 * 1024;
#else
  const long bound_kib = 16 * 1024;
#endif
  // Ten megabytes of keys that make a new run each, piped: never all held.
  const long peak = PeakMemoryKiB("yes 'up down' | head -c 10000000 | " + Q(GAIKAKU_REPLAY) + " - >/dev/null 2>&1");
  ASSERT_GT(peak, 0);
  EXPECT_LT(peak, bound_kib);
  // A run of a billion keys is counted down, not spelled out.
  const fs::path script = Write("long.keys", "space \"90\" enter up*1000000000 up*1000000000\n");
  EXPECT_EQ(Lines(Run("--list-keys " + Q(script.string()) + " | head -n 5").out),
            (std::vector<std::string>{"\" \"", "\"9\"", "\"0\"", "enter", "up"}));
}

TEST_F(ReplayFiles, ListKeysNamesEachKeyAsTheTraceDoes) {
  const fs::path script = Write("s.keys", "space \"9０\" enter up*2 # a comment\nbs \"\\\"\"\n");
  const Result r = Run("--list-keys " + Q(script.string()));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "\" \"\n\"9\"\n\"０\"\nenter\nup\nup\nbs\n\"\\\"\"\n");
  // An error after some keys: those keys, then the error.
  const Result bad = Run("--list-keys -", "printf 'up\\njump' |");
  EXPECT_EQ(bad.status, 2);
  EXPECT_EQ(bad.out, "up\n");
  EXPECT_EQ(bad.err, "gaikaku-replay: standard input:2:1: unknown key 'jump'\n");
}

// A picture saved at any point of the lesson is a script for gaikaku-replay:
// replayed, it gives the same picture, the same text, the same keys.
TEST_F(ReplayFiles, SavedPicturesReplayToThemselves) {
  struct Case {
    const char* moment;
    const char* script;
    int status;
  };
  const Case cases[] = {
      {"before any key", "", 3},
      {"midway through a side", "space \"90\" enter up*20", 3},
      {"at the angle prompt", "space \"90\" enter up*50 enter", 3},
      {"midway through an angle", "space \"90\" enter up*50 enter \"4\"", 3},
      {"after the closed path", kSquare, 3},
      {"in a new attempt",
       "space \"90\" enter up*50 enter \"90\" enter up*50 enter \"90\" enter up*50 enter "
       "\"90\" enter up*50 \"9\" \"１２０\" enter up*7 down",
       3},
      {"at the end", "space \"90\" enter up*50 enter \"-1\" enter", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.moment);
    const fs::path script = Write("s.keys", c.script);
    const fs::path saved = dir_ / "out" / "saved.png", again = dir_ / "out" / "again.png";
    const fs::path saved_text = dir_ / "out" / "saved.txt", again_text = dir_ / "out" / "again.txt";
    Result r = Run("--png " + Q(saved.string()) + " --text " + Q(saved_text.string()) + " " + Q(script.string()));
    ASSERT_EQ(r.status, c.status) << r.err;
    r = Run("--png " + Q(again.string()) + " --text " + Q(again_text.string()) + " " + Q(saved.string()));
    ASSERT_EQ(r.status, c.status) << r.err;
    EXPECT_TRUE(r.err.empty()) << r.err;
    // Byte for byte: the pixels and the keys they carry.
    EXPECT_EQ(Slurp(again), Slurp(saved));
    EXPECT_EQ(Slurp(again_text), Slurp(saved_text));
    EXPECT_EQ(Run("--list-keys " + Q(saved.string())).out, Run("--list-keys " + Q(script.string())).out);
    EXPECT_EQ(Run("--trace " + Q(saved.string())).out, Run("--trace " + Q(script.string())).out);
  }
}

TEST_F(ReplayFiles, PicturesWithoutGoodKeysAreRefusedInOneLine) {
  const fs::path script = Write("square.keys", kSquare);
  const fs::path good = dir_ / "good.png";
  ASSERT_EQ(Run("--png " + Q(good.string()) + " " + Q(script.string())).status, 3);
  const std::string png = Slurp(good);
  const std::size_t keys_at = png.find("space \"90\"");
  ASSERT_NE(keys_at, std::string::npos);

  std::string damaged = png;
  damaged[keys_at] = 'S';
  std::string error;
  const std::optional<std::string> plain =
      io::EncodePng(picture::Bitmap(picture::kScreenWidth, picture::kScreenHeight), std::nullopt, &error);
  ASSERT_TRUE(plain) << error;
  const std::optional<std::string> unknown_key = io::EncodePng(
      picture::Bitmap(picture::kScreenWidth, picture::kScreenHeight), "space\n\"90\" enter jump\n", &error);
  ASSERT_TRUE(unknown_key) << error;
  struct Case {
    const char* what;
    std::string bytes;
    std::string message;
  };
  const Case cases[] = {
      {"no keys", *plain,
       "the picture carries no keys (no gaikaku-keys chunk): only pictures saved by gaikaku can be replayed"},
      {"a damaged keys chunk", damaged, "the picture is damaged: its iTXt chunk fails its check sum"},
      {"an unknown key", *unknown_key, "in its keys at 2:12: unknown key 'jump'"},
      {"cut off", png.substr(0, png.size() / 2), "the picture is cut off inside its IDAT chunk"},
      {"too large", png + std::string(std::size_t(17) << 20, '\0'), "larger than 16 MiB, which no saved picture is"},
  };
  for (const Case& c : cases) {
    const fs::path file = Write("bad.png", c.bytes);
    const fs::path out = dir_ / "out" / "never.png";
    const Result r = Run("--png " + Q(out.string()) + " " + Q(file.string()));
    EXPECT_EQ(r.status, 2) << c.what;
    EXPECT_EQ(r.err, "gaikaku-replay: " + file.string() + ": " + c.message + "\n") << c.what;
    EXPECT_FALSE(fs::exists(out)) << c.what;
  }
}

}  // namespace
