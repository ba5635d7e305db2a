/*
 * Writes real files through WriteOutputFile and checks the bytes, mode, links and error text that
 * come of it. The fixture makes a folder before each test and deletes it afterwards, so a count of
 * its entries shows whether a write left anything extra behind, be it after success or refusal.
 */
#include "io/output_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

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

}  // namespace
}  // namespace io
