// The page's program has a second entry besides main(), for the class view's
// worker, which starts the same WebAssembly without running main(): the
// lesson on the keys of one saved picture or key script, as gaikaku-replay
// --summary runs it, giving the row of the class table and the screen at the
// end of the run. It runs on the headless host and never waits, so the
// page's host and its suspensions take no part; one program in the page
// rather than two keeps the page's font and lesson in it once.
//
// The worker copies a file's name and bytes into the buffer SummaryBuffer
// gives, calls SummaryRun, and reads the results through the other calls
// until the next run.

#include <emscripten.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "class_table/class_summary.h"
#include "hosts/web/summary_texts.h"
#include "io/keys_file.h"
#include "io/png_chunks.h"
#include "io/refusal_texts.h"
#include "io/zip_archive.h"
#include "picture/bitmap.h"
#include "picture/color.h"
#include "picture/geometry.h"
#include "picture/palette.h"

namespace {

constexpr int kBytesPerPixel = 4;
// A card shows the screen at half its size, every pixel the mean of two by
// two: the page's thread then only copies a small picture, and a line of one
// pixel stays visible at half its brightness.
constexpr int kShrink = 2;
constexpr int kCardWidth = picture::kScreenWidth / kShrink;
constexpr int kCardHeight = picture::kScreenHeight / kShrink;
constexpr std::size_t kCardBytes = std::size_t(kCardWidth) * kCardHeight * kBytesPerPixel;

struct Result {
  class_table::SummaryRow row;
  std::string header;
  std::string csv_row;
  std::string angles;
  std::string sum;
  std::string turns;
  std::vector<uint8_t> rgba;  // the card's picture, then the same in the ink palette
};

Result& Current() {
  static Result result = [] {
    Result fresh;
    fresh.rgba.assign(2 * kCardBytes, 0);
    return fresh;
  }();
  return result;
}

std::vector<uint8_t>& Buffer() {
  static std::vector<uint8_t> buffer;
  return buffer;
}

// The row of a file, made as gaikaku-replay --summary makes it: the file's
// keys read whole by the one reader every program shares, the table's own
// rules on them, and the lesson run on them.
void MakeRow(std::string_view bytes, class_table::SummaryRow& row, picture::Bitmap& last_screen) {
  // An empty file, what a failed upload leaves, reads as one that cannot be read.
  if (bytes.empty()) {
    row.refusal = io::kRefusalUnreadable;
    return;
  }
  io::KeysFile found = io::KeysOfBytes(bytes);
  row.refusal = found.fault ? found.fault->JapaneseLine() : class_table::RefusalOfKeys(found.keys->KeyCount());
  if (row.refusal.empty()) row.figure = class_table::FigureOfKeys(*found.keys, &last_screen);
}

// The screen shrunk for a card, as the page's canvases take it, opaque:
// both card pictures in one pass over the screen, each card pixel the
// rounded mean of a square of screen pixels, in the screen's palette and in
// ink for paper. The screen's rows are read straight from its indices,
// every pixel of them inside it, as this runs for every file of a class.
void ToCardPictures(const picture::Bitmap& screen, uint8_t* shown, uint8_t* ink) {
  static const std::array<picture::Rgb, picture::Color::kCount> kInk = picture::InkPalette();
  const std::size_t width = std::size_t(screen.width());
  const uint8_t* indices = screen.indices().data();
  for (int y = 0; y < kCardHeight; ++y) {
    const uint8_t* rows = indices + std::size_t(y) * kShrink * width;
    for (int x = 0; x < kCardWidth; ++x) {
      int screen_sum[3] = {0, 0, 0};
      int ink_sum[3] = {0, 0, 0};
      for (int dy = 0; dy < kShrink; ++dy) {
        const uint8_t* row = rows + std::size_t(dy) * width + std::size_t(x) * kShrink;
        for (int dx = 0; dx < kShrink; ++dx) {
          const std::size_t index = row[dx] & 15U;
          const picture::Rgb on_screen = picture::kPalette[index];
          const picture::Rgb on_paper = kInk[index];
          screen_sum[0] += on_screen.r;
          screen_sum[1] += on_screen.g;
          screen_sum[2] += on_screen.b;
          ink_sum[0] += on_paper.r;
          ink_sum[1] += on_paper.g;
          ink_sum[2] += on_paper.b;
        }
      }
      const std::size_t at = (std::size_t(y) * kCardWidth + std::size_t(x)) * kBytesPerPixel;
      constexpr auto kMean = [](int sum) { return uint8_t((sum + kShrink * kShrink / 2) / (kShrink * kShrink)); };
      for (int k = 0; k < 3; ++k) {
        shown[at + std::size_t(k)] = kMean(screen_sum[k]);
        ink[at + std::size_t(k)] = kMean(ink_sum[k]);
      }
      shown[at + 3] = ink[at + 3] = 0xFF;
    }
  }
}

// The CSV of no rows is the header, so a row's line is what one row adds.
std::string HeaderOfTable() { return class_table::SummaryCsv({}); }

}  // namespace

