#include "screen/number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <utility>

namespace screen {
namespace {

TEST(FormatNumberItem, ShortestRoundTripWithSignSpace) {
  const std::pair<float, const char*> cases[] = {
      {30, " 30 "},   {179.9f, " 179.9 "}, {-0.5f, "-0.5 "},         {1, " 1 "},         {0, " 0 "}, {0.1f, " 0.1 "},
      {120, " 120 "}, {-1000, "-1000 "},   {16777216, " 16777216 "}, {1e20f, " 1e+20 "},
  };
  for (const auto& [v, want] : cases) EXPECT_EQ(FormatNumberItem(v).bytes(), want) << v;
}

TEST(ParseNumber, AcceptedForms) {
  const std::pair<const char*, float> cases[] = {
      {"90", 90.0f},
      {"179.9", 179.9f},
      {"0.5", 0.5f},
      {".5", 0.5f},
      {"5.", 5.0f},
      {"-1", -1.0f},
      {"+7", 7.0f},
      {"  45  ", 45.0f},
      {"1e2", 100.0f},
      {"1.5E-1", 0.15f},
      {"１２０", 120.0f},
      {"－１", -1.0f},
      {"−１", -1.0f},
      {"ー１", -1.0f},
      {"＋３", 3.0f},
      {"１．５", 1.5f},
      {"　６０　", 60.0f},
      {"0", 0.0f},
      {"3.4028235e38", 3.4028235e38f},
      {"1e-50", 0.0f},
  };
  for (const auto& [text, want] : cases) {
    const std::optional<float> got = ParseNumber(picture::Cp932Literal(text));
    ASSERT_TRUE(got.has_value()) << text;
    EXPECT_EQ(*got, want) << text;
  }
}

TEST(ParseNumber, RoundsOnceStraightToThirtyTwoBits) {
  // 1.00000005960464477539 is the midpoint between 1 and the next float;
  // one digit more decides. Rounding first to double and then to float
  // would get the second case wrong.
  EXPECT_EQ(*ParseNumber(picture::Cp932Literal("1.000000059604644775390625")), 1.0f);
  EXPECT_EQ(*ParseNumber(picture::Cp932Literal("1.0000000596046447753906251")), std::nextafter(1.0f, 2.0f));
  const float minus_zero = *ParseNumber(picture::Cp932Literal("-0"));
  EXPECT_EQ(minus_zero, 0.0f);
  EXPECT_TRUE(std::signbit(minus_zero));
}

TEST(ParseNumber, EdgesOfTheFloatRange) {
  // Where the reader is most likely to differ from a correct single
  // rounding: the largest float and the midpoint above it, the smallest
  // normal and subnormal floats and the midpoint below the smallest, values
  // too small or too large whose order only the digits' places give away,
  // and exponents far beyond any float. Nothing stands for a line refused.
  constexpr float kMax = std::numeric_limits<float>::max();
  constexpr float kMinNormal = std::numeric_limits<float>::min();
  constexpr float kMinSubnormal = std::numeric_limits<float>::denorm_min();
  const std::pair<const char*, std::optional<float>> cases[] = {
      {"340282346638528859811704183484516925440", kMax},
      {"3.40282356779733661637539395458142568447e38", kMax},          // just below the midpoint
      {"3.40282356779733661637539395458142568448e38", std::nullopt},  // the midpoint rounds to even: infinity
      {"3.40282357e38", std::nullopt},
      {"-3.40282357e38", std::nullopt},
      {"100000000000000000000000000000000000000000", std::nullopt},
      {"1.17549435e-38", kMinNormal},
      {"1.1754942e-38", std::nextafter(kMinNormal, 0.0f)},  // the largest subnormal
      {"1e-40", 1e-40f},
      {"1.4e-45", kMinSubnormal},
      {"7.0064923216240862e-46", kMinSubnormal},  // just above half of it
      {"7.006492321624085e-46", 0.0f},            // just below half of it
      {"0.0000000000000000000000000000000000000000000001", 0.0f},
      {"1e-99999999999999999999", 0.0f},
      {"1e99999999999999999999", std::nullopt},
      {"0e99999999999999999999", 0.0f},
      {"0.000000000000000000000000000000000000000000001e45", 1.0f},
      {"1000000000000000000000000000000000000000000e-42", 1.0f},
      {"123456789012345678901234567890e-20", 1234567936.0f},
      {"16777217", 16777216.0f},  // halfway between two floats: to the even one
      {"16777219", 16777220.0f},
      {"+1e-50", 0.0f},
      // Full-width digits are read as their one-byte forms first.
      {"１ｅ５", std::nullopt},  // a full-width e is no exponent
      {"１２３４５６７８９", 123456792.0f},
      {"－１e-50", -0.0f},
  };
  for (const auto& [text, want] : cases) {
    const std::optional<picture::Cp932String> line = picture::Cp932FromUtf8(text);
    ASSERT_TRUE(line.has_value()) << text;
    const std::optional<float> got = ParseNumber(*line);
    ASSERT_EQ(got.has_value(), want.has_value()) << text;
    if (!want) continue;
    EXPECT_EQ(*got, *want) << text;
    EXPECT_EQ(std::signbit(*got), std::signbit(*want)) << text;
  }
  const float minus_zero = *ParseNumber(picture::Cp932Literal("-1e-50"));
  EXPECT_EQ(minus_zero, 0.0f);
  EXPECT_TRUE(std::signbit(minus_zero));
}

TEST(ParseNumber, RejectedForms) {
  // Lines as they are typed. Each must be one a keyboard can type here: a
  // case that cannot be encoded fails instead of being passed over.
  const char* typed[] = {
      "",
      " ",
      "　",
      "abc",
      "nan",
      "NaN",
      "inf",
      "-inf",
      "infinity",
      "1e39",
      "-1e39",
      "3.5e38",
      "--5",
      "+-5",
      "5-",
      "1e",
      "1e+",
      ".",
      "-.",
      "0x10",
      "1,5",
      "１２ａ",
      "1 2",
      "e5",
      "1..2",
      "1e5.5",
      // Digits that are no digits here: circled, Roman, a kanji numeral, and
      // a half-width katakana among digits.
      "③",
      "Ⅲ",
      "三",
      "1ｳ",
      // The second byte of ‘ (0x81 0x65) is the byte of 'e': read byte by
      // byte, this would be 1e5.
      "1‘5",
  };
  for (const char* text : typed) {
    const std::optional<picture::Cp932String> line = picture::Cp932FromUtf8(text);
    ASSERT_TRUE(line.has_value()) << text << " has no code page 932 form, so this case cannot run";
    EXPECT_FALSE(ParseNumber(*line).has_value()) << text;
  }
  // Bytes that no text converts to, as a line could still hold them: a lead
  // byte with nothing after it, and one before digits, which are no trail
  // bytes (skipped, it would leave 50).
  const std::string raw[] = {"12\x82",
                             "\x82"
                             "50",
                             "5\x82"
                             "0"};
  for (const std::string& bytes : raw) {
    EXPECT_FALSE(ParseNumber(picture::Cp932String(bytes)).has_value()) << testing::PrintToString(bytes);
  }
}

TEST(ParseNumber, ArabicIndicDigitsCannotBeTyped) {
  // The keyboard turns typed text into keys through this table, which has no
  // Arabic-Indic three: a typed ٣ is dropped before any line holds it, so it
  // can never be taken for a 3.
  EXPECT_FALSE(picture::UnicodeToCp932(U'\u0663').has_value());
}

}  // namespace
}  // namespace screen
