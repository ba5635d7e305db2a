#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "picture/bitmap.h"
#include "screen/keys.h"

namespace class_table {

// What the lesson did with the keys of one picture, in the attempt the
// picture shows: the last one, since "9" at the quit prompt and the angle 0
// each start a new attempt on a clean board.
struct Figure {
  // The sides the lesson reported in that attempt, the closing one included;
  // a side still being stretched when the keys end is not among them.
  int sides = 0;
  // Whether the path came back to A.
  bool closed = false;
  // The accepted exterior angle of each reported side, as the lesson printed
  // it in the side's report line ("90", "72.5").
  std::vector<std::string> angles;
  // Their sum, from the stored 32-bit values.
  double angle_sum = 0;
};

// One row of the class table: a file and its figure, or why it has none.
struct SummaryRow {
  std::string file;     // the name as given, any bytes
  Figure figure;        // meaningful when refusal is empty
  std::string refusal;  // one line of Japanese, empty for a figure
};

// The most keys a file may type for the class table: a lesson of an hour
// with a key held down all the time types some hundred thousand, and ten
// million take the lesson a few seconds, so a class of forty pictures is
// never held up for long by one that says it typed more.
inline constexpr uint64_t kMostKeysOfFile = 10'000'000;

// Why the table gives no figure for a file whose keys were read without a
// fault, key_count of them, in one line of Japanese: a file of no key at all
// shows no figure, and one of more than kMostKeysOfFile is not run. Empty
// when the lesson runs on them.
std::string RefusalOfKeys(uint64_t key_count);

// Runs the lesson on the keys, as the replay does, and returns the figure of
// its last attempt; the screen at the end of the run goes into last_screen
// (640 x 400) when one is given. Needs no file system and no PNG library, so
// that every build of the lesson can make the same rows.
Figure FigureOfKeys(screen::KeySource& keys, picture::Bitmap* last_screen = nullptr);

// The most characters a cell of the table holds, counted as a spreadsheet
// counts them (UTF-16 code units): below the 32,767 a cell of Excel takes,
// and far below the 131,072 of a field Python's csv reads by default, so that
// every row opens whole. No figure of a lesson comes near it; a file made to
// pass it gets its cell cut, saying so.
inline constexpr std::size_t kMostCellCharacters = 32'000;

// The table as a spreadsheet opens it: UTF-8 with a byte order mark, CRLF
// line ends, a Japanese header, one row a file in the given order, fields
// quoted where RFC 4180 asks for it. The same as SummaryHeader followed by
// SummaryCsvRow of every row.
std::string SummaryCsv(const std::vector<SummaryRow>& rows);

// The start of the table: the byte order mark and the header line.
std::string SummaryHeader();

// The line of one row of the table, its CRLF included, so that a table can be
// written a row at a time as its files are read.
std::string SummaryCsvRow(const SummaryRow& row);

// The cell of the exterior angles: the angles separated by spaces, or, when
// that would pass kMostCellCharacters, as many of the first angles as fit,
// then "…（全 N 辺）" with the number of them all.
std::string AnglesCell(const std::vector<std::string>& angles);

// The cell of a file's name: ShownFileName, kept from being read as a
// formula (KeptAsText), and cut with "…" where it would pass
// kMostCellCharacters, which no name of a real file does.
std::string NameCell(std::string_view name);

// A cell's text as a spreadsheet keeps it as text: with an apostrophe in
// front when, after any leading spaces, it starts with a character that
// makes a spreadsheet read a formula (= + - @, a tab, a carriage return or a
// line feed), as OWASP advises against CSV injection; else as it is.
std::string KeptAsText(std::string text);

// The sum of the angles to a tenth of a degree, the tenth left out when it is
// 0 ("360", "362.5").
std::string AngleSumText(double sum);

// The turns the sum makes, to two decimals ("1.00", "2.00").
std::string TurnsText(double sum);

// A file name as the table can show it: valid UTF-8 stays as it is, line
// breaks included; every byte that is not part of it, every other control
// character and every invisible mark that turns or hides text (the marks of
// writing direction, the line and paragraph separators, a byte order mark) is
// written as \xHH (\uHHHH beyond ASCII), so that what the teacher reads is
// the name in its own order.
std::string ShownFileName(std::string_view name);

}  // namespace class_table
