/*
 * Checks the path a saved picture takes: the text of user-dirs.dirs gives a folder, a time and a
 * number give a file name, and saving joins the two without replacing a file. Parsing and naming
 * are tested on plain values, with no disk involved. The other tests share a fixture whose
 * temporary folder holds a made-up home, so the reader's real home and settings play no part.
 * Times are passed in as fixed values, which makes every expected name exact.
 */
#include "app/picture_saver.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "io/png_writer.h"
#include "tests/test_files.h"

namespace app {
namespace {

namespace fs = std::filesystem;

using test_files::Slurp;

// GoogleTest builds a new fixture object for each TEST_F, so every test starts with its own empty
// home. Files that must not count as saved pictures go beside home in dir_, not inside it.
class PictureFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = test_files::FreshTestFolder("gaikaku-picture-test");
    fs::create_directories(dir_ / "home");
    home_ = (dir_ / "home").string();
  }
  void TearDown() override { fs::remove_all(dir_); }

  void WriteUserDirs(const fs::path& config, const std::string& text) {
    fs::create_directories(config);
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the code under test reads it.
    std::ofstream(config / "user-dirs.dirs", std::ios::binary) << text;
  }

  fs::path dir_;
  std::string home_;
};

std::tm Moment(int year, int month, int day, int hour, int minute, int second) {
  std::tm t{};
  // std::tm counts years from 1900 and months from 0, so March 2024 is stored as 124 and 2. The
  // weekday, day of the year and daylight saving fields stay zero.
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  return t;
}

// A small picture with more than one colour, so that a PNG of the wrong
// picture cannot pass for it.
picture::Bitmap Sample() {
  picture::Bitmap b(7, 5);
  for (int y = 0; y < 5; ++y) {
    // The remainder keeps the index within the 16 colours: pixel (5, 1) gives 16 and wraps to 0.
    for (int x = 0; x < 7; ++x) b.SetPixel({x, y}, picture::Color((x * 3 + y) % 16));
  }
  return b;
}

TEST(UserDirs, PicturesEntry) {
  const std::string home = "/home/taro";
  struct Case {
    const char* text;
    std::optional<std::string> want;
  };
  // An empty optional means no usable entry, which is not the same as an empty path. The text may
  // lack a final newline, and a trailing slash is dropped from the folder.
  const Case cases[] = {
      {"XDG_PICTURES_DIR=\"$HOME/Pictures\"\n", "/home/taro/Pictures"},
      {"# comment\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_PICTURES_DIR=\"$HOME/画像\"\n", "/home/taro/画像"},
      {"  XDG_PICTURES_DIR = \"$HOME/P\"  # trailing comment", "/home/taro/P"},
      {"XDG_PICTURES_DIR=\"${HOME}/P\"", "/home/taro/P"},
      {"XDG_PICTURES_DIR=$HOME/P", "/home/taro/P"},
      {"export XDG_PICTURES_DIR=\"$HOME/P\"", "/home/taro/P"},
      {"XDG_PICTURES_DIR=\"/srv/shared pictures/\"", "/srv/shared pictures"},
      {"XDG_PICTURES_DIR='/srv/$HOME'", "/srv/$HOME"},  // no expansion in single quotes
      {"XDG_PICTURES_DIR=\"$HOME/say \\\"cheese\\\"\"", "/home/taro/say \"cheese\""},
      {"XDG_PICTURES_DIR=\"$HOME\"", "/home/taro"},
      {"XDG_PICTURES_DIR=\"$HOME/a\"\nXDG_PICTURES_DIR=\"$HOME/b\"", "/home/taro/b"},   // the last one counts
      {"XDG_PICTURES_DIR=\"$HOME/a\"\nXDG_PICTURES_DIR=\"Pictures\"", "/home/taro/a"},  // a bad one is skipped
      {"XDG_PICTURES_DIR=\"Pictures\"", std::nullopt},                                  // relative
      {"XDG_PICTURES_DIR=\"/x/$HOME\"", std::nullopt},                                  // $HOME only at the start
      {"XDG_PICTURES_DIR=\"$USER/P\"", std::nullopt},                                   // no other variable
      {"XDG_PICTURES_DIR=\"`pwd`\"", std::nullopt},
      {"XDG_PICTURES_DIR=\"$HOME/P", std::nullopt},  // unclosed quote
      {"# XDG_PICTURES_DIR=\"$HOME/P\"", std::nullopt},
      {"XDG_PICTURES_DIRS=\"$HOME/P\"", std::nullopt},
      {"XDG_VIDEOS_DIR=\"$HOME/Videos\"", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PicturesDirFromUserDirs(c.text, home), c.want) << c.text;
  }
  // Expanding an empty home would turn the entry into /P, a folder at the root of the file system.
  EXPECT_EQ(PicturesDirFromUserDirs("XDG_PICTURES_DIR=\"$HOME/P\"", ""), std::nullopt) << "no home to expand";
}

