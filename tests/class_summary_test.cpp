// The class table of gaikaku-replay --summary: pictures the lesson saved
// (made here by gaikaku-replay --png from key scripts) and files it must
// refuse, read together in one run and compared with the table byte for
// byte; and the pieces of the table that a run does not reach easily.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/class_summary.h"
#include "io/key_script.h"
#include "io/png_writer.h"
#include "screen/bitmap.h"
#include "tests/test_files.h"

namespace {

namespace fs = std::filesystem;

using test_files::Slurp;

// The text in single quotes, for the shell.
std::string Q(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// Runs gaikaku-replay with the arguments (shell text) in dir; returns its
// exit status, its standard output in *out. The output goes to a file, or
// to the one named.
int Replay(const fs::path& dir, const std::string& args, std::string* out = nullptr, const std::string& to = "") {
  const fs::path stdout_file = dir / "stdout";
  const std::string command = "cd " + Q(dir.string()) + " && exec </dev/null " + Q(GAIKAKU_REPLAY) + " " + args + " >" +
                              Q(to.empty() ? stdout_file.string() : to) + " 2>" + Q((dir / "stderr").string());
  const int raw = std::system(command.c_str());
  if (out != nullptr) *out = Slurp(stdout_file);
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

// A figure of n sides, every exterior angle the same and every side the
// same number of presses; the last side ends on the press that closes it
// when the angles go round.
std::string Regular(int n, const std::string& angle, int presses) {
  std::string keys = "space";
  for (int i = 0; i < n; ++i) {
    keys += " \"" + angle + "\" enter up*" + std::to_string(presses);
    if (i + 1 < n) keys += " enter";
  }
  return keys + "\n";
}

constexpr const char* kBom = "\xEF\xBB\xBF";
constexpr const char* kHeader = "ファイル,辺の数,閉じた,外角,外角の和,回転,備考\r\n";

struct Picture {
  const char* name;  // the picture's file name
  std::string keys;  // the script it is drawn from
  const char* row;   // what follows the name in its row
};

class ClassSummary : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = test_files::FreshTestFolder("gaikaku-class-summary"); }
  void TearDown() override { fs::remove_all(dir_); }

  void Write(const std::string& name, const std::string& bytes) {
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
  }
  // The picture gaikaku-replay saves after typing the keys.
  std::string SavePicture(const std::string& name, const std::string& keys) {
    Write("keys", keys);
    const int status = Replay(dir_, "--png " + Q(name) + " keys");
    EXPECT_TRUE(status == 0 || status == 3) << name << ": status " << status;
    fs::remove(dir_ / "keys");
    return Slurp(dir_ / name);
  }

  fs::path dir_;
};

// Every kind of picture a class brings, each in its own row in the order
// given, and the files that give no figure with their reasons.
TEST_F(ClassSummary, TableOfSavedPicturesAndRefusedFiles) {
  const std::string square = Regular(4, "90", 50);
  const std::vector<Picture> pictures = {
      {"triangle.png", Regular(3, "120", 40), "3,1,120 120 120,360,1.00,"},
      {"square.png", square, "4,1,90 90 90 90,360,1.00,"},
      {"pentagon.png", Regular(5, "72", 40), "5,1,72 72 72 72 72,360,1.00,"},
      {"star.png", Regular(5, "144", 50), "5,1,144 144 144 144 144,720,2.00,"},
      // The keys end while the third side is stretched: it is no side yet.
      {"open.png",
       "space \"120\" enter up*40 enter \"120\" enter up*40 enter \"122.5\" enter up*10 enter \"30\" enter up*3\n",
       "3,0,120 120 122.5,362.5,1.01,"},
      // 0 leaves the figure for a clean board: the picture shows no side.
      {"abandoned.png", "space \"90\" enter up*50 enter \"90\" enter up*20 enter \"0\" enter\n", "0,0,,0,0.00,"},
      // The second attempt alone; its refused 180 is no angle of it.
      {"second.png",
       "space \"90\" enter up*50 enter \"0\" enter space \"72\" enter up*30 enter \"180\" enter \"72.5\" enter up*10 "
       "enter\n",
       "2,0,72 72.5,144.5,0.40,"},
      // A closed figure with "9" typed at the quit prompt: a new attempt.
      {"again.png", square.substr(0, square.size() - 1) + " \"9\"\n", "0,0,,0,0.00,"},
      // The program ended: the picture keeps the figure as it stood.
      {"ended-closed.png", square.substr(0, square.size() - 1) + " \"1\"\n", "4,1,90 90 90 90,360,1.00,"},
      {"ended-open.png", "space \"90\" enter up*50 enter \"-1\" enter\n", "1,0,90,90,0.25,"},
      {"full-width.png", "space \"１０８\" enter up*10 enter \"0.1\" enter up*2 enter\n", "2,0,108 0.1,108.1,0.30,"},
  };
  std::string args = "--summary";
  std::string expected = std::string(kBom) + kHeader;
  for (const Picture& p : pictures) {
    SavePicture(p.name, p.keys);
    args += " " + Q(p.name);
    expected += std::string(p.name) + "," + p.row + "\r\n";
  }
  // A key script is read as the replay reads it.
  Write("square.keys", square);
  args += " square.keys";
  expected += "square.keys,4,1,90 90 90 90,360,1.00,\r\n";

  // Pictures that carry no keys: one without the chunk, one of the screen
  // before any key.
  std::string why;
  const std::optional<std::string> bare = io::EncodePng(screen::Bitmap(4, 4), std::nullopt, &why);
  ASSERT_TRUE(bare) << why;
  Write("no-keys.png", *bare);
  SavePicture("no-key-typed.png", "# nothing typed\n");
  const std::string triangle = Slurp(dir_ / "triangle.png");
  Write("cut.png", triangle.substr(0, triangle.size() / 2));
  Write("photo.jpg", "\xFF\xD8\xFF\xE0 not a picture of the lesson");
  // More keys than a lesson is ever typed: refused before the lesson runs.
  Write("held-down.keys", "space \"90\" enter up*10000000\n");
  const struct {
    const char* name;
    const char* reason;
  } refused[] = {
      {"no-keys.png", "キーの記録が入っていない画像です（この授業のプログラムで保存した画像ではありません）"},
      {"no-key-typed.png", "キーが一つも記録されていません"},
      {"cut.png", "画像が途中で切れています"},
      {"photo.jpg", "保存した画像でもキーの記録でもありません（1 行 1 文字目で読めなくなります）"},
      {"missing.png", "ファイルが見つかりません"},
      {"held-down.keys", "キーが多すぎます（1000 万キーまで）"},
  };
  for (const auto& r : refused) {
    args += " " + std::string(r.name);
    expected += std::string(r.name) + ",,,,,," + r.reason + "\r\n";
  }

  std::string table;
  EXPECT_EQ(Replay(dir_, args, &table), 1) << "a refused file shows in the status";
  EXPECT_EQ(table, expected);
}

// Names are shown as given, quoted where a spreadsheet would split them,
// kept from being read as a formula, and bytes that are not UTF-8 are spelled
// out; every row made gives status 0.
TEST_F(ClassSummary, NamesAreQuotedAndShownSafely) {
  const std::string square = SavePicture("square.png", Regular(4, "90", 50));
  const struct {
    std::string name;
    std::string shown;
  } cases[] = {
      {"組1,出席番号3.png", "\"組1,出席番号3.png\""},
      {"say \"hi\".png", "\"say \"\"hi\"\".png\""},
      {"two\nlines.png", "\"two\nlines.png\""},
      {"sjis-\x83\x65.png", "sjis-\\x83e.png"},
      {"esc-\x1b[2J\ttab.png", "esc-\\x1B[2J\\x09tab.png"},
      {"c1-\xc2\x9b.png", "c1-\\u009B.png"},
      // A name a spreadsheet would run as a formula stays text.
      {"=HYPERLINK(1).png", "'=HYPERLINK(1).png"},
      {"+1.png", "'+1.png"},
      {"@sum.png", "'@sum.png"},
  };
  std::string args = "--summary", expected = std::string(kBom) + kHeader;
  for (const auto& c : cases) {
    Write(c.name, square);
    args += " " + Q(c.name);
    expected += c.shown + ",4,1,90 90 90 90,360,1.00,\r\n";
  }
  std::string table;
  EXPECT_EQ(Replay(dir_, args, &table), 0);
  EXPECT_EQ(table, expected);
}

// A name that only the page can hand over (the command line would take it
// for an option) is kept from being a formula too.
TEST(ClassSummaryTable, NameThatLooksLikeANumberStaysText) {
  const std::string table = app::SummaryCsv({{"-2.png", {}, "x"}});
  EXPECT_NE(table.find("\r\n'-2.png,,,,,,x\r\n"), std::string::npos) << table;
}

TEST_F(ClassSummary, StatusOfBadArgumentsAndOfALostTable) {
  Write("square.keys", Regular(4, "90", 50));
  for (const char* args : {"--summary", "--summary --trace square.keys", "--summary square.keys --png x.png",
                           "--list-keys --summary square.keys", "--summary --bogus square.keys"}) {
    std::string table;
    EXPECT_EQ(Replay(dir_, args, &table), 2) << args;
    EXPECT_EQ(table, "") << args;
  }
  // Every row made, but the table lost: the status says so.
  EXPECT_EQ(Replay(dir_, "--summary square.keys", nullptr, "/dev/full"), 1);
  EXPECT_EQ(Replay(dir_, "--summary square.keys", nullptr, "/dev/null"), 0);
}

// The two numbers of the sum, at the edges of their rounding.
TEST(ClassSummaryNumbers, SumToATenthAndTurnsToTwoDecimals) {
  const struct {
    double sum;
    const char* sum_text;
    const char* turns;
  } cases[] = {
      {0, "0", "0.00"},        {360, "360", "1.00"},           {362.5, "362.5", "1.01"},
      {719.96, "720", "2.00"}, {108.1000001, "108.1", "0.30"}, {1e6, "1000000", "2777.78"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(app::AngleSumText(c.sum), c.sum_text) << c.sum;
    EXPECT_EQ(app::TurnsText(c.sum), c.turns) << c.sum;
  }
}

// The figure comes from the lesson run on the keys, without any file: what
// a build with no file system makes its rows from.
TEST(ClassSummaryFigure, KeysGiveTheFigureOfTheLastAttempt) {
  io::ScriptError error;
  std::optional<io::KeyScript> keys = io::KeyScript::Parse(Regular(5, "144", 50), &error);
  ASSERT_TRUE(keys) << error.message;
  const app::Figure star = app::FigureOfKeys(*keys);
  EXPECT_EQ(star.sides, 5);
  EXPECT_TRUE(star.closed);
  EXPECT_EQ(star.angles, std::vector<std::string>(5, "144"));
  EXPECT_EQ(star.angle_sum, 720);

  // Sides past the text layer's last row are still reported by the lesson.
  keys = io::KeyScript::Parse(Regular(30, "12", 10), &error);
  ASSERT_TRUE(keys) << error.message;
  const app::Figure many = app::FigureOfKeys(*keys);
  EXPECT_EQ(many.sides, 30);
  EXPECT_TRUE(many.closed);
  EXPECT_EQ(many.angle_sum, 360);
}

}  // namespace
