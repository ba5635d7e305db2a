#include "picture/text_layer.h"

#include <algorithm>
#include <cstring>

#include "picture/cp932.h"
#include "picture/font.h"
#include "picture/painter.h"

namespace picture {

void TextLayer::Clear() {
  const Cell blank;
  bytes_.fill(blank.byte);
  colors_.fill(uint8_t(blank.color.index()));
  kinds_.fill(blank.kind);
  changed_left_ = 0;
  changed_right_ = kTextColumns - 1;
  changed_top_ = 0;
  changed_bottom_ = kTextRows - 1;
  last_write_.row = -1;
}

Rect TextLayer::TakeChangedPixels() {
  Rect r;
  if (changed_right_ >= changed_left_) {
    r = {changed_left_ * kCellWidth, changed_top_ * kCellHeight, (changed_right_ - changed_left_ + 1) * kCellWidth,
         (changed_bottom_ - changed_top_ + 1) * kCellHeight};
  }
  changed_left_ = kTextColumns;
  changed_right_ = -1;
  changed_top_ = kTextRows;
  changed_bottom_ = -1;
  return r;
}

void TextLayer::Put(int column, int row, uint8_t byte, Color c, CellKind kind) {
  const std::size_t i = Index(column, row);
  if (row == last_write_.row) last_write_.row = -1;
  // A neighbour may turn broken below, so the span reaches one cell further
  // on each side.
  changed_left_ = std::min(changed_left_, std::max(column - 1, 0));
  changed_right_ = std::max(changed_right_, std::min(column + 1, kTextColumns - 1));
  changed_top_ = std::min(changed_top_, row);
  changed_bottom_ = std::max(changed_bottom_, row);
  // Overwriting one half of a two-byte character leaves the other half
  // without its partner; it must show blank rather than pair with whatever
  // byte now stands next to it.
  if (kinds_[i] == CellKind::kLead && column + 1 < kTextColumns) {
    if (kinds_[i + 1] == CellKind::kTrail) kinds_[i + 1] = CellKind::kBroken;
  } else if (kinds_[i] == CellKind::kTrail && column > 0) {
    if (kinds_[i - 1] == CellKind::kLead) kinds_[i - 1] = CellKind::kBroken;
  }
  bytes_[i] = byte;
  colors_[i] = uint8_t(c.index());
  kinds_[i] = kind;
}

bool TextLayer::AlreadyShows(int column, int row, const Cp932String& text, Color c) const {
  const std::size_t n = text.size();
  if (row < 0 || row >= kTextRows || column < 0 || std::size_t(column) + n > std::size_t(kTextColumns)) return false;
  const std::size_t first = Index(column, row);
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.bytes().data());
  if (std::memcmp(&bytes_[first], bytes, n) != 0) return false;

  // Equal bytes can still have been laid down as other characters (a lone
  // lead byte followed later by a byte of its own), so the colours and the
  // kinds must match what this text makes of them too. Both are compared a
  // plane at a time.
  std::array<uint8_t, kTextColumns> colors;
  std::array<CellKind, kTextColumns> kinds;
  std::memset(colors.data(), c.index(), n);
  for (std::size_t k = 0; k < n;) {
    if (PairAt(text, k)) {
      kinds[k++] = CellKind::kLead;
      kinds[k++] = CellKind::kTrail;
    } else {
      kinds[k] = IsLeadByte(bytes[k]) ? CellKind::kBroken : CellKind::kSingle;
      ++k;
    }
  }
  return std::memcmp(&colors_[first], colors.data(), n) == 0 &&
         std::memcmp(&kinds_[first], kinds.data(), n * sizeof(CellKind)) == 0;
}

void TextLayer::RememberWrite(int column, int row, const Cp932String& text, Color c) {
  // Only a text that lies whole on the row leaves its cells showing it.
  if (row < 0 || row >= kTextRows || column < 0 || std::size_t(column) + text.size() > std::size_t(kTextColumns)) {
    return;
  }
  last_write_.column = column;
  last_write_.row = row;
  last_write_.color = c.index();
  last_write_.bytes = text.bytes();
}

