/*
 * Encodes an indexed picture to PNG in memory first, and only then hands the bytes to a file or
 * back to the caller. Both WritePng functions go through EncodePng without keys, so an encoding
 * failure leaves their destination untouched. EncodePngWithKeys turns the key log into a script
 * and falls back to a plain picture when that script cannot go along.
 */
#include "io/png_writer.h"

#include <png.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "io/output_file.h"
#include "io/png_chunks.h"
#include "io/script_writer.h"
#include "picture/palette.h"

namespace io {

namespace {

png_image ImageFor(const picture::Bitmap& picture) {
  png_image image;
  // libpng expects the fields not set below to be zero, the opaque pointer above all.
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = png_uint_32(picture.width());
  image.height = png_uint_32(picture.height());
  image.format = PNG_FORMAT_RGB;
  return image;
}

}  // namespace

std::optional<std::string> EncodePng(const picture::Bitmap& picture, std::optional<std::string_view> keys_script,
                                     std::string* error) {
  if (picture.width() <= 0 || picture.height() <= 0) {
    *error = "a picture without pixels";
    return std::nullopt;
  }
  const std::vector<uint8_t> rgb = picture::ExpandRgb(picture);
  png_image image = ImageFor(picture);
  // An upper bound; the write call puts the length really used in size, and resize cuts the rest.
  std::string png(PNG_IMAGE_PNG_SIZE_MAX(image), '\0');
  png_alloc_size_t size = png.size();
  if (png_image_write_to_memory(&image, png.data(), &size, 0, rgb.data(), 0, nullptr) == 0) {
    *error = image.message;
    png_image_free(&image);
    return std::nullopt;
  }
  png.resize(size);
  if (!keys_script) return png;
  return WithKeysChunk(png, *keys_script, error);
}

std::optional<std::string> EncodePngWithKeys(const picture::Bitmap& picture, const screen::KeyLog& typed,
                                             std::string* left_out, std::string* error) {
  left_out->clear();
  const std::optional<std::string> keys = ScriptOfKeys(typed, left_out);
  if (keys) {
    // A failure here lands in left_out, not error: a script over kMaxKeysTextBytes still gives a
    // picture below.
    std::optional<std::string> png = EncodePng(picture, *keys, left_out);
    if (png) return png;
  }
  // Without its keys a picture is still the picture.
  return EncodePng(picture, std::nullopt, error);
}

bool WritePng(const std::string& path, const picture::Bitmap& picture, std::string* error) {
  const std::optional<std::string> png = EncodePng(picture, std::nullopt, error);
  return png && WriteOutputFile(path, *png, error);
}

bool WritePng(std::FILE* file, const picture::Bitmap& picture, std::string* error) {
  const std::optional<std::string> png = EncodePng(picture, std::nullopt, error);
  if (!png) return false;
  // The flush brings buffered write failures out here, since the caller keeps the file open.
  if (std::fwrite(png->data(), 1, png->size(), file) != png->size() || std::fflush(file) != 0) {
    *error = std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace io
