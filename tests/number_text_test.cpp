#include "screen/number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace screen {
namespace {

TEST(FormatNumberItem, ShortestRoundTripWithSignSpace) {
  const std::pair<float, const char*> cases[] = {
      {30, " 30 "},       {179.9f, " 179.9 "}, {-0.5f, "-0.5 "}, {1, " 1 "},     {0, " 0 "},
      {0.1f, " 0.1 "},    {120, " 120 "},      {-1000, "-1000 "}, {16777216, " 16777216 "},
      {1e20f, " 1e+20 "},
  };
  for (const auto& [v, want] : cases) EXPECT_EQ(FormatNumberItem(v).bytes(), want) << v;
}

TEST(ParseNumber, AcceptedForms) {
  const std::pair<const char*, float> cases[] = {
      {"90", 90.0f},        {"179.9", 179.9f},    {"0.5", 0.5f},      {".5", 0.5f},      {"5.", 5.0f},
      {"-1", -1.0f},        {"+7", 7.0f},         {"  45  ", 45.0f},  {"1e2", 100.0f},   {"1.5E-1", 0.15f},
      {"１２０", 120.0f},   {"－１", -1.0f},      {"−１", -1.0f},     {"ー１", -1.0f},   {"＋３", 3.0f},
      {"１．５", 1.5f},     {"　６０　", 60.0f},  {"0", 0.0f},        {"3.4028235e38", 3.4028235e38f},
      {"1e-50", 0.0f},
  };
  for (const auto& [text, want] : cases) {
    const std::optional<float> got = ParseNumber(Cp932Literal(text));
    ASSERT_TRUE(got.has_value()) << text;
    EXPECT_EQ(*got, want) << text;
  }
}

TEST(ParseNumber, RoundsOnceStraightToThirtyTwoBits) {
  // 1.00000005960464477539 is the midpoint between 1 and the next float;
  // one digit more decides. Rounding first to double and then to float
  // would get the second case wrong.
  EXPECT_EQ(*ParseNumber(Cp932Literal("1.000000059604644775390625")), 1.0f);
  EXPECT_EQ(*ParseNumber(Cp932Literal("1.0000000596046447753906251")), std::nextafter(1.0f, 2.0f));
  const float minus_zero = *ParseNumber(Cp932Literal("-0"));
  EXPECT_EQ(minus_zero, 0.0f);
  EXPECT_TRUE(std::signbit(minus_zero));
}

TEST(ParseNumber, RejectedForms) {
  const char* cases[] = {
      "", " ", "　", "abc", "nan", "NaN", "inf", "-inf", "infinity", "1e39", "-1e39", "3.5e38", "--5",
      "+-5", "5-", "1e", "1e+", ".", "-.", "0x10", "1,5", "１２ａ", "1 2", "e5", "٣", "1..2", "1e5.5",
  };
  for (const char* text : cases) {
    const std::optional<Cp932String> line = Cp932FromUtf8(text);
    if (!line) continue;  // a character the keyboard could not have typed here
    EXPECT_FALSE(ParseNumber(*line).has_value()) << text;
  }
}

}  // namespace
}  // namespace screen
