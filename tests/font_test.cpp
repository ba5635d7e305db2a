#include "picture/font.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "picture/cp932.h"

namespace picture {
namespace {

// A glyph in unifont's .hex notation, row by row, read through Pixel so the
// test sees what the text layer draws.
std::string GlyphHex(const Glyph& g) {
  std::string hex;
  for (int y = 0; y < kGlyphHeight; ++y) {
    for (int x0 = 0; x0 < g.width; x0 += 8) {
      int byte = 0;
      for (int x = x0; x < x0 + 8; ++x) byte = byte << 1 | (g.Pixel(x, y) ? 1 : 0);
      char buffer[3];
      std::snprintf(buffer, sizeof buffer, "%02X", byte);
      hex += buffer;
    }
  }
  return hex;
}

// The glyph of a one- or two-byte code.
Glyph GlyphOf(uint16_t code) {
  return code < 0x100 ? SingleByteGlyph(uint8_t(code)) : DoubleByteGlyph(uint8_t(code >> 8), uint8_t(code));
}

TEST(FontTest, GlyphsMatchUnifont) {
  const struct {
    uint16_t code;
    const char* what;
    int width;
    std::string hex;
  } cases[] = {
      {0x41, "A", 8, "0000000018242442427E424242420000"},
      {0xB1, "half-width a", 8, "00007F01090A0A080808081010202000"},
      // From unifont_jp.hex, whose Japanese form differs from unifont.hex's.
      {0x889F, "the kanji a", 16, "00003FFE0220022002201FFC12241224122412241FFC0220022002207FFF0000"},
      // An 8-wide unifont glyph (U+00A7) centred in a full-width cell.
      {0x8198, "section sign", 16,
       "0000000000000000"
       "03C00420040003C0"
       "0420042003C00020"
       "042003C000000000"},
      {0x20, "space", 8, std::string(32, '0')},
      {0x00, "NUL", 8, std::string(32, '0')},
      {0x7F, "DEL", 8, std::string(32, '0')},
      {0x80, "unassigned byte", 8, std::string(32, '0')},
      {0x8140, "ideographic space", 16, std::string(64, '0')},
      {0x8540, "unassigned pair", 16, std::string(64, '0')},
      {0xF040, "user-defined code", 16, std::string(64, '0')},
      {0x8120, "trail below range", 16, std::string(64, '0')},
      {0x81FD, "trail above range", 16, std::string(64, '0')},
      {0xA040, "lead out of range", 16, std::string(64, '0')},
      {0xFD40, "lead above range", 16, std::string(64, '0')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Glyph g = GlyphOf(c.code);
    ASSERT_EQ(g.width, c.width);
    ASSERT_NE(g.rows, nullptr);
    EXPECT_EQ(GlyphHex(g), c.hex);
  }
}

// Every character the lesson can show must draw something, in the width the
// text layer gives it, up to the very last code of the table.
TEST(FontTest, EveryPrintableCharacterHasAGlyph) {
  int blank_two_byte = 0;
  for (uint32_t code = 0x20; code <= 0xFFFF; ++code) {
    const std::optional<char32_t> cp = Cp932ToUnicode(uint16_t(code));
    if (!cp || code == 0x7F || *cp == U' ' || *cp == U'\u3000') continue;
    const Glyph g = GlyphOf(uint16_t(code));
    EXPECT_EQ(g.width, code < 0x100 ? kHalfWidth : kFullWidth);
    if (GlyphHex(g).find_first_not_of('0') != std::string::npos) continue;
    if (*cp >= 0xE000 && *cp <= 0xF8FF) {
      ++blank_two_byte;  // private use: no font draws these
    } else {
      ADD_FAILURE() << "no glyph for code 0x" << std::hex << code << ", U+" << uint32_t(*cp);
    }
  }
  EXPECT_EQ(blank_two_byte, 1880);
  EXPECT_NE(GlyphHex(GlyphOf(0xFC4B)), std::string(64, '0'));
}

}  // namespace
}  // namespace picture
