#include "tests/test_files.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace test_files {
namespace {

namespace fs = std::filesystem;

// Fills a folder as a test would: a file, and a folder with a file in it.
void Fill(const fs::path& dir) {
  std::ofstream(dir / "file", std::ios::binary) << "bytes";
  fs::create_directory(dir / "inner");
  std::ofstream(dir / "inner" / "file", std::ios::binary) << "bytes";
}

TEST(ScratchFolder, GoesWithItsScopeAndAllItHolds) {
  fs::path kept;
  {
    const ScratchFolder folder("gaikaku-scratch-folder");
    kept = folder.path();
    Fill(kept);
    ASSERT_TRUE(fs::exists(kept / "inner" / "file"));
  }
  EXPECT_FALSE(fs::exists(kept)) << kept;
}

// The folder of a test that fails part-way, where a fatal failure returns;
// a global, as EXPECT_FATAL_FAILURE's statement may name no local.
fs::path failed_folder;

void FailWithAFolder() {
  const ScratchFolder folder("gaikaku-scratch-folder");
  failed_folder = folder.path();
  Fill(folder.path());
  FAIL() << "a planted failure";
}

TEST(ScratchFolder, GoesWhenTheTestFailsPartWay) {
  EXPECT_FATAL_FAILURE(FailWithAFolder(), "a planted failure");
  ASSERT_FALSE(failed_folder.empty());
  EXPECT_FALSE(fs::exists(failed_folder)) << failed_folder;
}

}  // namespace
}  // namespace test_files
