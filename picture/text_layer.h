#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "picture/bitmap.h"
#include "picture/color.h"
#include "picture/cp932.h"
#include "picture/geometry.h"

namespace picture {

inline constexpr int kTextColumns = 80;
inline constexpr int kTextRows = 25;
inline constexpr int kCellWidth = 8;
inline constexpr int kCellHeight = 16;

// 80 x 25 cells of code page 932 bytes over the graphics. Each cell remembers
// whether it holds a whole one-byte character or one half of a two-byte
// character, so that a half left alone by an overwrite shows blank instead of
// pairing with a stranger.
class TextLayer {
 public:
  enum class CellKind : uint8_t { kSingle, kLead, kTrail, kBroken };

  struct Cell {
    uint8_t byte = ' ';
    Color color = Color(7);
    CellKind kind = CellKind::kSingle;
  };

  TextLayer() { Clear(); }

  // Sets every cell to a space.
  void Clear();

  // Writes text from (column, row) in colour c and returns the column after it.
  // Cells outside 0..79 / 0..24 are not written; a two-byte character that
  // would straddle column 79 and a lone or broken byte are handled so that no
  // wrong glyph can appear. Nothing wraps or scrolls.
  int Write(int column, int row, const Cp932String& text, Color c) {
    if (column >= kTextColumns) return column;
    // The lesson prints the same prompt again after every key; a text that
    // the row already shows, byte for byte in the same colour, needs no
    // writing. The last write answers that at once while it stands.
    if (IsLastWrite(column, row, text, c)) return column + int(text.size());
    return WriteUnlikeLast(column, row, text, c);
  }

  // The cell at (column, row); a caller keeps both in range.
  Cell At(int column, int row) const {
    const std::size_t i = Index(column, row);
    return Cell{bytes_[i], Color(colors_[i]), kinds_[i]};
  }

  // The row as UTF-8, trailing spaces removed; broken halves read as spaces.
  std::string RowUtf8(int row) const;

  // Draws the glyph pixels of every cell over the bitmap in the cell's colour.
  void DrawOver(Bitmap& target) const { DrawOver(target, Rect{0, 0, target.width(), target.height()}); }
  // The same, for the pixels inside clip only.
  void DrawOver(Bitmap& target, Rect clip) const;

  // The pixels of every cell written since the last call (a rectangle that
  // holds them all), and starts counting afresh.
  Rect TakeChangedPixels();

 private:
  // The last text that was written whole onto a row, and where. Writing a
  // text whole leaves its cells showing exactly it, and only a write to the
  // same row can change those cells again; until one does, the same text
  // written there again is known to change nothing without a look at them.
  struct LastWrite {
    int column = 0;
    int row = -1;  // -1: no such write stands
    int color = 0;
    std::string bytes;
  };

  static std::size_t Index(int column, int row) { return std::size_t(row) * kTextColumns + std::size_t(column); }
  void Put(int column, int row, uint8_t byte, Color c, CellKind kind);
  bool AlreadyShows(int column, int row, const Cp932String& text, Color c) const;
  bool IsLastWrite(int column, int row, const Cp932String& text, Color c) const {
    return row == last_write_.row && column == last_write_.column && c.index() == last_write_.color &&
           text.bytes() == last_write_.bytes;
  }
  // Write of a text other than the last write where it stands.
  int WriteUnlikeLast(int column, int row, const Cp932String& text, Color c);
  void RememberWrite(int column, int row, const Cp932String& text, Color c);
  // Lays the text's bytes into the cells; returns the column after it.
  int WriteCells(int column, int row, const Cp932String& text, Color c);

  // Kept as three planes rather than an array of cells so that a text can be
  // compared with what the row already shows a plane at a time.
  static constexpr std::size_t kCells = std::size_t(kTextColumns) * kTextRows;
  std::array<uint8_t, kCells> bytes_;
  std::array<uint8_t, kCells> colors_;  // palette indices of valid colours
  std::array<CellKind, kCells> kinds_;
  // Cells written since TakeChangedPixels, as a rectangle of cells.
  int changed_left_ = kTextColumns;
  int changed_right_ = -1;
  int changed_top_ = kTextRows;
  int changed_bottom_ = -1;
  LastWrite last_write_;
};

}  // namespace picture
