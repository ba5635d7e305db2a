// Where F12's picture goes when the pictures folder cannot take it.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <optional>
#include <string>

#include "app/picture_saver.h"
#include "tests/test_files.h"

namespace app {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kPng = "not really a PNG, but bytes to be kept";

class PicturesOrHome : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = test_files::FreshTestFolder("gaikaku-fallback-test");
    fs::create_directories(dir_ / "home" / "Pictures");
    home_ = (dir_ / "home").string();
    pictures_ = (dir_ / "home" / "Pictures").string();
    // tm_year counts from 1900 and tm_mon from 0, so 126 and 11 become the 202612 in the file name
    // expected below.
    when_.tm_year = 126;
    when_.tm_mon = 11;
    when_.tm_mday = 24;
    when_.tm_hour = 9;
    when_.tm_min = 30;
  }
  void TearDown() override {
    // Owner access comes back first, because an ordinary user cannot delete entries from a folder
    // without write permission. The error code overload is used since some tests have already
    // removed the folder, and the other overload would throw.
    fs::permissions(pictures_, fs::perms::owner_all, fs::perm_options::add, ignored_);
    fs::remove_all(dir_);
  }

  fs::path dir_;
  std::string home_;
  std::string pictures_;
  // Zeroed, so the seconds that SetUp leaves unset give the final 00 of 093000.
  std::tm when_{};
  std::error_code ignored_;
};

TEST_F(PicturesOrHome, AWritablePicturesFolderTakesThePicture) {
  std::string error;
  const std::optional<SavedPicture> saved = SavePngInPicturesOrHome(pictures_, home_, when_, kPng, &error);
  ASSERT_TRUE(saved) << error;
  EXPECT_EQ(fs::path(saved->path).parent_path(), fs::path(pictures_));
  EXPECT_EQ(saved->pictures_folder_refused, "");
  EXPECT_EQ(test_files::Slurp(saved->path), kPng);
}

TEST_F(PicturesOrHome, APicturesFolderThatIsGoneLeavesThePictureInHome) {
  fs::remove(pictures_);
  std::string error;
  const std::optional<SavedPicture> saved = SavePngInPicturesOrHome(pictures_, home_, when_, kPng, &error);
  ASSERT_TRUE(saved) << error;
  EXPECT_EQ(fs::path(saved->path).parent_path(), fs::path(home_));
  EXPECT_EQ(fs::path(saved->path).filename(), "gaikaku-20261224-093000.png");
  EXPECT_NE(saved->pictures_folder_refused.find(pictures_), std::string::npos) << saved->pictures_folder_refused;
  EXPECT_EQ(test_files::Slurp(saved->path), kPng);
}

// Permissions bind everyone but root, who writes into a read-only folder all
// the same: as root the save runs in a child process that has become nobody,
// as a student's would.
TEST_F(PicturesOrHome, AReadOnlyPicturesFolderLeavesThePictureInHome) {
  constexpr uid_t kNobody = 65534;
  const bool as_root = geteuid() == 0;
  if (as_root) {
    // Done before the fork, while still root. The child must be able to write into home, and must
    // own the pictures folder for the owner bits set next to apply to it.
    for (const std::string& folder : {home_, pictures_}) ASSERT_EQ(chown(folder.c_str(), kNobody, kNobody), 0);
  }
  // Replaces the whole mode. Read and execute stay so that is_empty can still list the folder.
  fs::permissions(pictures_, fs::perms::owner_read | fs::perms::owner_exec);
  // Reports by number instead of by EXPECT, because a failure recorded in the forked child would
  // never reach the parent's test result.
  const auto save = [&]() -> int {
    std::string error;
    const std::optional<SavedPicture> saved = SavePngInPicturesOrHome(pictures_, home_, when_, kPng, &error);
    if (!saved) return 1;
    if (fs::path(saved->path).parent_path() != fs::path(home_)) return 2;
    if (saved->pictures_folder_refused.find("Permission denied") == std::string::npos) return 3;
    if (!fs::is_empty(pictures_)) return 4;
    return 0;
  };
  if (!as_root) {
    EXPECT_EQ(save(), 0);
    return;
  }
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The group changes first: once the user is no longer root, setgid would be refused.
    if (setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(10);
    // _exit ends the child here, without running exit handlers or flushing output buffers copied
    // from the parent, and keeps it from going on with the remaining tests.
    _exit(save());
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // The exit code means something only if the child ended by itself and not by a signal.
  ASSERT_TRUE(WIFEXITED(status));
  // 1 no picture, 2 not in home, 3 no reason given, 4 a file in the
  // read-only folder, 10 could not become nobody.
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(PicturesOrHome, NoFolderThatCanTakeItGivesBothReasonsAndNoFile) {
  // Never created, so home fails as well as the removed pictures folder.
  const std::string gone = (dir_ / "gone").string();
  fs::remove(pictures_);
  std::string error;
  EXPECT_FALSE(SavePngInPicturesOrHome(pictures_, gone, when_, kPng, &error));
  EXPECT_NE(error.find(pictures_), std::string::npos) << error;
  EXPECT_NE(error.find(gone), std::string::npos) << error;
}

TEST_F(PicturesOrHome, HomeAsThePicturesFolderIsTriedOnce) {
  const std::string gone = (dir_ / "gone").string();
  std::string error;
  EXPECT_FALSE(SavePngInPicturesOrHome(gone, gone, when_, kPng, &error));
  // A "; " is taken as the sign of two joined reasons; one folder given twice must yield just one.
  EXPECT_EQ(error.find("; "), std::string::npos) << error;
  EXPECT_NE(error.find(gone), std::string::npos) << error;
}

}  // namespace
}  // namespace app
