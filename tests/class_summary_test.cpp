// The class table of gaikaku-replay --summary: pictures the lesson saved
// (made here by gaikaku-replay --png from key scripts) and files it must
// refuse, read together in one run and compared with the table byte for
// byte; and the pieces of the table that a run does not reach easily.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "class_table/class_summary.h"
#include "io/key_script.h"
#include "io/png_writer.h"
#include "io/printable.h"
#include "picture/bitmap.h"
#include "picture/cp932.h"
#include "tests/child_process.h"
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
// to the one named. A run that never ends is stopped by the safety net's
// timeout and fails on its status.
int Replay(const fs::path& dir, const std::string& args, std::string* out = nullptr, const std::string& to = "") {
  const fs::path stdout_file = dir / "stdout";
  const std::string command = "cd " + Q(dir.string()) + " && exec </dev/null timeout -k 5 " +
                              std::to_string(child_process::kSafetyNetSeconds) + " " + Q(GAIKAKU_REPLAY) + " " + args +
                              " >" + Q(to.empty() ? stdout_file.string() : to) + " 2>" + Q((dir / "stderr").string());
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

// The UTF-8 of one character.
std::string Utf8(char32_t c) {
  std::string out;
  picture::AppendUtf8(out, c);
  return out;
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
  const std::optional<std::string> bare = io::EncodePng(picture::Bitmap(4, 4), std::nullopt, &why);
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
      {"\rcr.png", "\"'\rcr.png\""},
      {"\nlf.png", "\"'\nlf.png\""},
      {"  =1+1.png", "'  =1+1.png"},
      {" @1.png", "' @1.png"},
      // A tab is spelled out, so it starts no formula.
      {"\tfirst.png", "\\x09first.png"},
      // Marks that turn or hide text are spelled out, so the name reads in
      // its own order: this one would show "gnp.exe" as "exe.png".
      // (Made from their numbers, so that this file does not turn.)
      {Utf8(0x202E) + "gnp.exe", "\\u202Egnp.exe"},
      {"a" + Utf8(0x2066) + "b" + Utf8(0x2069) + ".png", "a\\u2066b\\u2069.png"},
      {Utf8(0xFEFF) + "bom.png", "\\uFEFFbom.png"},
      {"ltr" + Utf8(0x200E) + ".png", "ltr\\u200E.png"},
      {"line" + Utf8(0x2028) + "sep.png", "line\\u2028sep.png"},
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

// Every start that makes a spreadsheet read a formula gets the apostrophe,
// after leading spaces too; any other text stays as it is. The page hands
// over names the command line would take for options ("-2.png").
TEST(ClassSummaryTable, FormulaStartsAreKeptAsText) {
  const struct {
    std::string text;
    std::string kept;
  } cases[] = {
      {"=1+1", "'=1+1"}, {"+81.png", "'+81.png"},  {"-2.png", "'-2.png"}, {"@sum", "'@sum"},
      {"\tx", "'\tx"},   {"\rx", "'\rx"},          {"\nx", "'\nx"},       {"  =x", "'  =x"},
      {" \tx", "' \tx"}, {"   -", "'   -"},        {"x=1", "x=1"},        {"3-1.png", "3-1.png"},
      {"", ""},          {"   ", "   "},           {"\\x09x", "\\x09x"},  {"＝１.png", "＝１.png"},
      {"'=x", "'=x"},    {"３組.png", "３組.png"},
  };
  for (const auto& c : cases) EXPECT_EQ(class_table::KeptAsText(c.text), c.kept) << c.text;
  const std::string table = class_table::SummaryCsv({{"-2.png", {}, "x"}});
  EXPECT_NE(table.find("\r\n'-2.png,,,,,,x\r\n"), std::string::npos) << table;
}

// Past --summary every argument is a file, whatever it starts with: names a
// pupil or a teacher gives, and the program's own options.
TEST_F(ClassSummary, NamesThatLookLikeOptionsAreFiles) {
  const std::string square = SavePicture("square.png", Regular(4, "90", 50));
  const struct {
    std::string name;
    std::string shown;
  } cases[] = {
      {"-3組.png", "'-3組.png"},
      {"--help", "'--help"},
      {"--", "'--"},
      {"--version", "'--version"},
      {"--png", "'--png"},
      {"--summary", "'--summary"},
      {"=3組.png", "'=3組.png"},
      {"+3組.png", "'+3組.png"},
      {"@3組.png", "'@3組.png"},
      {" 3組.png", " 3組.png"},
      {" -3組.png", "' -3組.png"},
      {"－３組.png", "－３組.png"},
      {"３組１２番.png", "３組１２番.png"},
  };
  std::string args = "--summary", expected = std::string(kBom) + kHeader;
  for (const auto& c : cases) {
    Write(c.name, square);
    args += " " + Q(c.name);
    expected += c.shown + ",4,1,90 90 90 90,360,1.00,\r\n";
  }
  std::string table;
  EXPECT_EQ(Replay(dir_, args, &table), 0) << Slurp(dir_ / "stderr");
  EXPECT_EQ(table, expected);
}

// The README's own command, in a folder of such names: every file its row.
TEST_F(ClassSummary, TheCommandOfTheREADMETakesAnyName) {
  const std::string square = SavePicture("square.png", Regular(4, "90", 50));
  const std::vector<std::string> names = {"square.png", "-3組.png", "--.png", "--help.png", "=1.png",
                                          "@x.png",     "+x.png",   " 1.png", "３組.png",   "-.png"};
  for (const std::string& name : names) Write(name, square);
  EXPECT_EQ(Replay(dir_, "--summary *.png", nullptr, "まとめ.csv"), 0) << Slurp(dir_ / "stderr");
  std::istringstream table(Slurp(dir_ / "まとめ.csv"));
  std::string line;
  std::getline(table, line);
  EXPECT_EQ(line + "\n", std::string(kBom) + kHeader);
  std::vector<std::string> named;
  while (std::getline(table, line)) {
    const std::size_t name_end = line.rfind(",4,1,90 90 90 90,360,1.00,\r");
    ASSERT_NE(name_end, std::string::npos) << line;
    std::string name = line.substr(0, name_end);
    if (name.front() == '\'') name.erase(0, 1);
    named.push_back(name);
  }
  std::vector<std::string> given = names;
  std::sort(given.begin(), given.end());
  std::sort(named.begin(), named.end());
  EXPECT_EQ(named, given);
}

// What holds no file to read is a row with its reason, at once, and the
// table goes on: a pipe that no program writes to would wait for ever, a
// device such as /dev/zero never ends.
TEST_F(ClassSummary, WhatIsNoFileIsARowWithItsReason) {
  SavePicture("square.png", Regular(4, "90", 50));
  ASSERT_EQ(mkfifo((dir_ / "lone-pipe.png").c_str(), 0600), 0);
  const child_process::SocketFile socket(dir_ / "socket.png");
  ASSERT_TRUE(socket.made());
  fs::create_directory(dir_ / "folder.png");
  const struct {
    const char* name;
    const char* reason;
  } cases[] = {
      {"lone-pipe.png", "書き込むプログラムのないパイプなので読めません"},
      {"/dev/zero", "ファイルではなく装置（デバイス）なので読めません"},
      {"/dev/null", "ファイルではなく装置（デバイス）なので読めません"},
      {"socket.png", "ファイルではなくソケットなので読めません"},
      {"folder.png", "フォルダなので読めません"},
  };
  const std::string square_row = "square.png,4,1,90 90 90 90,360,1.00,\r\n";
  std::string args = "--summary square.png", expected = std::string(kBom) + kHeader + square_row;
  for (const auto& c : cases) {
    args += " " + Q(c.name) + " square.png";
    expected += std::string(c.name) + ",,,,,," + c.reason + "\r\n" + square_row;
  }
  std::string table;
  EXPECT_EQ(Replay(dir_, args, &table), 1);
  EXPECT_EQ(table, expected);
  EXPECT_TRUE(fs::is_fifo(dir_ / "lone-pipe.png"));
}

// The header, then each row as soon as its file is done: a pipe whose
// writer writes only once the first row is out is read, and the rows before
// it are out while the table waits. A table held back to the end would wait
// for ever here, and the safety net's alarm would end it without the row.
TEST_F(ClassSummary, EachRowIsOutBeforeTheNextFileIsRead) {
  SavePicture("square.png", Regular(4, "90", 50));
  const std::string triangle = SavePicture("triangle.png", Regular(3, "120", 40));
  child_process::HeldPipe pipe(dir_ / "pipe.png");
  ASSERT_TRUE(pipe.open_now());
  const fs::path out = dir_ / "table.csv";
  child_process::Child replay({GAIKAKU_REPLAY, "--summary", "square.png", "pipe.png", "triangle.png"}, dir_, out,
                              dir_ / "errors");
  ASSERT_TRUE(replay.started());
  const std::string first = std::string(kBom) + kHeader + "square.png,4,1,90 90 90 90,360,1.00,\r\n";
  // The pipe has a writer, the test, which has written nothing yet.
  EXPECT_TRUE(replay.WaitUntil([&] { return Slurp(out) == first; })) << Slurp(out);
  EXPECT_FALSE(replay.Ended());
  ASSERT_TRUE(pipe.Write(triangle));
  // Left once the table has taken every byte, so that none is lost.
  EXPECT_TRUE(replay.WaitUntil([&] { return child_process::UnreadBytes(pipe.fd()) == 0; }));
  pipe.Close();
  EXPECT_EQ(replay.Wait(), 0) << Slurp(dir_ / "errors");
  EXPECT_EQ(Slurp(out),
            first + "pipe.png,3,1,120 120 120,360,1.00,\r\n" + "triangle.png,3,1,120 120 120,360,1.00,\r\n");
}

TEST_F(ClassSummary, StatusOfBadArgumentsAndOfALostTable) {
  Write("square.keys", Regular(4, "90", 50));
  // Options before --summary are options: none goes with it.
  for (const char* args : {"--summary", "--trace --summary square.keys", "--png x.png --summary square.keys",
                           "--list-keys --summary square.keys", "--bogus --summary square.keys"}) {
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
    EXPECT_EQ(class_table::AngleSumText(c.sum), c.sum_text) << c.sum;
    EXPECT_EQ(class_table::TurnsText(c.sum), c.turns) << c.sum;
  }
}

// The figure comes from the lesson run on the keys, without any file: what
// a build with no file system makes its rows from.
TEST(ClassSummaryFigure, KeysGiveTheFigureOfTheLastAttempt) {
  io::ScriptError error;
  std::optional<io::KeyScript> keys = io::KeyScript::Parse(Regular(5, "144", 50), &error);
  ASSERT_TRUE(keys) << error.message;
  const class_table::Figure star = class_table::FigureOfKeys(*keys);
  EXPECT_EQ(star.sides, 5);
  EXPECT_TRUE(star.closed);
  EXPECT_EQ(star.angles, std::vector<std::string>(5, "144"));
  EXPECT_EQ(star.angle_sum, 720);

  // Sides past the text layer's last row are still reported by the lesson.
  keys = io::KeyScript::Parse(Regular(30, "12", 10), &error);
  ASSERT_TRUE(keys) << error.message;
  const class_table::Figure many = class_table::FigureOfKeys(*keys);
  EXPECT_EQ(many.sides, 30);
  EXPECT_TRUE(many.closed);
  EXPECT_EQ(many.angle_sum, 360);
}

// Characters as a spreadsheet counts them: UTF-16 code units.
std::size_t SpreadsheetCharacters(const std::string& text) {
  std::size_t characters = 0, pos = 0;
  while (pos < text.size()) {
    const std::size_t start = pos;
    const std::optional<char32_t> c = picture::DecodeUtf8(text, pos);
    if (!c) pos = start + 1;
    characters += c && *c >= 0x10000 ? 2 : 1;
  }
  return characters;
}

std::string Joined(const std::vector<std::string>& angles, std::size_t count) {
  std::string out;
  for (std::size_t i = 0; i < count; ++i) out += (i == 0 ? "" : " ") + angles[i];
  return out;
}

// The angles stay whole up to the bound of a cell; past it, as many of the
// first angles as fit, and the number of them all.
TEST(ClassSummaryCells, AnglesPastWhatACellTakesAreCutAndCounted) {
  const struct {
    std::size_t count;
    const char* angle;
    bool cut;
  } cases[] = {
      {0, "90", false},      {1, "90", false},     {16000, "1", false}, {16001, "1", true},
      {6400, "72.5", false}, {6401, "72.5", true}, {262143, "1", true}, {5000, "0.0001", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.count) + " x " + c.angle);
    const std::vector<std::string> angles(c.count, c.angle);
    const std::string cell = class_table::AnglesCell(angles);
    EXPECT_LE(SpreadsheetCharacters(cell), class_table::kMostCellCharacters);
    if (!c.cut) {
      EXPECT_EQ(cell, Joined(angles, c.count));
      continue;
    }
    const std::string tail = " …（全 " + std::to_string(c.count) + " 辺）";
    ASSERT_GT(cell.size(), tail.size());
    EXPECT_EQ(cell.substr(cell.size() - tail.size()), tail);
    // Whole angles, as many as fit.
    const std::string kept = cell.substr(0, cell.size() - tail.size());
    const std::size_t shown = std::size_t(std::count(kept.begin(), kept.end(), ' ')) + 1;
    EXPECT_EQ(kept, Joined(angles, shown));
    EXPECT_GT(SpreadsheetCharacters(Joined(angles, shown + 1) + tail), class_table::kMostCellCharacters);
  }
}

// A name is cut only past the bound, which no real file's name comes near,
// between the characters as shown and never inside an escape.
TEST(ClassSummaryCells, ANameIsCutOnlyPastWhatACellTakes) {
  const struct {
    std::string name;
    std::string start;  // what the cell starts with
    std::string unit;   // what it repeats
  } cases[] = {
      {std::string(40000, 'a'), "", "a"},
      {std::string(20000, '\xFF'), "", "\\xFF"},
      {"=" + std::string(40000, 'b'), "'=", "b"},
      {std::string(20000, '\x1B'), "", "\\x1B"},
      {std::string(8000, '\xC2') + std::string(8000, '\x9B'), "", "\\xC2"},
  };
  for (const auto& c : cases) {
    const std::string cell = class_table::NameCell(c.name);
    EXPECT_LE(SpreadsheetCharacters(cell), class_table::kMostCellCharacters);
    ASSERT_GT(cell.size(), c.start.size() + 3);
    EXPECT_EQ(cell.substr(0, c.start.size()), c.start);
    EXPECT_EQ(cell.substr(cell.size() - 3), "…");
    const std::string body = cell.substr(c.start.size(), cell.size() - 3 - c.start.size());
    EXPECT_EQ(body.size() % c.unit.size(), 0u);
    for (std::size_t i = 0; i + c.unit.size() <= body.size(); i += c.unit.size()) {
      ASSERT_EQ(body.substr(i, c.unit.size()), c.unit) << i;
    }
  }
  // A long name that fits stays whole.
  const std::string fits(4096, 'c');
  EXPECT_EQ(class_table::NameCell(fits), fits);
}

// A file of more sides than a cell can list: the angles are cut, and every
// other column is exact, as the lesson gives it.
TEST_F(ClassSummary, ARowOfManySidesKeepsItsOtherColumnsExact) {
  std::string keys = "space \"1\" enter up*200 enter";
  constexpr int kSides = 12000;
  for (int side = 1; side < kSides; ++side) keys += " \"1.5\" enter up enter";
  Write("many.keys", keys);
  io::ScriptError error;
  std::optional<io::KeyScript> parsed = io::KeyScript::Parse(keys, &error);
  ASSERT_TRUE(parsed) << error.message;
  const class_table::Figure figure = class_table::FigureOfKeys(*parsed);
  ASSERT_EQ(figure.sides, kSides);
  std::string table;
  EXPECT_EQ(Replay(dir_, "--summary many.keys", &table), 0);
  const std::string row = "many.keys," + std::to_string(kSides) + ",0," + class_table::AnglesCell(figure.angles) + "," +
                          class_table::AngleSumText(figure.angle_sum) + "," + class_table::TurnsText(figure.angle_sum) +
                          ",\r\n";
  EXPECT_EQ(table, std::string(kBom) + kHeader + row);
  EXPECT_NE(row.find("1 1.5 1.5 "), std::string::npos);
  EXPECT_NE(row.find(" …（全 12000 辺）,"), std::string::npos);
}

// The table hides from the teacher's eyes the very characters the messages
// hide from a terminal, spelling each out: the two lists cannot drift apart.
// (A backslash is spelled out in messages only, and line breaks stay in the
// table's quoted cells.)
TEST(ClassSummaryTable, NamesHideWhatMessagesHide) {
  int differences = 0;
  for (char32_t c = 0; c < 0x110000; ++c) {
    if ((c >= 0xD800 && c <= 0xDFFF) || c == '\\' || c == '\r' || c == '\n') continue;
    const std::string text = Utf8(c);
    const bool hidden_by_messages = io::Printable(text) != text;
    const bool hidden_by_table = class_table::ShownFileName(text) != text;
    if (hidden_by_messages != hidden_by_table && ++differences <= 5) {
      ADD_FAILURE() << "U+" << std::hex << unsigned(c) << ": messages " << hidden_by_messages << ", table "
                    << hidden_by_table;
    }
  }
  EXPECT_EQ(differences, 0);
}

}  // namespace
