#include "io/png_writer.h"

#include <png.h>

#include <cstring>
#include <vector>

namespace io {

namespace {

std::vector<uint8_t> ExpandToRgb(const screen::Bitmap& picture) {
  std::vector<uint8_t> rgb(std::size_t(picture.width()) * picture.height() * 3);
  const std::vector<uint8_t>& indices = picture.indices();
  for (std::size_t i = 0; i < indices.size(); ++i) {
    const screen::Rgb c = screen::kPalette[indices[i] & 15];
    rgb[3 * i] = c.r;
    rgb[3 * i + 1] = c.g;
    rgb[3 * i + 2] = c.b;
  }
  return rgb;
}

png_image ImageFor(const screen::Bitmap& picture) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = png_uint_32(picture.width());
  image.height = png_uint_32(picture.height());
  image.format = PNG_FORMAT_RGB;
  return image;
}

// Finishes a write: true on success, else the reason in *error.
bool Finish(int written, png_image& image, std::string* error) {
  if (written != 0) return true;
  if (error != nullptr) *error = image.message;
  png_image_free(&image);
  return false;
}

}  // namespace

bool WritePng(const std::string& path, const screen::Bitmap& picture, std::string* error) {
  const std::vector<uint8_t> rgb = ExpandToRgb(picture);
  png_image image = ImageFor(picture);
  return Finish(png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr), image, error);
}

bool WritePng(std::FILE* file, const screen::Bitmap& picture, std::string* error) {
  const std::vector<uint8_t> rgb = ExpandToRgb(picture);
  png_image image = ImageFor(picture);
  return Finish(png_image_write_to_stdio(&image, file, 0, rgb.data(), 0, nullptr), image, error);
}

}  // namespace io
