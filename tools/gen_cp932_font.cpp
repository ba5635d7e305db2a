// Writes the code page 932 tables and the built-in font as one C++ source file.
//
//   gen_cp932_font UNIFONT_JP_HEX UNIFONT_HEX OUTPUT.cpp
//
// Every mapping comes from glibc's CP932 converter (Microsoft's code page 932,
// not plain Shift_JIS, which differs in 0x5C, 0x7E, 0x8160 and the NEC and IBM
// extensions), so the program needs no iconv at run time. Glyphs come from
// GNU Unifont: unifont_jp.hex first, unifont.hex for what it lacks.

#include <iconv.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "picture/cp932_bytes.h"
#include "picture/cp932_font_data.h"

namespace {

namespace data = picture::cp932_data;

using Bytes = std::vector<uint8_t>;

// A unifont glyph: 16 rows of 1 byte (8 wide) or 2 bytes (16 wide).
struct HexGlyph {
  int width = 0;
  Bytes rows;
};

using HexFont = std::unordered_map<uint32_t, HexGlyph>;

// Stops the build with a message that names the generator.
[[noreturn]] void Fail(const std::string& message) {
  std::cerr << "gen_cp932_font: " << message << "\n";
  std::exit(1);
}

// The value of a hex digit, or -1.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Reads a .hex font; a malformed line stops the build rather than silently
// leaving a glyph blank.
HexFont LoadHexFont(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) Fail("cannot open font file " + path);
  HexFont font;
  std::string line;
  int line_number = 0;
  while (std::getline(in, line)) {
    ++line_number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    const auto bad = [&] { Fail(path + ":" + std::to_string(line_number) + ": not a unifont glyph line"); };
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos || colon == 0 || colon > 6) bad();
    uint32_t cp = 0;
    for (std::size_t i = 0; i < colon; ++i) {
      const int d = HexDigit(line[i]);
      if (d < 0) bad();
      cp = cp * 16 + uint32_t(d);
    }
    const std::string hex = line.substr(colon + 1);
    if (hex.size() != 32 && hex.size() != 64) bad();
    HexGlyph glyph;
    glyph.width = hex.size() == 32 ? 8 : 16;
    for (std::size_t i = 0; i < hex.size(); i += 2) {
      const int hi = HexDigit(hex[i]), lo = HexDigit(hex[i + 1]);
      if (hi < 0 || lo < 0) bad();
      glyph.rows.push_back(uint8_t(hi * 16 + lo));
    }
    font[cp] = std::move(glyph);
  }
  if (font.empty()) Fail(path + " holds no glyphs");
  return font;
}

// One direction of glibc's converter, used one character at a time so that an
// unmappable input never hides its neighbours.
class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {
    if (cd_ == reinterpret_cast<iconv_t>(-1)) {  // NOLINT(performance-no-int-to-ptr): iconv_open's failure value
      Fail(std::string("iconv cannot convert from ") + from + " to " + to + " (is glibc's CP932 module installed?)");
    }
  }
  ~Converter() { iconv_close(cd_); }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  // The whole output for input, or nothing unless every byte was consumed.
  std::optional<Bytes> Convert(const Bytes& input) {
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    std::array<char, 32> out_buffer{};
    Bytes in_copy = input;
    char* in = reinterpret_cast<char*>(in_copy.data());
    std::size_t in_left = in_copy.size();
    char* out = out_buffer.data();
    std::size_t out_left = out_buffer.size();
    if (iconv(cd_, &in, &in_left, &out, &out_left) == static_cast<std::size_t>(-1)) return std::nullopt;
    if (in_left != 0) return std::nullopt;
    if (iconv(cd_, nullptr, nullptr, &out, &out_left) == static_cast<std::size_t>(-1)) return std::nullopt;
    return Bytes(out_buffer.data(), out);
  }

 private:
  iconv_t cd_;
};

Bytes Utf32Le(uint32_t cp) { return {uint8_t(cp), uint8_t(cp >> 8), uint8_t(cp >> 16), uint8_t(cp >> 24)}; }

// The single code point that a code page 932 byte sequence decodes to.
std::optional<uint32_t> Decode(Converter& decoder, const Bytes& code) {
  const std::optional<Bytes> out = decoder.Convert(code);
  if (!out || out->size() != 4) return std::nullopt;
  const Bytes& b = *out;
  const uint32_t cp = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
  if (cp >= data::kNoCodePoint) Fail("iconv decoded a code to an impossible code point");
  return cp;
}

