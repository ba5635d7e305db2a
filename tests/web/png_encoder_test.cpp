// The browser build's own PNG writer, read back by libpng and zlib: the same
// pixels as the replay's libpng file, and a zlib stream that inflates to
// exactly its input, for pictures and data that stress the matcher.

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "hosts/headless/headless_host.h"
#include "hosts/web/png_encoder.h"
#include "io/key_script.h"
#include "io/png_writer.h"
#include "lesson/lesson.h"
#include "screen/bitmap.h"
#include "screen/color.h"
#include "screen/runtime.h"

namespace {

using screen::Bitmap;

// The RGB pixels of a PNG file as libpng reads them, or nothing.
std::optional<std::vector<uint8_t>> ReadRgb(const std::string& png, int* width, int* height) {
  png_image image;
  // libpng's simplified reader wants the structure zeroed and its version set before the first
  // call; otherwise it refuses to read.
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_memory(&image, png.data(), png.size()) == 0) return std::nullopt;
  // Set after the header is read, which fills in the file's own format, and before the size is
  // taken, which depends on it. At three bytes a pixel a picture of 7 x 3 needs 63 bytes.
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
  // A row stride of 0 means rows packed without padding, the layout PaletteRgb builds, so the two
  // vectors can be compared whole. The caller's width and height are set only once this has
  // succeeded.
  if (png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) == 0) return std::nullopt;
  *width = int(image.width);
  *height = int(image.height);
  return rgb;
}

// The expected pixels, worked out from the bitmap and the palette alone, so that a mistake in an
// encoder cannot hide in them.
std::vector<uint8_t> PaletteRgb(const Bitmap& picture) {
  std::vector<uint8_t> rgb;
  for (const uint8_t index : picture.indices()) {
    const screen::Rgb c = screen::kPalette[index & 15];
    rgb.insert(rgb.end(), {c.r, c.g, c.b});
  }
  return rgb;
}

// The screen as the lesson leaves it after a key script.
Bitmap LessonPicture(const char* script) {
  io::ScriptError error;
  std::optional<io::KeyScript> keys = io::KeyScript::Parse(script, &error);
  EXPECT_TRUE(keys) << error.message;
  // The runtime is built on the host and the lesson on the runtime, so they are declared in this
  // order and destroyed in the reverse one.
  headless::HeadlessHost host(*keys);
  screen::Runtime runtime(host);
  lesson::Lesson lesson(runtime);
  runtime.Run([&] { lesson.RunLesson(); });
  Bitmap picture(screen::kScreenWidth, screen::kScreenHeight);
  runtime.Compose(picture);
  return picture;
}

// Colours run from 0 to colours - 1. The fixed seed and the plain remainder give the same picture
// with every standard library, which a library distribution would not promise.
Bitmap Noise(int width, int height, int colours, unsigned seed) {
  Bitmap b(width, height);
  std::mt19937 random(seed);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) b.SetPixel({x, y}, screen::Color(int(random() % unsigned(colours))));
  }
  return b;
}

struct PictureCase {
  const char* name;
  Bitmap picture;
};

// From one long run of a single colour to noise with little to match, and down to sizes where a
// row is only a few pixels.
std::vector<PictureCase> Pictures() {
  std::vector<PictureCase> cases;
  cases.push_back({"black screen", Bitmap(screen::kScreenWidth, screen::kScreenHeight)});
  cases.push_back({"square", LessonPicture("space \"90\" enter up*50 enter \"90\" enter up*50 enter \"90\" enter "
                                           "up*50 enter \"90\" enter up*50")});
  cases.push_back({"decagon with advice", LessonPicture("space \"108\" enter up*40 enter \"108\" enter up*40 enter "
                                                        "\"108\" enter up*40 enter \"108\" enter up*40 enter")});
  cases.push_back({"noise of 16 colours", Noise(screen::kScreenWidth, screen::kScreenHeight, 16, 1)});
  cases.push_back({"noise of 2 colours", Noise(screen::kScreenWidth, screen::kScreenHeight, 2, 2)});
  cases.push_back({"one pixel", Noise(1, 1, 16, 3)});
  cases.push_back({"odd size", Noise(7, 3, 16, 4)});
  return cases;
}

TEST(EncodePng, LibpngReadsThePalettePixels) {
  for (const PictureCase& c : Pictures()) {
    const std::string png = web::EncodePng(c.picture);
    int width = 0;
    int height = 0;
    const std::optional<std::vector<uint8_t>> rgb = ReadRgb(png, &width, &height);
    ASSERT_TRUE(rgb) << c.name << ": libpng cannot read it";
    EXPECT_EQ(width, c.picture.width()) << c.name;
    EXPECT_EQ(height, c.picture.height()) << c.name;
    // Compared inside EXPECT_TRUE so that a failure prints the case's name and not hundreds of
    // thousands of bytes.
    EXPECT_TRUE(*rgb == PaletteRgb(c.picture)) << c.name << ": pixels differ";
  }
}

TEST(EncodePng, SamePixelsAsTheReplaysFile) {
  const Bitmap picture = LessonPicture("space \"72\" enter up*60 enter \"72\" enter up*60 enter");
  std::string why;
  // The two encoders may compress differently, so the files themselves are not compared, only the
  // pixels libpng gets from them.
  const std::optional<std::string> replay = io::EncodePng(picture, std::nullopt, &why);
  ASSERT_TRUE(replay) << why;
  int w1 = 0, h1 = 0, w2 = 0, h2 = 0;
  const auto from_replay = ReadRgb(*replay, &w1, &h1);
  const auto from_page = ReadRgb(web::EncodePng(picture), &w2, &h2);
  ASSERT_TRUE(from_replay && from_page);
  EXPECT_TRUE(*from_replay == *from_page);
  // A screen of lines on black shrinks to a fraction of its 768,000 bytes.
  EXPECT_LT(web::EncodePng(picture).size(), 40000u);
}

TEST(ZlibCompress, InflatesToTheInput) {
  std::mt19937 random(5);
  std::string random_bytes(200000, '\0');
  for (char& c : random_bytes) c = char(random());
  // A block repeated just within and just beyond the window of 32 KiB.
  std::string block(1000, '\0');
  for (char& c : block) c = char(random());
  // The second block starts at 32768, exactly one window after the first; the third starts at
  // 65537, which is 32769 after the second and so one byte out of reach.
  std::string far = block + std::string(32768 - 1000, 'x') + block + std::string(32769 - 1000, 'y') + block;
  // Deflate's longest match is 258 bytes, hence the runs of 258 and 259. In the last case a match
  // of period three overlaps its own source and must stop just before the final d.
  const std::string cases[] = {
      "",
      "a",
      "abc",
      std::string(258, 'z'),
      std::string(259, 'z'),
      std::string(100000, '\0'),
      random_bytes,
      far,
      "abcabcabcabcabcabcabcabcabcabd",
  };
  for (const std::string& data : cases) {
    const std::vector<uint8_t> z = web::ZlibCompress(data);
    // The spare byte keeps the buffer from being empty for empty input, and lets a stream that is
    // one byte too long inflate and then fail the comparison. uncompress takes the capacity in
    // size and leaves the real length there.
    std::vector<uint8_t> back(data.size() + 1);
    uLongf size = uLongf(back.size());
    ASSERT_EQ(uncompress(back.data(), &size, z.data(), uLong(z.size())), Z_OK) << data.size() << " bytes";
    EXPECT_EQ(std::string(back.begin(), back.begin() + std::ptrdiff_t(size)), data) << data.size() << " bytes";
  }
}

}  // namespace