TEST_F(PictureFolder, ChoosesThePicturesFolderOrHome) {
  const fs::path xdg = dir_ / "xdg";
  const fs::path pictures = dir_ / "home" / "Bilder";
  fs::create_directories(pictures);
  // This path exists, so a check for mere existence would accept it; only a check for a folder
  // falls back to home.
  std::ofstream(dir_ / "home" / "notes.txt") << "not a folder";
  struct Case {
    const char* what;
    std::optional<fs::path> config;  // where user-dirs.dirs is written, if anywhere
    const char* text;
    bool use_xdg_variable;
    fs::path want;
  };
  const Case cases[] = {
      {"from XDG_CONFIG_HOME", xdg, "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", true, pictures},
      {"from ~/.config", dir_ / "home" / ".config", "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", false, pictures},
      {"a folder that does not exist", xdg, "XDG_PICTURES_DIR=\"$HOME/Gone\"\n", true, dir_ / "home"},
      {"a file that is no folder", xdg, "XDG_PICTURES_DIR=\"$HOME/notes.txt\"\n", true, dir_ / "home"},
      {"no entry", xdg, "XDG_MUSIC_DIR=\"$HOME/Bilder\"\n", true, dir_ / "home"},
      {"no file", std::nullopt, "", true, dir_ / "home"},
  };
  for (const Case& c : cases) {
    // Both possible places are cleared first, or a settings file left by the previous case could
    // answer for this one.
    fs::remove_all(xdg);
    fs::remove_all(dir_ / "home" / ".config");
    if (c.config) WriteUserDirs(*c.config, c.text);
    const std::string xdg_text = xdg.string();
    EXPECT_EQ(fs::path(PicturesFolder(home_, c.use_xdg_variable ? xdg_text.c_str() : nullptr)), c.want) << c.what;
  }
  // A relative XDG_CONFIG_HOME is ignored as the XDG rules ask: ~/.config counts.
  fs::remove_all(xdg);
  // The entry exists only under ~/.config, so getting Bilder rather than home proves the fallback
  // was read.
  WriteUserDirs(dir_ / "home" / ".config", "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n");
  EXPECT_EQ(fs::path(PicturesFolder(home_, "relative/xdg")), pictures);
}

// The first name carries no number; the suffix starts at 2. Month, day and time are padded to two
// digits, so 5 March becomes 0305.
TEST(PictureName, DateTimeAndNumber) {
  const std::tm t = Moment(2024, 3, 5, 7, 8, 9);
  EXPECT_EQ(PictureFileName(t, 1), "gaikaku-20240305-070809.png");
  EXPECT_EQ(PictureFileName(t, 2), "gaikaku-20240305-070809-2.png");
  EXPECT_EQ(PictureFileName(Moment(1999, 12, 31, 23, 59, 59), 13), "gaikaku-19991231-235959-13.png");
}

TEST_F(PictureFolder, NeverReplacesAFile) {
  const std::tm t = Moment(2024, 3, 5, 7, 8, 9);
  const picture::Bitmap picture = Sample();
  const fs::path folder = dir_ / "home";
  // With -2 already taken, the three saves of the same second must get no number, then -3, then
  // -4.
  std::ofstream(folder / "gaikaku-20240305-070809-2.png") << "someone else's";

  std::string why;
  // The reference lies outside the target folder. Comparing whole files works because the same
  // picture encodes to the same bytes each time.
  const fs::path reference = dir_ / "reference.png";
  ASSERT_TRUE(io::WritePng(reference.string(), picture, &why)) << why;
  const char* const wanted[] = {"gaikaku-20240305-070809.png", "gaikaku-20240305-070809-3.png",
                                "gaikaku-20240305-070809-4.png"};
  for (const char* name : wanted) {
    const std::optional<std::string> path = SavePictureIn(folder.string(), t, picture, &why);
    ASSERT_TRUE(path) << why;
    EXPECT_EQ(fs::path(*path), folder / name);
    EXPECT_EQ(Slurp(*path), Slurp(reference)) << name;
  }
  EXPECT_EQ(Slurp(folder / "gaikaku-20240305-070809-2.png"), "someone else's");
}

TEST_F(PictureFolder, AFailedSaveSaysWhyAndLeavesNothing) {
  const std::tm t = Moment(2024, 3, 5, 7, 8, 9);
  std::string why;
  const fs::path missing = dir_ / "no" / "such";
  EXPECT_FALSE(SavePictureIn(missing.string(), t, Sample(), &why));
  // The reason names the full path of the first name tried, followed by the system's text for a
  // missing folder.
  EXPECT_EQ(why, (missing / "gaikaku-20240305-070809.png").string() + ": No such file or directory");
  // Looking at the upper of the two missing levels shows that neither was created.
  EXPECT_FALSE(fs::exists(dir_ / "no"));

  // A picture libpng refuses (no pixels at all) leaves no empty file behind.
  why.clear();
  EXPECT_FALSE(SavePictureIn(home_, t, picture::Bitmap(0, 0), &why));
  EXPECT_FALSE(why.empty());
  // Nothing else in this test writes to home, so any entry here would be a leftover of the failed
  // save.
  EXPECT_TRUE(fs::is_empty(dir_ / "home"));
}

}  // namespace
}  // namespace app
