#include "io/output_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/child_process.h"
#include "tests/test_files.h"

namespace io {
namespace {

namespace fs = std::filesystem;

using test_files::Slurp;

class OutputFile : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = test_files::FreshTestFolder("gaikaku-output-file"); }
  void TearDown() override { fs::remove_all(dir_); }

  // Counts direct entries only; a link counts as one, whether or not its target exists.
  std::size_t Entries() const { return std::size_t(std::distance(fs::directory_iterator(dir_), {})); }

  fs::path dir_;
};

TEST_F(OutputFile, ANewFileGetsTheUsualModeAndNothingElseIsLeft) {
  // The mode of a new file depends on the process-wide umask, so it is pinned here: 0666 without
  // the bits of 022 is 0644.
  const mode_t mask = umask(022);
  std::string error;
  ASSERT_TRUE(WriteOutputFile((dir_ / "new").string(), "bytes", &error)) << error;
  umask(mask);
  EXPECT_EQ(Slurp(dir_ / "new"), "bytes");
  EXPECT_EQ(fs::status(dir_ / "new").permissions(), fs::perms(0644));
  EXPECT_EQ(Entries(), 1u);
}

// A link is followed: the file it names is replaced, and the link stays.
TEST_F(OutputFile, ALinkIsFollowedAndKept) {
  std::ofstream(dir_ / "picture") << "old";
  fs::create_symlink("picture", dir_ / "link");
  std::string error;
  ASSERT_TRUE(WriteOutputFile((dir_ / "link").string(), "new", &error)) << error;
  EXPECT_TRUE(fs::is_symlink(dir_ / "link"));
  EXPECT_EQ(Slurp(dir_ / "picture"), "new");
  EXPECT_EQ(Entries(), 2u);

  // A link to nothing is refused, and stays as it was.
  fs::create_symlink("nowhere", dir_ / "dangling");
  EXPECT_FALSE(WriteOutputFile((dir_ / "dangling").string(), "new", &error));
  EXPECT_EQ(error, "it is a link to a file that does not exist");
  EXPECT_TRUE(fs::is_symlink(dir_ / "dangling"));
  EXPECT_FALSE(fs::exists(dir_ / "nowhere"));
}

TEST_F(OutputFile, WhatCannotBeWrittenIsRefusedWithAReason) {
  struct Case {
    fs::path path;
    const char* reason;
  };
  const Case cases[] = {
      {dir_, "it is a folder"},
      {dir_ / "missing" / "file", "cannot make a new file in "},
      {"", "no file name"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(WriteOutputFile(c.path.string(), "bytes", &error)) << c.path;
    // rfind from position 0 matches only at the start, so the folder named after "cannot make a
    // new file in " is left open.
    EXPECT_EQ(error.rfind(c.reason, 0), 0u) << c.path << ": " << error;
  }
  EXPECT_TRUE(fs::is_directory(dir_));
  EXPECT_EQ(Entries(), 0u);
}

// A file the user may not write stays as it is, though its folder, the
// user's own, would let a new file be renamed over it; one the user may
// write is replaced. As root the writer is nobody, since root may write
// anything.
TEST_F(OutputFile, AFileTheUserMayNotWriteIsRefusedAndKept) {
  const struct {
    fs::perms mode;
    bool replaced;
  } cases[] = {
      {fs::perms(0444), false}, {fs::perms(0555), false}, {fs::perms(0400), false},
      {fs::perms(0644), true},  {fs::perms(0200), true},
  };
  for (const auto& c : cases) {
    const fs::path target = dir_ / "picture.png";
    std::ofstream(target) << "what was there before";
    fs::permissions(target, c.mode);
    child_process::GiveToOrdinaryUser(dir_);
    SCOPED_TRACE(std::to_string(unsigned(c.mode)));
    const int status = child_process::InChild(child_process::User::kOrdinary, [&] {
      std::string error;
      if (WriteOutputFile(target.string(), "new bytes", &error)) return 0;
      return error == "Permission denied" ? 1 : 2;
    });
    EXPECT_EQ(status, c.replaced ? 0 : 1);
    fs::permissions(target, fs::perms::owner_read, fs::perm_options::add);
    EXPECT_EQ(Slurp(target), c.replaced ? "new bytes" : "what was there before");
    EXPECT_EQ(fs::status(target).permissions(), c.mode | fs::perms::owner_read);
    EXPECT_EQ(Entries(), 1u) << "no new file is left behind";
    fs::remove(target);
  }
}

// A named pipe is written when a program reads from it, and refused at once
// when none does, rather than waited on; a socket is no file to write.
TEST_F(OutputFile, PipesAndSocketsAreNeverWaitedOn) {
  const child_process::SafetyNet safety_net;
  const fs::path read_pipe = dir_ / "read-pipe";
  ASSERT_EQ(mkfifo(read_pipe.c_str(), 0600), 0);
  const int reader = open(read_pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  std::string error;
  EXPECT_TRUE(WriteOutputFile(read_pipe.string(), "bytes", &error)) << error;
  char got[16] = {};
  EXPECT_EQ(read(reader, got, sizeof got), 5);
  EXPECT_EQ(std::string(got), "bytes");
  close(reader);

  const fs::path lone_pipe = dir_ / "lone-pipe";
  ASSERT_EQ(mkfifo(lone_pipe.c_str(), 0600), 0);
  const child_process::SocketFile socket(dir_ / "socket");
  ASSERT_TRUE(socket.made());
  const struct {
    fs::path path;
    const char* reason;
  } cases[] = {
      {lone_pipe, "it is a pipe that no program reads from"},
      {dir_ / "socket", "it is a socket, which is not written"},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(WriteOutputFile(c.path.string(), "bytes", &error)) << c.path;
    EXPECT_EQ(error, c.reason) << c.path;
  }
  EXPECT_TRUE(fs::is_fifo(lone_pipe));
  EXPECT_TRUE(fs::is_socket(dir_ / "socket"));
}

}  // namespace
}  // namespace io