extern "C" {

// Room for a file's name and bytes, one after the other; valid until the
// next call.
EMSCRIPTEN_KEEPALIVE uint8_t* SummaryBuffer(int size) {
  Buffer().assign(std::size_t(size > 0 ? size : 0), 0);
  return Buffer().data();
}

// The most bytes of a file worth handing over: one more than the largest
// picture, so that a larger file is known to be one and refused.
EMSCRIPTEN_KEEPALIVE int SummaryMostBytes() { return int(io::kMaxPictureFileBytes + 1); }

// Runs the lesson on the file in the buffer (name_size bytes of name, then
// file_size bytes of the file; readable 0 when the browser could not read
// it, and -N for a file of an archive refused as io::ArchiveFault N). Returns
// 1 for a figure, 0 for a refused file.
EMSCRIPTEN_KEEPALIVE int SummaryRun(int name_size, int file_size, int readable) {
  Result& result = Current();
  const std::string_view all(reinterpret_cast<const char*>(Buffer().data()), Buffer().size());
  result.row = class_table::SummaryRow();
  result.row.file = std::string(all.substr(0, std::size_t(name_size)));
  picture::Bitmap picture(picture::kScreenWidth, picture::kScreenHeight);
  if (readable < 0) {
    // A number that is no fault of an archive is a file the page could not read.
    const bool known = readable >= -int(io::ArchiveFault::kDamagedArchive);
    result.row.refusal = known ? io::JapaneseLineOf(io::ArchiveFault(-readable)) : io::kRefusalUnreadable;
  } else if (readable == 0) {
    result.row.refusal = io::kRefusalUnreadable;
  } else {
    MakeRow(all.substr(std::size_t(name_size), std::size_t(file_size)), result.row, picture);
  }
  ToCardPictures(picture, result.rgba.data(), result.rgba.data() + kCardBytes);
  if (result.header.empty()) result.header = HeaderOfTable();
  result.csv_row = class_table::SummaryCsv({result.row}).substr(result.header.size());
  result.angles.clear();
  for (const std::string& angle : result.row.figure.angles) {
    if (!result.angles.empty()) result.angles += ' ';
    result.angles += angle;
  }
  result.sum = class_table::AngleSumText(result.row.figure.angle_sum);
  result.turns = class_table::TurnsText(result.row.figure.angle_sum);
  return result.row.refusal.empty() ? 1 : 0;
}

// The sides of the last run's figure.
EMSCRIPTEN_KEEPALIVE int SummarySides() { return Current().row.figure.sides; }

// 1 when the last run's figure closed, else 0.
EMSCRIPTEN_KEEPALIVE int SummaryClosed() { return Current().row.figure.closed ? 1 : 0; }

// One of the texts of the last run (see web::SummaryTextKind), as UTF-8 ending
// in a NUL.
EMSCRIPTEN_KEEPALIVE const char* SummaryText(int which) {
  using Text = web::SummaryTextKind;
  Result& result = Current();
  switch (Text(which)) {
    case Text::kHeader:
      if (result.header.empty()) result.header = HeaderOfTable();
      return result.header.c_str();
    case Text::kRow:
      return result.csv_row.c_str();
    case Text::kAngles:
      return result.angles.c_str();
    case Text::kSum:
      return result.sum.c_str();
    case Text::kTurns:
      return result.turns.c_str();
    case Text::kRefusal:
      return result.row.refusal.c_str();
  }
  return "";
}

// The screen at the end of the last run, shrunk to SummaryCardWidth() x
// SummaryCardHeight() RGBA, black for a refused file; then the same in the
// ink palette (picture::InkPalette), for paper.
EMSCRIPTEN_KEEPALIVE const uint8_t* SummaryScreen() { return Current().rgba.data(); }

// The width of the card's picture.
EMSCRIPTEN_KEEPALIVE int SummaryCardWidth() { return kCardWidth; }

// The height of the card's picture.
EMSCRIPTEN_KEEPALIVE int SummaryCardHeight() { return kCardHeight; }

}  // extern "C"
