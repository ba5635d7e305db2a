#include "screen/number_text.h"

#include <locale.h>
#include <stdlib.h>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

namespace screen {

Cp932String FormatNumberItem(float value) {
  char digits[64];
  // to_chars without a format gives the shortest decimal that reads back to
  // the same float.
  const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, std::fabs(value));
  std::string out = std::signbit(value) ? "-" : " ";
  if (ec == std::errc()) out.append(digits, end);
  out += ' ';
  return Cp932String(std::move(out));
}

std::optional<uint8_t> NarrowNumberForm(uint16_t code) {
  if (code >= 0x824F && code <= 0x8258) return uint8_t('0' + (code - 0x824F));
  switch (code) {
    case 0x817B: return uint8_t('+');  // ＋
    case 0x8144: return uint8_t('.');  // ．
    case 0x817C: return uint8_t('-');  // － and −, which both map here
    case 0x815B: return uint8_t('-');  // ー
    case 0x8140: return uint8_t(' ');  // full-width space
    default: return std::nullopt;
  }
}

namespace {

// The ASCII character a typed character stands for in a number, or 0.
// Students type with a Japanese input method on, which gives the full-width
// forms; the katakana long vowel mark is what its minus key often yields.
char NumberChar(const Cp932String& line, std::size_t& i) {
  const uint8_t b = line[i];
  if (IsLeadByte(b) && i + 1 < line.size()) {
    const uint16_t code = uint16_t(b << 8 | line[i + 1]);
    i += 2;
    const std::optional<uint8_t> narrow = NarrowNumberForm(code);
    return narrow ? char(*narrow) : 0;
  }
  i += 1;
  if (b == '+' || b == '-' || b == '.' || b == ' ' || b == 'e' || b == 'E' || (b >= '0' && b <= '9')) return char(b);
  return 0;
}

}  // namespace

std::optional<float> ParseNumber(const Cp932String& line) {
  std::string ascii;
  for (std::size_t i = 0; i < line.size();) {
    const char ch = NumberChar(line, i);
    if (ch == 0) return std::nullopt;
    ascii += ch;
  }
  const std::size_t first = ascii.find_first_not_of(' ');
  if (first == std::string::npos) return std::nullopt;
  const std::size_t last = ascii.find_last_not_of(' ');
  const std::string body = ascii.substr(first, last - first + 1);

  // Check the shape first: strtof alone would also take hexadecimal,
  // "inf" and "nan", which are not numbers to a student.
  std::size_t p = 0;
  if (p < body.size() && (body[p] == '+' || body[p] == '-')) ++p;
  std::size_t digits = 0;
  while (p < body.size() && body[p] >= '0' && body[p] <= '9') ++p, ++digits;
  if (p < body.size() && body[p] == '.') {
    ++p;
    while (p < body.size() && body[p] >= '0' && body[p] <= '9') ++p, ++digits;
  }
  if (digits == 0) return std::nullopt;
  if (p < body.size() && (body[p] == 'e' || body[p] == 'E')) {
    ++p;
    if (p < body.size() && (body[p] == '+' || body[p] == '-')) ++p;
    std::size_t exponent_digits = 0;
    while (p < body.size() && body[p] >= '0' && body[p] <= '9') ++p, ++exponent_digits;
    if (exponent_digits == 0) return std::nullopt;
  }
  if (p != body.size()) return std::nullopt;

  // strtof rounds the decimal once, straight to 32 bits; a value too small
  // for a float rounds to zero like any other. The C locale keeps the
  // decimal point a point whatever the desktop's language.
  static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", locale_t(0));
  char* end = nullptr;
  const float value = strtof_l(body.c_str(), &end, c_locale);
  if (end != body.c_str() + body.size() || std::isinf(value)) return std::nullopt;
  return value;
}

}  // namespace screen
