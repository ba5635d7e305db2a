#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "screen/bitmap.h"
#include "screen/keys.h"

namespace app {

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
Figure FigureOfKeys(screen::KeySource& keys, screen::Bitmap* last_screen = nullptr);

// The table as a spreadsheet opens it: UTF-8 with a byte order mark, CRLF
// line ends, a Japanese header, one row a file in the given order, fields
// quoted where RFC 4180 asks for it.
std::string SummaryCsv(const std::vector<SummaryRow>& rows);

// The sum of the angles to a tenth of a degree, the tenth left out when it is
// 0 ("360", "362.5").
std::string AngleSumText(double sum);

// The turns the sum makes, to two decimals ("1.00", "2.00").
std::string TurnsText(double sum);

// A file name as the table can show it: valid UTF-8 stays as it is, line
// breaks included; every byte that is not part of it, and every other
// control character, is written as \xHH (\uHHHH beyond ASCII).
std::string ShownFileName(std::string_view name);

}  // namespace app
