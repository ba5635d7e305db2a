#include "screen/trace_line.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>

namespace screen {

namespace {

// What %s writes of a string: everything before its first NUL byte.
std::string_view UpToNul(std::string_view text) { return text.substr(0, text.find('\0')); }

// The trace writes numbers with nine significant digits, enough for a float
// to read back exactly.
constexpr int kDigits = 9;
constexpr uint64_t kTenToTheDigits = 1'000'000'000;
// The sign of a float among its bits.
constexpr uint32_t kSignBit = uint32_t(1) << 31;
// The whole numbers the trace writes without an exponent lie below this.
constexpr float kWholeLimit = float(kTenToTheDigits);

std::size_t PrintfG9(double value, char* out) {
  const int n = std::snprintf(out, kNumberChars, "%.*g", kDigits, value);
  return n > 0 ? std::size_t(n) : 0;
}

// The arithmetic below needs 128-bit integers, and writes digits as words
// whose first byte is the lowest.
#if defined(__SIZEOF_INT128__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
#define GAIKAKU_FAST_G9 1

using Wide = unsigned __int128;

// The powers of ten that 128 bits hold, 10^0 to 10^38.
constexpr int kLargestPower = 38;
constexpr std::array<Wide, kLargestPower + 1> kPowersOfTen = [] {
  std::array<Wide, kLargestPower + 1> powers{};
  Wide p = 1;
  for (Wide& power : powers) {
    power = p;
    p *= 10;
  }
  return powers;
}();

// The nine significant digits of a finite positive float rounded to nearest
// (halves to even, as printf does), as a number from 10^8 to 10^9 - 1, and
// the decimal exponent of the first; value 0 for a float too small for the
// arithmetic here, which printf writes instead.
struct Digits {
  uint64_t value;
  int exponent;
};

// Rounds whole + remainder / divisor to a whole number, halves to even.
template <typename T>
T RoundHalfEven(T whole, T remainder, T divisor) {
  // The divisor is even (a power of two of at least 2, or a power of ten),
  // so a remainder of exactly half of it is a tie.
  const T half = divisor / 2;
  return whole + T(remainder > half || (remainder == half && (whole & 1) != 0));
}

// The value's digits at decimal exponent x (d.dddddddd x 10^x) rounded, in
// 128 bits: a number of nine digits, or of ten when x is too low for the
// value; 0 when the exact product does not fit (values below about
// 10^-22). Not an optional: an optional comes back through memory in
// pieces, a stall on every number.
uint64_t DigitsAt(uint32_t mantissa, int binary_exponent, int x) {
  const int scale = kDigits - 1 - x;  // the value times 10^scale has nine digits before the point
  if (binary_exponent < 0) {
    const int shift = -binary_exponent;
    // mantissa < 2^24 and 10^30 < 2^100: the product fits 128 bits.
    if (scale < 0 || scale > 30 || shift >= 128) return 0;
    const Wide scaled = Wide(mantissa) * kPowersOfTen[std::size_t(scale)];
    const Wide divisor = Wide(1) << shift;
    return uint64_t(RoundHalfEven(scaled >> shift, scaled & (divisor - 1), divisor));
  }
  // A whole number below 2^128, as every float is.
  const Wide v = Wide(mantissa) << binary_exponent;
  if (scale >= 0) return uint64_t(v * kPowersOfTen[std::size_t(scale)]);  // below 10^10 here: exact
  const Wide divisor = kPowersOfTen[std::size_t(-scale)];
  return uint64_t(RoundHalfEven(v / divisor, v % divisor, divisor));
}

// A float's fields: 23 bits of fraction below 8 bits of biased exponent.
constexpr int kFractionBits = 23;
constexpr uint32_t kFractionMask = (uint32_t(1) << kFractionBits) - 1;
constexpr uint32_t kExponentMask = 0xFF;
constexpr int kExponentBias = 127;
// floor(b log10 2) is (b * 78913) >> 18 for every b from -300 to 300,
// which holds every float's: the multiply-and-shift that fast decimal
// converters use, in place of a call to floor.
constexpr int kLog10Of2Times2To18 = 78913;
constexpr int kLog10Of2Shift = 18;

// NineDigits of a normal float with a fraction whose digits 64 bits hold
// (from about 0.001 to 2^24): most values the lesson prints, worked out
// without a call, so that FormatFraction saves no registers for them;
// value 0 for any other float.
Digits CommonDigits(uint32_t bits) {
  const int biased = int(bits >> kFractionBits & kExponentMask);
  const uint64_t mantissa = (bits & kFractionMask) | (kFractionMask + 1);
  const int shift = kExponentBias + kFractionBits - biased;  // the value is mantissa / 2^shift
  // The decimal exponent of the first digit is floor(b log10 2) or one more,
  // for b = biased - kExponentBias the position of the top bit.
  int x = ((biased - kExponentBias) * kLog10Of2Times2To18) >> kLog10Of2Shift;
  const int scale = kDigits - 1 - x;
  // mantissa < 2^24 and 10^11 < 2^37, so the exact value times 10^scale
  // fits 64 bits, and so does the shift.
  if (biased == 0 || shift <= 0 || shift >= 64 || scale < 1 || scale > 11) return Digits{0, 0};
  uint64_t scaled = mantissa * uint64_t(kPowersOfTen[std::size_t(scale)]);
  // One digit too many means the exponent is the higher one: the same
  // value times a tenth as much, exact since scale is at least 1. Chosen
  // without a branch, which the digits of random values would mispredict.
  const bool higher = (scaled >> shift) >= kTenToTheDigits;
  scaled = higher ? scaled / 10 : scaled;
  x += higher;
  const uint64_t divisor = uint64_t(1) << shift;
  const uint64_t digits = RoundHalfEven(scaled >> shift, scaled & (divisor - 1), divisor);
  // Rounding up can carry into a tenth digit: 9.999999996 is 10.0000000.
  if (digits == kTenToTheDigits) return Digits{kTenToTheDigits / 10, x + 1};
  return Digits{digits, x};
}

Digits NineDigits(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  if (const Digits common = CommonDigits(bits); common.value != 0) return common;
  const int biased = int(bits >> kFractionBits & kExponentMask);
  uint32_t mantissa = bits & kFractionMask;
  int binary_exponent = biased - kExponentBias - kFractionBits;
  if (biased == 0) {
    binary_exponent = 1 - kExponentBias - kFractionBits;  // subnormal: no hidden bit
  } else {
    mantissa |= kFractionMask + 1;
  }
  // The value lies in [2^b, 2^(b+1)) for b the position of its top bit, so
  // its decimal exponent is floor(b log10 2) or one more.
  const int top_bit = 31 - __builtin_clz(mantissa) + binary_exponent;
  int x = (top_bit * kLog10Of2Times2To18) >> kLog10Of2Shift;
  // Whole numbers, and the far ends of the range.
  uint64_t digits = DigitsAt(mantissa, binary_exponent, x);
  if (digits >= kTenToTheDigits) digits = DigitsAt(mantissa, binary_exponent, ++x);
  // Rounding up can carry into a tenth digit: 9.999999996 is 10.0000000.
  if (digits == kTenToTheDigits) return Digits{kTenToTheDigits / 10, x + 1};
  return Digits{digits, x};
}

// "00" to "99": the two digits of an exponent.
constexpr std::array<char, 200> kDigitPairs = [] {
  std::array<char, 200> pairs{};
  for (int i = 0; i < 100; ++i) {
    pairs[std::size_t(2 * i)] = char('0' + i / 10);
    pairs[std::size_t(2 * i + 1)] = char('0' + i % 10);
  }
  return pairs;
}();

// "00000000": eight zero digits in one word.
constexpr uint64_t kZeroDigits = 0x3030'3030'3030'3030;

// The eight digits of d (below 10^8) as characters, the first in the lowest
// byte, so that they are stored with one write. Worked out on all the
// digits at once, each multiplication splitting every number of the word
// in two: two halves of four digits in 32-bit lanes, the pairs in 16-bit
// lanes, the digits in bytes. The multipliers divide exactly for the
// numbers a lane can hold (x * 10486 >> 20 is x / 100 below 10^4, x * 103
// >> 10 is x / 10 below 100), and no lane's product reaches the next one.
uint64_t EightDigits(uint32_t d) {
  const uint64_t halves = d / 10'000 | uint64_t(d % 10'000) << 32;
  const uint64_t hundreds = (halves * 10486 >> 20) & 0x0000'007F'0000'007F;
  const uint64_t pairs = hundreds | (halves - hundreds * 100) << 16;
  const uint64_t tens = (pairs * 103 >> 10) & 0x000F'000F'000F'000F;
  return (tens | (pairs - tens * 10) << 8) | kZeroDigits;
}

// Writes a whole number below 10^9, with a minus sign when negative: the
// digits as one or two words, the zeros before the first digit shifted
// out. Needs kNumberChars of room, like WriteG9.
std::size_t WriteWhole(bool negative, uint32_t whole, char* out) {
  char* p = out;
  if (negative) *p++ = '-';
  constexpr uint32_t kTenToTheEight = 100'000'000;
  if (whole >= kTenToTheEight) {
    *p = char('0' + whole / kTenToTheEight);
    const uint64_t rest = EightDigits(whole % kTenToTheEight);
    std::memcpy(p + 1, &rest, 8);
    return std::size_t(p + 9 - out);
  }
  const uint64_t digits = EightDigits(whole);
  // The leading zeros are the lowest bytes that are '0'; a zero keeps one.
  const uint64_t marks = digits ^ kZeroDigits;
  const int zeros = marks == 0 ? 7 : __builtin_ctzll(marks) / 8;
  const uint64_t shown = digits >> (8 * zeros);
  std::memcpy(p, &shown, 8);
  return std::size_t(p + 8 - zeros - out);
}

// Writes d (nine digits) at decimal exponent x as %.9g does: plain for
// exponents from -4 to 8, else as d.ddde+XX, trailing zeros of the fraction
// and a bare point dropped. The digits go out as whole words, never stored
// in pieces and read back, so out needs kNumberChars of room whatever the
// length written.
std::size_t WriteG9(bool negative, uint64_t d, int x, char* out) {
  const char first = char('0' + d / 100'000'000);
  const uint64_t rest = EightDigits(uint32_t(d % 100'000'000));  // the digits after the first
  // The significant digits once the trailing zeros go: the '0' bytes at the
  // top of rest are those zeros, and all eight leave the first digit alone.
  const uint64_t marks = rest ^ kZeroDigits;
  const int used = marks == 0 ? 1 : kDigits - __builtin_clzll(marks) / 8;
  char* p = out;
  if (negative) *p++ = '-';
  if (x >= -4 && x < kDigits) {
    if (x < 0) {
      // "0." and the zeros before the first digit, up to three of them.
      std::memcpy(p, "0.000000", 8);  // NOLINT(bugprone-not-null-terminated-result): out is counted, no C string
      p += 2 + (-x - 1);
      *p = first;
      std::memcpy(p + 1, &rest, 8);
      return std::size_t(p + used - out);
    }
    *p = first;
    std::memcpy(p + 1, &rest, 8);
    if (used <= x + 1) return std::size_t(p + x + 1 - out);  // a whole number
    // The point after digit x, the digits from x + 1 on moved up past it.
    p[x + 1] = '.';
    const uint64_t fraction = rest >> (8 * x);
    std::memcpy(p + x + 2, &fraction, 8);
    return std::size_t(p + used + 1 - out);
  }
  *p++ = first;
  if (used > 1) {
    *p = '.';
    std::memcpy(p + 1, &rest, 8);
    p += used;
  }
  *p++ = 'e';
  *p++ = x < 0 ? '-' : '+';
  std::memcpy(p, &kDigitPairs[2 * std::size_t(x < 0 ? -x : x)], 2);  // floats reach 10^38 and 10^-45
  return std::size_t(p + 2 - out);
}

#else

// Writes a whole number below 10^9, with a minus sign when negative.
std::size_t WriteWhole(bool negative, uint32_t whole, char* out) {
  char* p = out;
  if (negative) *p++ = '-';
  return std::size_t(std::to_chars(p, out + kNumberChars, whole).ptr - out);
}

#endif  // GAIKAKU_FAST_G9

// FormatG9 of what FormatFraction leaves: infinities, NaN, the far ends of
// the range, and every value on machines without 128-bit integers or with
// their bytes the other way round.
[[gnu::noinline]] std::size_t FormatRare(float value, char* out) {
#if defined(GAIKAKU_FAST_G9)
  if (std::isfinite(value)) {
    const Digits d = NineDigits(std::fabs(value));
    if (d.value != 0) return WriteG9(std::signbit(value), d.value, d.exponent, out);
  }
#endif
  // Infinities, NaN and values too small for the arithmetic above: printf
  // itself.
  return PrintfG9(double(value), out);
}

// FormatG9 of any value but a whole number below 10^9. A function of its
// own, never inlined, so that the whole numbers pass through a FormatG9
// small enough to save no registers; and its common values call nothing,
// so that it saves none either.
[[gnu::noinline]] std::size_t FormatFraction(float value, char* out) {
#if defined(GAIKAKU_FAST_G9)
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  const Digits d = CommonDigits(bits & ~kSignBit);
  if (d.value != 0) return WriteG9((bits & kSignBit) != 0, d.value, d.exponent, out);
#endif
  return FormatRare(value, out);
}

}  // namespace

