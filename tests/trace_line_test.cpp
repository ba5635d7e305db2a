#include "screen/trace_line.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace screen {
namespace {

// What printf writes for one conversion, the trace's format before.
std::string Printf(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

TEST(TraceLine, NumbersReadAsPrintfWritesThem) {
  // The trace's numbers are floats written as %.9g wrote them. Every kind of
  // float: the lesson's own values, whole numbers at the switch to
  // exponents, halves that round to even (3 / 8192 and 5 / 8192 end in a 5
  // just past the ninth digit), nines that carry into a tenth digit, the
  // extremes, zeros of both signs, infinities, NaN, and random bit patterns.
  std::vector<float> values = {0.0f,
                               -0.0f,
                               1.0f,
                               300.0f,
                               -2.5f,
                               299.999878f,
                               100000000.0f,
                               999999999.0f,
                               1e9f,
                               123456789.0f,
                               0.0001f,
                               0.00001f,
                               0.000099999997f,
                               3.14159f,
                               4.71238899f,
                               3.0f / 8192,
                               5.0f / 8192,
                               9.99999994e-5f,
                               9.9999998e10f,
                               1.5e-45f,
                               -1.17549435e-38f,
                               1e-22f,
                               1e-23f,
                               3.40282347e38f,
                               16777216.0f,
                               16777215.0f,
                               8388608.5f,
                               std::numeric_limits<float>::infinity(),
                               -std::numeric_limits<float>::infinity(),
                               std::numeric_limits<float>::quiet_NaN(),
                               -std::numeric_limits<float>::quiet_NaN()};
  for (uint32_t e = 0; e < 255; ++e) values.push_back(std::bit_cast<float>(e << 23));  // every power of two
  std::mt19937 random(1729);
  for (int i = 0; i < 200000; ++i) values.push_back(std::bit_cast<float>(uint32_t(random())));
  // And the coordinates a long side runs through: steps of about two pixels.
  for (int i = 0; i < 20000; ++i) values.push_back(300.0f - float(i) * 1.99999988f);
  TraceLine line;
  for (const float v : values) {
    ASSERT_EQ(line.Start("N").Number(v).view(), "N " + Printf("%.9g", double(v))) << std::bit_cast<uint32_t>(v);
  }
}

TEST(TraceLine, KeptNumbersReadAsFreshOnes) {
  // Values that come once, twice and many times in a row, come back after
  // another, and differ only in their sign or NaN's payload.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float values[] = {300.0f, 300.0f, 300.0f, -2.5f, 300.0f, 300.0f, 0.0f,        -0.0f,       -0.0f, 0.0f,
                          nan,    nan,    -nan,   -nan,  1e-30f, 1e-30f, 123456.789f, 123456.789f, 3e38f, 299.999878f};
  TraceLine kept_line, fresh_line;
  KeptNumber kept;
  for (const float v : values) {
    ASSERT_EQ(kept_line.Start("N").Number(v, kept).Int(7).view(), fresh_line.Start("N").Number(v).Int(7).view())
        << std::bit_cast<uint32_t>(v);
  }
}

TEST(TraceLine, PiecesJoinWithSpaces) {
  TraceLine line;
  EXPECT_EQ(line.Start("LOCATE").Int(-3).Int(2147483647).view(), "LOCATE -3 2147483647");
  EXPECT_EQ(line.Start("INPUT").Quoted("a\\\"b").Text("->").Number(90.5f).view(), "INPUT \"a\\\"b\" -> 90.5");
  EXPECT_EQ(line.Start("END").view(), "END");
}

TEST(TraceLine, TextStopsAtANulAsPrintfDid) {
  // A text holding a NUL byte was cut there by %s, the closing quote of a
  // quoted text with it; the trace reads the same as it always did.
  TraceLine line;
  const std::string with_nul("ab\0cd", 5);
  EXPECT_EQ(line.Start("KEY").Text(with_nul).view(), "KEY ab");
  EXPECT_EQ(line.Start("PRINT").Quoted(with_nul).view(), "PRINT \"ab");
}

TEST(TraceLine, EscapedTextAndItsCacheAgree) {
  EscapedUtf8Cache cache;
  const picture::Cp932String cases[] = {picture::Cp932String(), picture::Cp932Literal("a\"b\\c"),
                                        picture::Cp932Literal("角度？"), picture::Cp932Literal("a\"b\\c"),
                                        picture::Cp932String()};
  for (const picture::Cp932String& text : cases) EXPECT_EQ(cache.Of(text), EscapedUtf8(text)) << text.bytes();
  EXPECT_EQ(EscapedUtf8(picture::Cp932Literal("a\"b\\c")), "a\\\"b\\\\c");
}

}  // namespace
}  // namespace screen
