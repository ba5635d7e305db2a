/*
 * Starts the gaikaku-replay program through the shell and checks what a caller can observe: exit
 * status, standard output, standard error and the files it writes. A test puts its key script in a
 * folder of its own, passes a command line to Run, and compares the Result that comes back. Run
 * reuses the same three capture files in that folder, so a second Run in one test overwrites them,
 * while the earlier Result keeps its own strings.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/test_files.h"

namespace {

namespace fs = std::filesystem;

struct Result {
  int status = -1;
  std::string out;
  std::string err;
};

// The path in single quotes, for the shell.
std::string Quoted(const fs::path& p) {
  std::string out(1, '\'');
  out += p.string();
  out += '\'';
  return out;
}

using test_files::Slurp;

class Replay : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = test_files::FreshTestFolder("gaikaku-replay-test"); }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path Write(const std::string& name, const std::string& text) {
    fs::path p = dir_ / name;
    // The temporary stream closes at the end of this statement, so the text is on file before a
    // child process opens it.
    std::ofstream(p, std::ios::binary) << text;
    return p;
  }

  // Runs gaikaku-replay with the arguments (already quoted for the shell).
  Result Run(const std::string& args, const std::string& stdin_text = "") {
    // Standard input comes from a file even when the text is empty, so a child that reads it meets
    // end of file instead of waiting on a terminal.
    const fs::path in = Write("stdin", stdin_text), out = dir_ / "stdout", err = dir_ / "stderr";
    const std::string command = std::string("'") + GAIKAKU_REPLAY + "' " + args + " <'" + in.string() + "' >'" +
                                out.string() + "' 2>'" + err.string() + "'";
    const int raw = std::system(command.c_str());
    // A raw status that is not a normal exit, including the -1 of a failed system call, becomes
    // -1, which no test here expects.
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, Slurp(out), Slurp(err)};
  }

  fs::path dir_;
};

TEST_F(Replay, ExitStatuses) {
  struct Case {
    const char* script;
    int status;
  };
  // Status 0 means the lesson ended, 3 that the keys ran out first, and 2 that the script was
  // refused. In the fourth script the comment stops at the newline, and the keys after it still
  // count.
  const Case cases[] = {
      {"space \"-1\" enter", 0},              // a negative angle ends the lesson
      {"space \"90\" enter up*50 enter", 3},  // still building when the keys ran out
      {"", 3},                                // waits at the instruction screen
      {"space \"90\" enter up*50 enter # more\n \"0\" enter space \"-5\" enter", 0},
      {"jump", 2},
  };
  for (const Case& c : cases) {
    const fs::path script = Write("case.keys", c.script);
    EXPECT_EQ(Run(Quoted(script)).status, c.status) << c.script;
  }
}

TEST_F(Replay, ScriptErrorNamesLineAndColumnAndRunsNothing) {
  // On the second line, enter starts at column 8, its * is column 13 and the x is column 14, the
  // position the message must give.
  const fs::path script = Write("bad.keys", "space\n  up*2 enter*x\n");
  const fs::path png = dir_ / "never.png";
  const Result r = Run("--png '" + png.string() + "' '" + script.string() + "'");
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("bad.keys:2:14:"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(png));
  EXPECT_TRUE(r.out.empty());
}

TEST_F(Replay, TraceFromStandardInput) {
  const Result r = Run("--trace -", "space \"-1\" enter");
  EXPECT_EQ(r.status, 0);
  std::istringstream lines(r.out);
  std::string first, line, last;
  std::getline(lines, first);
  EXPECT_EQ(first, "CLS");
  bool saw_grid = false, saw_key = false, saw_input = false;
  while (std::getline(lines, line)) {
    saw_grid |= line == "LINE 0 100 639 100 9";
    saw_key |= line == "KEY \" \"";
    // The size check comes before substr, because size() - 5 would wrap around on a shorter line.
    saw_input |= line.rfind("INPUT \"外角の大きさを入力して下さい。", 0) == 0 && line.size() > 5 &&
                 line.substr(line.size() - 5) == "-> -1";
    // The getline that fails at the end of the output empties line, so the last one read is kept
    // apart.
    last = line;
  }
  EXPECT_TRUE(saw_grid);
  EXPECT_TRUE(saw_key);
  EXPECT_TRUE(saw_input);
  EXPECT_EQ(last, "END");
}

TEST_F(Replay, WritesPictureAndTextEvenWhenTheScriptRunsOut) {
  const fs::path script = Write("s.keys", "space \"90\" enter up*50 enter");
  const fs::path png = dir_ / "screen.png", text = dir_ / "screen.txt";
  const Result r = Run("--png '" + png.string() + "' --text '" + text.string() + "' '" + script.string() + "'");
  EXPECT_EQ(r.status, 3);
  const std::string picture = Slurp(png);
  // This stops the test before the header bytes up to index 23 are read.
  ASSERT_GT(picture.size(), 24u);
  EXPECT_EQ(picture.substr(1, 3), "PNG");
  // IHDR: width and height, big-endian.
  EXPECT_EQ((unsigned char)picture[18] * 256 + (unsigned char)picture[19], 640);
  // The casts matter where char is signed: 400 is stored as 1 and 144, and 144 would read as -112.
  EXPECT_EQ((unsigned char)picture[22] * 256 + (unsigned char)picture[23], 400);

  std::istringstream rows(Slurp(text));
  std::vector<std::string> lines;
  for (std::string l; std::getline(rows, l);) lines.push_back(l);
  ASSERT_EQ(lines.size(), 25u);
  EXPECT_EQ(lines[2], "          外角について、どのような条件があれば、");
  EXPECT_EQ(lines[5], std::string(60, ' ') + " 1 回目 90 度");
  for (const std::string& l : lines) EXPECT_TRUE(l.empty() || l.back() != ' ');
}

TEST_F(Replay, ArgumentsAndUnwritableOutput) {
  EXPECT_EQ(Run("--help").status, 0);
  EXPECT_NE(Run("--help").out.find("usage: gaikaku-replay"), std::string::npos);
  EXPECT_EQ(Run("--version").status, 0);
  EXPECT_EQ(Run("").status, 2);
  EXPECT_EQ(Run("--bogus x").status, 2);
  EXPECT_EQ(Run(Quoted(dir_ / "missing.keys")).status, 2);
  const fs::path script = Write("s.keys", "space \"-1\" enter");
  // The parent folders do not exist, so the picture cannot be created; status 1 replaces the 0
  // this script otherwise gives.
  const Result r = Run("--png '" + (dir_ / "no" / "such" / "dir.png").string() + "' '" + script.string() + "'");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("cannot write"), std::string::npos);
}

}  // namespace
