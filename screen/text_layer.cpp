/*
 * Keeps a grid of character cells, each holding one code page 932 byte, a colour and a kind that
 * says whether the byte stands alone or is half of a two-byte character. Write splits text into
 * characters, clips them to the grid and stores them through Put, which keeps the halves paired.
 * RowUtf8 and DrawOver then trust the kinds and never re-examine bytes to find pairs.
 */
#include "screen/text_layer.h"

#include "screen/font.h"

namespace screen {

void TextLayer::Clear() { cells_.fill(Cell{}); }

void TextLayer::Put(int column, int row, uint8_t byte, Color c, CellKind kind) {
  Cell& cell = Mutable(column, row);
  // Overwriting one half of a two-byte character leaves the other half
  // without its partner; it must show blank rather than pair with whatever
  // byte now stands next to it.
  if (cell.kind == CellKind::kLead && column + 1 < kTextColumns) {
    Cell& partner = Mutable(column + 1, row);
    if (partner.kind == CellKind::kTrail) partner.kind = CellKind::kBroken;
  } else if (cell.kind == CellKind::kTrail && column > 0) {
    Cell& partner = Mutable(column - 1, row);
    if (partner.kind == CellKind::kLead) partner.kind = CellKind::kBroken;
  }
  cell = Cell{byte, c, kind};
}

// Returns the column after the text, or kTextColumns when the row's end cuts it. The column
// advances over clipped characters too, so an invisible row gives the same result as a visible
// one.
int TextLayer::Write(int column, int row, const Cp932String& text, Color c) {
  const bool row_visible = row >= 0 && row < kTextRows;
  if (column >= kTextColumns) return column;
  for (std::size_t i = 0; i < text.size();) {
    const uint8_t b = text[i];
    // Pairs are found only within one call: a lead byte ending this text does not join a trail
    // byte starting the next.
    const bool pair = IsLeadByte(b) && i + 1 < text.size() && IsTrailByte(text[i + 1]);
    if (pair) {
      // A full-width character that does not fit whole before the row ends
      // is cut together with everything after it.
      if (column >= kTextColumns - 1) return kTextColumns;
      if (row_visible && column >= 0) {
        Put(column, row, b, c, CellKind::kLead);
        Put(column + 1, row, text[i + 1], c, CellKind::kTrail);
      } else if (row_visible && column == -1) {
        // Only the right half falls inside the grid, at column 0, so it is stored as blank.
        Put(column + 1, row, text[i + 1], c, CellKind::kBroken);
      }
      column += 2;
      i += 2;
    } else {
      if (column >= kTextColumns) return kTextColumns;
      if (row_visible && column >= 0) {
        // A lead byte without its trail is not a character.
        Put(column, row, b, c, IsLeadByte(b) ? CellKind::kBroken : CellKind::kSingle);
      }
      column += 1;
      i += 1;
    }
  }
  return column;
}

// Gives an empty string for a row outside the grid.
std::string TextLayer::RowUtf8(int row) const {
  std::string out;
  if (row < 0 || row >= kTextRows) return out;
  for (int column = 0; column < kTextColumns; ++column) {
    const Cell& cell = At(column, row);
    switch (cell.kind) {
      case CellKind::kSingle: {
        const auto cp = Cp932ToUnicode(cell.byte);
        AppendUtf8(out, cp && *cp >= 0x20 && *cp != 0x7F ? *cp : U' ');
        break;
      }
      case CellKind::kLead: {
        // Write stores a lead only where its trail fits, so column + 1 stays inside the row.
        const Cell& trail = At(column + 1, row);
        const auto cp = Cp932ToUnicode(uint16_t(cell.byte << 8 | trail.byte));
        AppendUtf8(out, cp ? *cp : U'\uFFFD');
        // One character covers two columns, so positions in the result are not column numbers.
        ++column;
        break;
      }
      case CellKind::kTrail:
      case CellKind::kBroken:
        out += ' ';
        break;
    }
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

void TextLayer::DrawOver(Bitmap& target) const {
  for (int row = 0; row < kTextRows; ++row) {
    for (int column = 0; column < kTextColumns; ++column) {
      const Cell& cell = At(column, row);
      Glyph g;
      if (cell.kind == CellKind::kSingle) {
        if (cell.byte == ' ') continue;
        g = SingleByteGlyph(cell.byte);
      } else if (cell.kind == CellKind::kLead) {
        g = DoubleByteGlyph(cell.byte, At(column + 1, row).byte);
      } else {
        continue;
      }
      const int left = column * kCellWidth, top = row * kCellHeight;
      for (int y = 0; y < kGlyphHeight; ++y) {
        for (int x = 0; x < g.width; ++x) {
          // Unset glyph pixels are left alone, so the target shows through around the strokes.
          if (g.Pixel(x, y)) target.SetPixel({left + x, top + y}, cell.color);
        }
      }
    }
  }
}

}  // namespace screen
