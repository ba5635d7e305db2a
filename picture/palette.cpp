#include "picture/palette.h"

namespace picture {

std::vector<uint8_t> ExpandRgb(const Bitmap& picture) {
  const std::vector<uint8_t>& indices = picture.indices();
  std::vector<uint8_t> rgb(indices.size() * 3);
  for (std::size_t i = 0; i < indices.size(); ++i) {
    // Anything past the palette is black, as in the window.
    const Rgb c = indices[i] < kPalette.size() ? kPalette[indices[i]] : Rgb{0, 0, 0};
    rgb[3 * i] = c.r;
    rgb[3 * i + 1] = c.g;
    rgb[3 * i + 2] = c.b;
  }
  return rgb;
}

}  // namespace picture
