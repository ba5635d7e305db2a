/*
 * Expands a picture's palette indices to RGB bytes and writes them as a PNG through libpng's
 * simplified API; failure gives false and, if wanted, libpng's message.
 */
#include "screen/png_writer.h"

#include <png.h>

#include <cstring>
#include <vector>

namespace screen {

bool WritePng(const std::string& path, const Bitmap& picture, std::string* error) {
  std::vector<uint8_t> rgb(std::size_t(picture.width()) * picture.height() * 3);
  const std::vector<uint8_t>& indices = picture.indices();
  for (std::size_t i = 0; i < indices.size(); ++i) {
    const Rgb c = kPalette[indices[i] & 15];
    rgb[3 * i] = c.r;
    rgb[3 * i + 1] = c.g;
    rgb[3 * i + 2] = c.b;
  }
  png_image image;
  // libpng needs the opaque pointer null and the unset fields zero.
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = png_uint_32(picture.width());
  image.height = png_uint_32(picture.height());
  image.format = PNG_FORMAT_RGB;
  // Row stride 0 means packed rows, width * 3 bytes each, as filled above.
  if (png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr) == 0) {
    if (error != nullptr) *error = image.message;
    png_image_free(&image);
    return false;
  }
  return true;
}

}  // namespace screen