std::size_t FormatG9(float value, char* out) {
  // A whole number of at most nine digits is written as %d would write it,
  // which is what %.9g makes of it: every coordinate of a side along an
  // axis, and most of the lesson's others. Below 10^9 the conversion to an
  // integer is exact, and a value with a fraction (below 2^23, where every
  // integer is a float) never equals its whole part; NaN fails the test.
  const float magnitude = std::fabs(value);
  if (magnitude < kWholeLimit) {
    const auto whole = uint32_t(magnitude);
    if (float(whole) == magnitude) return WriteWhole(std::signbit(value), whole, out);  // -0 too, as printf writes it
  }
  return FormatFraction(value, out);
}

void TraceLine::Grow(std::size_t capacity) {
  capacity = std::max(capacity, 2 * capacity_);
  std::unique_ptr<char[]> bigger(new char[capacity]);
  if (size_ > 0) std::memcpy(bigger.get(), buffer_.get(), size_);
  buffer_ = std::move(bigger);
  capacity_ = capacity;
}

char* LineAt::WriteLongerInt(int value, char* out) {
  *out = ' ';
  return std::to_chars(out + 1, out + 1 + kIntChars, value).ptr;
}

LineAt& LineAt::Number(float value) {
  *end_ = ' ';
  end_ += 1 + FormatG9(value, end_ + 1);
  return *this;
}