// The one- or two-byte code (lead * 256 + trail) that a code point encodes to.
std::optional<uint16_t> Encode(Converter& encoder, uint32_t cp) {
  const std::optional<Bytes> out = encoder.Convert(Utf32Le(cp));
  // glibc drops the language tags U+E0000-U+E007F without a trace; an empty
  // result means the character has no code of its own.
  if (!out || out->empty()) return std::nullopt;
  if (out->size() == 1) return (*out)[0];
  if (out->size() == 2 && picture::IsLeadByte((*out)[0]) && picture::IsTrailByte((*out)[1])) {
    return uint16_t((*out)[0] << 8 | (*out)[1]);
  }
  std::ostringstream message;
  message << "iconv encoded U+" << std::hex << std::uppercase << cp << " to an unexpected byte sequence";
  Fail(message.str());
}

void AppendCodePoint(Bytes& table, std::optional<uint32_t> cp) {
  const uint32_t v = cp.value_or(data::kNoCodePoint);
  table.push_back(uint8_t(v >> 16));
  table.push_back(uint8_t(v >> 8));
  table.push_back(uint8_t(v));
}

// Writes bytes as adjacent string literals of octal escapes, bytes_per_line a
// line. Octal escapes are always three digits, so no escape can swallow the
// character after it.
void AppendLiteral(std::string& out, const char* declaration, const Bytes& bytes, std::size_t bytes_per_line) {
  out += declaration;
  out += " =";
  if (bytes.empty()) out += "\n    \"\"";
  for (std::size_t i = 0; i < bytes.size(); i += bytes_per_line) {
    out += "\n    \"";
    for (std::size_t j = i; j < bytes.size() && j < i + bytes_per_line; ++j) {
      const uint8_t b = bytes[j];
      out += '\\';
      out += char('0' + (b >> 6));
      out += char('0' + ((b >> 3) & 7));
      out += char('0' + (b & 7));
    }
    out += '"';
  }
  out += ";\n\n";
}

