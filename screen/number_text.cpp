#include "screen/number_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <system_error>
#include <version>

namespace screen {

namespace {

// A float's shortest decimal: the digits of mantissa (no trailing zero) times
// ten to the power exponent, counted for the first digit (d.ddd x 10^e).
struct Decimal {
  uint64_t mantissa = 0;
  int digits = 0;
  int exponent = 0;
};

// Whether mantissa x 10^(exponent - digits + 1) reads back as value.
bool ReadsBackAs(uint64_t mantissa, int digits, int exponent, float value) {
  char text[48];
  std::snprintf(text, sizeof text, "%llue%d", static_cast<unsigned long long>(mantissa), exponent - digits + 1);
  return std::strtof(text, nullptr) == value;
}

// The shortest decimal of a finite positive value. At each length the
// correctly rounded decimal is the nearest one, and it reads back if any
// decimal of that length does, except next to a power of two, where the
// float's interval is wider above than below: there the neighbour on the far
// side of the value may read back when the nearest does not.
Decimal ShortestDecimal(float value) {
  constexpr int kMaxFloatDigits = 9;  // nine digits always read back
  for (int digits = 1; digits <= kMaxFloatDigits; ++digits) {
    char text[48];
    std::snprintf(text, sizeof text, "%.*e", digits - 1, double(value));
    uint64_t mantissa = 0;
    const char* p = text;
    for (; *p != 'e'; ++p) {
      if (*p != '.') mantissa = mantissa * 10 + uint64_t(*p - '0');
    }
    int exponent = std::atoi(p + 1);
    if (!ReadsBackAs(mantissa, digits, exponent, value)) {
      uint64_t power = 1;
      for (int i = 1; i < digits; ++i) power *= 10;
      const bool below = std::strtof(text, nullptr) < value;
      if (below) {
        ++mantissa;
        if (mantissa == power * 10) mantissa = power, ++exponent;
      } else {
        --mantissa;
        if (mantissa < power) mantissa = power * 10 - 1, --exponent;
      }
      if (!ReadsBackAs(mantissa, digits, exponent, value)) continue;
    }
    Decimal d{mantissa, digits, exponent};
    while (d.digits > 1 && d.mantissa % 10 == 0) d.mantissa /= 10, --d.digits;
    return d;
  }
  return {};  // not reached: nine digits always read back
}

}  // namespace

std::string ShortestFloatText(float value) {
  if (std::isnan(value)) return "nan";
  std::string sign = std::signbit(value) ? "-" : "";
  value = std::fabs(value);
  if (std::isinf(value)) return sign + "inf";
  if (value == 0) return sign + "0";
  const Decimal d = ShortestDecimal(value);
  const std::string digits = std::to_string(d.mantissa);
  const int e = d.exponent;

  std::string scientific = digits.substr(0, 1);
  if (d.digits > 1) scientific += "." + digits.substr(1);
  char exponent[16];
  std::snprintf(exponent, sizeof exponent, "e%c%02d", e < 0 ? '-' : '+', e < 0 ? -e : e);
  scientific += exponent;

  std::string fixed;
  if (e >= d.digits - 1) {
    // A whole number is written out in full, every digit exact, as
    // std::to_chars does; its length is that of the digits padded with zeros.
    char whole[64];
    std::snprintf(whole, sizeof whole, "%.0f", double(value));
    fixed = whole;
  } else if (e >= 0) {
    fixed = digits.substr(0, std::size_t(e + 1)) + "." + digits.substr(std::size_t(e + 1));
  } else {
    fixed = "0." + std::string(std::size_t(-e - 1), '0') + digits;
  }
  return sign + (fixed.size() <= scientific.size() ? fixed : scientific);
}

picture::Cp932String FormatNumberItem(float value) {
  std::string out = std::signbit(value) ? "-" : " ";
#if defined(__cpp_lib_to_chars)
  char digits[64];
  // to_chars without a format gives the shortest decimal that reads back to
  // the same float.
  const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, std::fabs(value));
  if (ec == std::errc()) out.append(digits, end);
#else
  out += ShortestFloatText(std::fabs(value));
#endif
  out += ' ';
  return picture::Cp932String(std::move(out));
}

std::optional<uint8_t> NarrowNumberForm(uint16_t code) {
  if (code >= 0x824F && code <= 0x8258) return uint8_t('0' + (code - 0x824F));
  switch (code) {
    case 0x817B:
      return uint8_t('+');  // ＋
    case 0x8144:
      return uint8_t('.');  // ．
    case 0x817C:            // － and −, which both map here
    case 0x815B:            // ー
      return uint8_t('-');
    case 0x8140:
      return uint8_t(' ');  // full-width space
    default:
      return std::nullopt;
  }
}