TraceLine& TraceLine::Text(std::string_view text) {
  Put(' ');
  Put(UpToNul(text));
  return *this;
}

TraceLine& TraceLine::Quoted(std::string_view escaped) {
  Put(' ');
  Put('"');
  const std::string_view shown = UpToNul(escaped);
  Put(shown);
  // The closing quote belonged to the same %s string, so a NUL cut it off too.
  if (shown.size() == escaped.size()) Put('"');
  return *this;
}

namespace {

// The bytes below 0x80 that code page 932 reads as the same code point,
// which UTF-8 writes as that byte: found once from the code page's own
// table, so that a text of them alone (a number item, say) is copied as it
// is rather than converted.
const std::array<bool, 0x80>& SameInUtf8() {
  static const std::array<bool, 0x80> kSame = [] {
    std::array<bool, 0x80> same{};
    for (std::size_t b = 0; b < same.size(); ++b) {
      same[b] = b < 0x20 || picture::Cp932ToUnicode(uint16_t(b)) == std::optional<char32_t>(char32_t(b));
    }
    return same;
  }();
  return kSame;
}

}  // namespace

std::string EscapedUtf8(const picture::Cp932String& text) {
  const std::string& bytes = text.bytes();
  const std::array<bool, 0x80>& same = SameInUtf8();
  const bool as_it_is = std::all_of(bytes.begin(), bytes.end(), [&](char ch) {
    const auto b = static_cast<unsigned char>(ch);
    return b < same.size() && same[b];
  });
  const std::string converted = as_it_is ? std::string() : picture::Utf8FromCp932(text);
  const std::string& utf8 = as_it_is ? bytes : converted;
  std::string out;
  out.reserve(utf8.size());
  for (char ch : utf8) {
    if (ch == '"' || ch == '\\') out += '\\';
    out += ch;
  }
  return out;
}

const std::string& EscapedUtf8Cache::Of(const picture::Cp932String& text) {
  if (!(text == text_)) {
    text_ = text;
    escaped_ = EscapedUtf8(text);
    ++version_;
  }
  return escaped_;
}

}  // namespace screen
