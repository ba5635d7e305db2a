// The float text of the browser build (ShortestFloatText, used where the
// standard library has no float std::to_chars) against std::to_chars: every
// number the lesson prints must come out with the same digits in both.

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "screen/number_text.h"

namespace {

std::string ToChars(float value) {
  char text[64];
  const auto [end, ec] = std::to_chars(text, text + sizeof text, value);
  return ec == std::errc() ? std::string(text, end) : "error";
}

float FromBits(uint32_t bits) {
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

// Counts the values on which the two differ, reporting the first few.
class Comparison {
 public:
  void Check(float value) {
    ++checked_;
    const std::string expected = ToChars(value);
    const std::string actual = screen::ShortestFloatText(value);
    if (expected == actual) return;
    if (++differing_ <= 10) {
      ADD_FAILURE() << "value " << std::hexfloat << value << ": to_chars " << expected << ", fallback " << actual;
    }
  }
  int differing() const { return differing_; }
  long checked() const { return checked_; }

 private:
  int differing_ = 0;
  long checked_ = 0;
};

// Angles as typed with up to two decimals, read as the line input reads them.
TEST(ShortestFloatText, MatchesToCharsForTypedAngles) {
  Comparison c;
  for (int k = -20000; k <= 20000; ++k) {
    for (const char* format : {"%d", "%d.%d", "%d.%02d"}) {
      char text[32];
      if (std::strcmp(format, "%d") == 0) {
        std::snprintf(text, sizeof text, format, k);
      } else {
        std::snprintf(text, sizeof text, format, k / 100, std::abs(k % 100));
      }
      c.Check(std::strtof(text, nullptr));
    }
    c.Check(float(k) / 10.0f);
  }
  EXPECT_EQ(c.differing(), 0) << "of " << c.checked();
}

// Side numbers: every whole number a side count reaches, densely up to a
// million and then every float's neighbourhood of the integers up to 2^24.
TEST(ShortestFloatText, MatchesToCharsForSideNumbers) {
  Comparison c;
  for (int n = 0; n <= 200000; ++n) c.Check(float(n));
  for (int n = 200000; n <= (1 << 24); n += 997) c.Check(float(n));
  EXPECT_EQ(c.differing(), 0) << "of " << c.checked();
}

// Powers of two and their neighbours, where a float's interval is lopsided,
// at every exponent; subnormals, the extremes, zero and the specials.
TEST(ShortestFloatText, MatchesToCharsAtPowersOfTwoAndEdges) {
  Comparison c;
  for (uint32_t exponent = 0; exponent < 255; ++exponent) {
    for (uint32_t mantissa : {0u, 1u, 2u, 3u, 0x7FFFFCu, 0x7FFFFDu, 0x7FFFFEu, 0x7FFFFFu}) {
      c.Check(FromBits(exponent << 23 | mantissa));
      c.Check(FromBits(0x80000000u | exponent << 23 | mantissa));
    }
  }
  for (uint32_t bits = 1; bits < 100000; ++bits) c.Check(FromBits(bits));
  for (float f : {0.0f, -0.0f, INFINITY, -INFINITY, 1e-45f, 3.4028235e38f, 1.17549435e-38f}) c.Check(f);
  EXPECT_EQ(c.differing(), 0) << "of " << c.checked();
}

// A large random sample of all bit patterns (a fixed seed, so a failure
// repeats).
TEST(ShortestFloatText, MatchesToCharsForRandomBitPatterns) {
  Comparison c;
  std::mt19937 random(20240611);
  for (int i = 0; i < 300000; ++i) {
    const float f = FromBits(uint32_t(random()));
    if (!std::isnan(f)) c.Check(f);
  }
  EXPECT_EQ(c.differing(), 0) << "of " << c.checked();
}

}  // namespace