std::string Hex4(uint32_t v) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%04X", static_cast<unsigned>(v));
  return buffer;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: gen_cp932_font UNIFONT_JP_HEX UNIFONT_HEX OUTPUT.cpp\n";
    return 2;
  }
  const std::string output_path = argv[3];
  const HexFont jp_font = LoadHexFont(argv[1]);
  const HexFont base_font = LoadHexFont(argv[2]);
  const auto find_glyph = [&](uint32_t cp) -> const HexGlyph* {
    if (auto it = jp_font.find(cp); it != jp_font.end()) return &it->second;
    if (auto it = base_font.find(cp); it != base_font.end()) return &it->second;
    return nullptr;
  };

  Converter decoder("UTF-32LE", "CP932");
  Converter encoder("CP932", "UTF-32LE");

  // A converter named CP932 that behaves like plain Shift_JIS would give the
  // lesson the wrong yen sign, wave dash and minus; refuse it.
  if (Decode(decoder, {0x5C}) != 0x5Cu || Decode(decoder, {0x81, 0x60}) != 0xFF5Eu ||
      Decode(decoder, {0x81, 0x7C}) != 0xFF0Du || Decode(decoder, {0x87, 0x40}) != 0x2460u) {
    Fail("iconv's CP932 converter does not follow code page 932");
  }

  // The user-defined area (0xF040-0xF9FC, mapped to private use) has no
  // glyphs in any font and is only counted; any other gap is listed.
  int private_use = 0, missing_glyphs = 0;
  std::string missing_list;
  const auto note_missing = [&](const std::string& code, uint32_t cp) {
    if (cp >= 0xE000 && cp <= 0xF8FF) {
      ++private_use;
      return;
    }
    ++missing_glyphs;
    if (missing_glyphs <= 8) missing_list += " " + code + "=U+" + Hex4(cp);
  };

  Bytes single_code_points, single_glyphs;
  for (int b = 0; b < 256; ++b) {
    const std::optional<uint32_t> cp = picture::IsLeadByte(uint8_t(b)) ? std::nullopt : Decode(decoder, {uint8_t(b)});
    AppendCodePoint(single_code_points, cp);
    const bool drawable = (b >= 0x20 && b <= 0x7E) || (b >= 0xA1 && b <= 0xDF);
    const HexGlyph* glyph = drawable && cp ? find_glyph(*cp) : nullptr;
    if (glyph != nullptr && glyph->width == 8) {
      single_glyphs.insert(single_glyphs.end(), glyph->rows.begin(), glyph->rows.end());
    } else {
      if (drawable && cp) note_missing(Hex4(uint32_t(b)).substr(2), *cp);
      single_glyphs.insert(single_glyphs.end(), data::kSingleGlyphSize, 0);
    }
  }

  Bytes double_code_points, double_glyphs;
  int assigned = 0;
  for (int lead = 0; lead < 256; ++lead) {
    if (!picture::IsLeadByte(uint8_t(lead))) continue;
    for (int trail = 0; trail < 256; ++trail) {
      if (!picture::IsTrailByte(uint8_t(trail))) continue;
      const std::optional<uint32_t> cp = Decode(decoder, {uint8_t(lead), uint8_t(trail)});
      AppendCodePoint(double_code_points, cp);
      if (cp) ++assigned;
      const HexGlyph* glyph = cp ? find_glyph(*cp) : nullptr;
      if (glyph == nullptr) {
        if (cp) note_missing(Hex4(uint32_t(lead << 8 | trail)), *cp);
        double_glyphs.insert(double_glyphs.end(), data::kDoubleGlyphSize, 0);
      } else if (glyph->width == 16) {
        double_glyphs.insert(double_glyphs.end(), glyph->rows.begin(), glyph->rows.end());
      } else {
        // A narrow glyph in a full-width cell sits in its middle.
        for (uint8_t row : glyph->rows) {
          double_glyphs.push_back(uint8_t(row >> 4));
          double_glyphs.push_back(uint8_t(row << 4));
        }
      }
    }
  }
  if (double_code_points.size() != std::size_t(data::kDoubleByteCount) * data::kCodePointSize) {
    Fail("the two-byte table does not match the layout in cp932_font_data.h");
  }

  // Asking the encoder about every code point, rather than inverting the
  // decoded tables, also catches the one-way mappings such as U+2212 -> 0x817C.
  Bytes reverse;
  std::size_t reverse_records = 0;
  for (uint32_t cp = 0; cp <= 0x10FFFF; ++cp) {
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    const std::optional<uint16_t> code = Encode(encoder, cp);
    if (!code) continue;
    AppendCodePoint(reverse, cp);
    reverse.push_back(uint8_t(*code >> 8));
    reverse.push_back(uint8_t(*code));
    ++reverse_records;
  }

  std::string out;
  out += "// Made by tools/gen_cp932_font from glibc's CP932 converter and GNU Unifont\n";
  out += "// (unifont_jp.hex, then unifont.hex; GPL-2.0-or-later). Do not edit.\n\n";
  out += "#include \"picture/cp932_font_data.h\"\n\n";
  out += "namespace picture::cp932_data {\n\n";
  AppendLiteral(out, "const unsigned char kSingleByteCodePoints[]", single_code_points, 16 * data::kCodePointSize);
  AppendLiteral(out, "const unsigned char kDoubleByteCodePoints[]", double_code_points, 16 * data::kCodePointSize);
  AppendLiteral(out, "const unsigned char kSingleByteGlyphs[]", single_glyphs, data::kSingleGlyphSize);
  AppendLiteral(out, "const unsigned char kDoubleByteGlyphs[]", double_glyphs, data::kDoubleGlyphSize);
  out += "const std::size_t kReverseMapRecords = " + std::to_string(reverse_records) + ";\n\n";
  AppendLiteral(out, "const unsigned char kReverseMap[]", reverse, 8 * data::kReverseRecordSize);
  out += "}  // namespace picture::cp932_data\n";

  // Written beside the target and renamed, so an interrupted run never leaves
  // a truncated table for the next build to trust.
  const std::string temp_path = output_path + ".tmp";
  {
    std::ofstream file(temp_path, std::ios::binary | std::ios::trunc);
    if (!file) Fail("cannot write " + temp_path);
    file << out;
    file.close();
    if (!file) Fail("cannot write " + temp_path);
  }
  if (std::rename(temp_path.c_str(), output_path.c_str()) != 0)
    Fail("cannot rename " + temp_path + " to " + output_path);

  std::cout << "gen_cp932_font: " << assigned << " two-byte codes, " << reverse_records << " encodable code points, "
            << private_use << " private-use codes left blank, " << missing_glyphs << " characters without a glyph"
            << (missing_glyphs > 0 ? ":" : "") << missing_list << (missing_glyphs > 8 ? " ..." : "") << "\n";
  return 0;
}