namespace {

// The ASCII character a typed character stands for in a number, or 0.
// Students type with a Japanese input method on, which gives the full-width
// forms; the katakana long vowel mark is what its minus key often yields.
char NumberChar(const picture::Cp932String& line, std::size_t& i) {
  const uint8_t b = line[i];
  if (picture::IsLeadByte(b) && i + 1 < line.size()) {
    const uint16_t code = uint16_t(b << 8 | line[i + 1]);
    i += 2;
    const std::optional<uint8_t> narrow = NarrowNumberForm(code);
    return narrow ? char(*narrow) : '\0';
  }
  i += 1;
  if (b == '+' || b == '-' || b == '.' || b == ' ' || b == 'e' || b == 'E' || (b >= '0' && b <= '9')) return char(b);
  return 0;
}

}  // namespace

namespace {

// The decimal a typed line holds, as its shape check found it.
struct DecimalText {
  std::string_view text;  // without a plus sign: from_chars takes none
  // Where the value lies: the power of ten of its first nonzero digit,
  // exponent included and held within a range that cannot overflow; only
  // its sign is ever asked for.
  long order = 0;
};

// Checks the shape of a decimal: optional sign, digits with an optional
// point, an optional exponent. Hexadecimal, "inf" and "nan", which the
// standard readers would also take, are not numbers to a student.
std::optional<DecimalText> ShapeOfDecimal(std::string_view body) {
  constexpr long kFarOrder = 1000000;  // far beyond any float, either way
  DecimalText decimal{body};
  std::size_t p = 0;
  if (p < body.size() && (body[p] == '+' || body[p] == '-')) {
    if (body[p] == '+') decimal.text.remove_prefix(1);
    ++p;
  }
  std::size_t digits = 0;
  long whole_digits = 0;
  long first_nonzero = -1;  // the digit's place in the mantissa, 0 for the first
  while (p < body.size() && body[p] >= '0' && body[p] <= '9') {
    if (first_nonzero < 0 && body[p] != '0') first_nonzero = long(digits);
    ++p, ++digits;
  }
  whole_digits = long(digits);
  if (p < body.size() && body[p] == '.') {
    ++p;
    while (p < body.size() && body[p] >= '0' && body[p] <= '9') {
      if (first_nonzero < 0 && body[p] != '0') first_nonzero = long(digits);
      ++p, ++digits;
    }
  }
  if (digits == 0) return std::nullopt;
  long exponent = 0;
  if (p < body.size() && (body[p] == 'e' || body[p] == 'E')) {
    ++p;
    const bool negative = p < body.size() && body[p] == '-';
    if (p < body.size() && (body[p] == '+' || body[p] == '-')) ++p;
    std::size_t exponent_digits = 0;
    while (p < body.size() && body[p] >= '0' && body[p] <= '9') {
      exponent = std::min(exponent * 10 + (body[p] - '0'), kFarOrder);
      ++p, ++exponent_digits;
    }
    if (exponent_digits == 0) return std::nullopt;
    if (negative) exponent = -exponent;
  }
  if (p != body.size()) return std::nullopt;
  if (first_nonzero >= 0) decimal.order = whole_digits - 1 - first_nonzero + exponent;
  return decimal;
}

// The decimal rounded once, straight to 32 bits; a value too small for a
// float rounds to zero like any other, one too large gives nothing.
std::optional<float> RoundedToFloat(const DecimalText& decimal) {
  const char* const first = decimal.text.data();
  const char* const last = first + decimal.text.size();
#if defined(__cpp_lib_to_chars)
  // from_chars reads the same in every locale and knows no platform.
  float value = 0;
  const auto [end, ec] = std::from_chars(first, last, value);
  if (ec == std::errc::result_out_of_range) {
    // The value rounds to zero or to infinity, and leaves value as it was;
    // where the decimal lies tells which.
    if (decimal.order > 0) return std::nullopt;
    return first[0] == '-' ? -0.0f : 0.0f;
  }
  if (ec != std::errc() || end != last) return std::nullopt;
  return value;
#else
  // A standard library without the floating from_chars (Emscripten's libc++
  // of Debian 12): strtof gives the same results in the "C" locale, which
  // is where the program always runs, since nothing in it calls setlocale.
  const std::string terminated(first, last);
  char* end = nullptr;
  const float value = std::strtof(terminated.c_str(), &end);
  if (end != terminated.c_str() + terminated.size() || std::isinf(value)) return std::nullopt;
  return value;
#endif
}

}  // namespace

std::optional<float> ParseNumber(const picture::Cp932String& line) {
  std::string ascii;
  for (std::size_t i = 0; i < line.size();) {
    const char ch = NumberChar(line, i);
    if (ch == 0) return std::nullopt;
    ascii += ch;
  }
  const std::size_t first = ascii.find_first_not_of(' ');
  if (first == std::string::npos) return std::nullopt;
  const std::size_t last = ascii.find_last_not_of(' ');
  const std::optional<DecimalText> decimal = ShapeOfDecimal(std::string_view(ascii).substr(first, last - first + 1));
  if (!decimal) return std::nullopt;
  return RoundedToFloat(*decimal);
}

}  // namespace screen