int TextLayer::WriteUnlikeLast(int column, int row, const Cp932String& text, Color c) {
  // The cells may show the text all the same (a prompt written again after
  // another row was written): they are compared before anything is put.
  if (AlreadyShows(column, row, text, c)) {
    RememberWrite(column, row, text, c);
    return column + int(text.size());
  }
  const int end = WriteCells(column, row, text, c);
  RememberWrite(column, row, text, c);
  return end;
}

int TextLayer::WriteCells(int column, int row, const Cp932String& text, Color c) {
  const bool row_visible = row >= 0 && row < kTextRows;
  for (std::size_t i = 0; i < text.size();) {
    const uint8_t b = text[i];
    if (PairAt(text, i)) {
      // A full-width character that does not fit whole before the row ends
      // is cut together with everything after it.
      if (column >= kTextColumns - 1) return kTextColumns;
      if (row_visible && column >= 0) {
        Put(column, row, b, c, CellKind::kLead);
        Put(column + 1, row, text[i + 1], c, CellKind::kTrail);
      } else if (row_visible && column == -1) {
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

std::string TextLayer::RowUtf8(int row) const {
  if (row < 0 || row >= kTextRows) return {};
  // Written into a buffer of the row's largest size and made a string once.
  // The page asks for every row each time the lesson waits, and in the
  // browser's build, whose C++ exceptions are JavaScript's, each call that
  // may throw from a function holding a string goes out through the page:
  // a string grown a character at a time was two thousand of them a wait.
  char row_bytes[kTextColumns * kMaxUtf8Bytes];
  std::size_t size = 0;
  for (int column = 0; column < kTextColumns; ++column) {
    const Cell cell = At(column, row);
    switch (cell.kind) {
      case CellKind::kSingle: {
        const auto cp = Cp932ToUnicode(cell.byte);
        size += EncodeUtf8(cp && *cp >= 0x20 && *cp != 0x7F ? *cp : U' ', row_bytes + size);
        break;
      }
      case CellKind::kLead: {
        const Cell trail = At(column + 1, row);
        const auto cp = Cp932ToUnicode(uint16_t(cell.byte << 8 | trail.byte));
        size += EncodeUtf8(cp ? *cp : U'\uFFFD', row_bytes + size);
        ++column;
        break;
      }
      case CellKind::kTrail:
      case CellKind::kBroken:
        row_bytes[size++] = ' ';
        break;
    }
  }
  while (size > 0 && row_bytes[size - 1] == ' ') --size;
  return std::string(row_bytes, size);
}

void TextLayer::DrawOver(Bitmap& target, Rect clip) const {
  clip = clip.Intersected({0, 0, target.width(), target.height()});
  if (clip.empty()) return;
  // A two-byte character starts one cell left of the clip's first column.
  const int first_column = std::max(0, clip.x / kCellWidth - 1);
  const int last_column = std::min(kTextColumns - 1, (clip.right() - 1) / kCellWidth);
  const int first_row = std::max(0, clip.y / kCellHeight);
  const int last_row = std::min(kTextRows - 1, (clip.bottom() - 1) / kCellHeight);
  Painter painter(target);
  for (int row = first_row; row <= last_row; ++row) {
    for (int column = first_column; column <= last_column; ++column) {
      const Cell cell = At(column, row);
      Glyph g;
      if (cell.kind == CellKind::kSingle) {
        if (cell.byte == ' ') continue;
        g = SingleByteGlyph(cell.byte);
      } else if (cell.kind == CellKind::kLead) {
        g = DoubleByteGlyph(cell.byte, At(column + 1, row).byte);
      } else {
        continue;
      }
      painter.DrawGlyph(g, column * kCellWidth, row * kCellHeight, 1, 1, clip, cell.color);
    }
  }
}

}  // namespace picture
