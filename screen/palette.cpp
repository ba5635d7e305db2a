/*
 * Turns palette indices into colours: 32-bit words for one rectangle of a frame, or RGB bytes for
 * a whole picture.
 */
#include "screen/palette.h"

namespace screen {

// out is indexed like the whole frame, not just rect, which must lie inside it; pixels outside
// rect are left untouched.
void ExpandArgb(const Bitmap& frame, Rect rect, uint32_t* out) {
  const uint8_t* indices = frame.indices().data();
  for (int y = rect.y; y < rect.bottom(); ++y) {
    const std::size_t row = std::size_t(y) * std::size_t(frame.width());
    for (std::size_t i = row + std::size_t(rect.x); i < row + std::size_t(rect.right()); ++i) {
      out[i] = kArgbPalette[indices[i]];
    }
  }
}

std::vector<uint8_t> ExpandRgb(const Bitmap& picture) {
  const std::vector<uint8_t>& indices = picture.indices();
  std::vector<uint8_t> rgb(indices.size() * 3);
  for (std::size_t i = 0; i < indices.size(); ++i) {
    // The same rule as the ARGB table: anything past the palette is black.
    const Rgb c = indices[i] < kPalette.size() ? kPalette[indices[i]] : Rgb{0, 0, 0};
    // Pixel 2 fills bytes 6 to 8.
    rgb[3 * i] = c.r;
    rgb[3 * i + 1] = c.g;
    rgb[3 * i + 2] = c.b;
  }
  return rgb;
}

}  // namespace screen
