#include "picture/font.h"

#include "picture/cp932_font_data.h"

namespace picture {

namespace {

namespace data = cp932_data;

// Shared by every code without a glyph, so a caller always gets rows it may read.
constexpr uint8_t kBlankRows[data::kDoubleGlyphSize] = {};

}  // namespace

Glyph SingleByteGlyph(uint8_t code) {
  return Glyph{kHalfWidth, data::kSingleByteGlyphs + code * data::kSingleGlyphSize};
}

Glyph DoubleByteGlyph(uint8_t lead, uint8_t trail) {
  const int index = data::DoubleByteIndex(lead, trail);
  if (index < 0) return Glyph{kFullWidth, kBlankRows};
  return Glyph{kFullWidth, data::kDoubleByteGlyphs + index * data::kDoubleGlyphSize};
}

}  // namespace picture
