#include "picture/cp932.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace picture {
namespace {

// NOLINTNEXTLINE(misc-unused-using-decls): used by the literals below; clang-tidy 14 does not see it
using std::string_view_literals::operator""sv;

// The lesson lays its texts out on an 80-column screen by byte count, so these
// lengths are what the layout depends on.
TEST(Cp932Test, LessonTextsHaveTheirByteLengthsAndComeBack) {
  const struct {
    std::string_view utf8;
    std::size_t bytes;
  } cases[] = {
      {"外角の大きさを入力して下さい。（１８０未満、やり直し＝０、終了＝－１）", 70},
      {"↑キーを押して線を伸ばし、長さが決まったらエンターキーを押して下さい。", 70},
      {"終了しますか。（Ｙ＝１，Ｎ＝９）", 32},
      {"外角の考え方はこれで良かったか、もう一度図を見てみよう。", 56},
      {"回目", 4},
      {"度 A", 4},
      {"", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.utf8));
    const Cp932String text = Cp932Literal(c.utf8);
    EXPECT_EQ(text.size(), c.bytes);
    EXPECT_EQ(Utf8FromCp932(text), c.utf8);
  }
}

// Where code page 932 differs from plain Shift_JIS, from JIS X 0208 or from a
// naive inverse of its own decoding table.
TEST(Cp932Test, EncodesCharactersToTheirCodes) {
  const struct {
    std::string_view utf8;
    uint16_t code;
    char32_t decoded;  // what the code reads back as
  } cases[] = {
      {"A", 0x41, U'A'},          // ASCII
      {"\r", 0x0D, U'\r'},        // controls are codes too
      {"\\", 0x5C, U'\\'},        // not the yen sign of JIS X 0201
      {"~", 0x7E, U'~'},          // not the overline of JIS X 0201
      {"ｱ", 0xB1, U'ｱ'},          // half-width katakana
      {"ﾟ", 0xDF, U'ﾟ'},          // the last of them
      {"Ａ", 0x8260, U'Ａ'},      // the lesson's point labels
      {"０", 0x824F, U'０'},      // full-width digits in the prompts
      {"－", 0x817C, U'－'},      // FULLWIDTH HYPHEN-MINUS, as code page 932 reads 0x817C
      {"\u2212", 0x817C, U'－'},  // MINUS SIGN, one way only
      {"ー", 0x815B, U'ー'},      // the long vowel mark, easily confused with the minus
      {"～", 0x8160, U'～'},      // FULLWIDTH TILDE, not WAVE DASH
      {"\u301C", 0x8160, U'～'},  // WAVE DASH, one way only
      {"¥", 0x5C, U'\\'},         // YEN SIGN, one way only, to the backslash
      {"￥", 0x818F, U'￥'},      // FULLWIDTH YEN SIGN
      {"①", 0x8740, U'①'},        // NEC row 13
      {"≒", 0x81E0, U'≒'},        // also at 0x8790, which is never chosen
      {"纊", 0xFA5C, U'纊'},      // also at 0xED40
      {"黑", 0xFC4B, U'黑'},      // the last code of all
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.utf8));
    std::size_t pos = 0;
    const std::optional<char32_t> cp = DecodeUtf8(c.utf8, pos);
    ASSERT_TRUE(cp.has_value());
    EXPECT_EQ(UnicodeToCp932(*cp), c.code);
    EXPECT_EQ(Cp932ToUnicode(c.code), c.decoded);
    const std::optional<Cp932String> text = Cp932FromUtf8(c.utf8);
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(*text, Cp932FromCode(c.code));
  }
}

// Duplicate codes (NEC and IBM extensions) need not come back as themselves,
// but every assigned code must come back as the same character.
TEST(Cp932Test, EveryAssignedCodeSurvivesARoundTrip) {
  int single = 0, two_byte = 0;
  for (uint32_t code = 0; code <= 0xFFFF; ++code) {
    const std::optional<char32_t> cp = Cp932ToUnicode(uint16_t(code));
    if (!cp) continue;
    SCOPED_TRACE(testing::Message() << "code 0x" << std::hex << code);
    const std::optional<uint16_t> back = UnicodeToCp932(*cp);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(Cp932ToUnicode(*back), cp);

    const Cp932String bytes = Cp932FromCode(uint16_t(code));
    const std::optional<Cp932String> again = Cp932FromUtf8(Utf8FromCp932(bytes));
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(*again, Cp932FromCode(*back));
    (code < 0x100 ? single : two_byte)++;
  }
  // ASCII with its controls and the half-width katakana; then JIS X 0208, NEC
  // row 13, the NEC-selected and the IBM extensions, and the user-defined area.
  EXPECT_EQ(single, 128 + 63);
  EXPECT_EQ(two_byte, 6879 + 83 + 374 + 388 + 1880);
}

TEST(Cp932Test, RefusesBrokenUtf8AndUnencodableCharacters) {
  const struct {
    std::string_view utf8;
    bool valid_utf8;  // and so refused only for want of a code
  } cases[] = {
      {"\xC0\x80", false},                 // overlong NUL
      {"\xC1\xBF", false},                 // overlong U+007F
      {"\xE0\x80\xAF", false},             // overlong '/'
      {"\xF0\x8F\xBF\xBF", false},         // overlong U+FFFF
      {"\xED\xA0\x80", false},             // surrogate U+D800
      {"\xED\xBF\xBF", false},             // surrogate U+DFFF
      {"\xF4\x90\x80\x80", false},         // U+110000
      {"\xF8\x88\x80\x80\x80", false},     // five-byte form
      {"\x80", false},                     // continuation byte alone
      {"\xE3\x81", false},                 // truncated "あ"
      {"\xE3\x81\x41", false},             // "あ" cut short by ASCII
      {"\xFF", false},                     // never in UTF-8
      {"\x82\x60", false},                 // code page 932 bytes, not UTF-8
      {"\xF0\x9F\x98\x80", true},          // emoji
      {"é", true},                         // Latin-1, absent from code page 932
      {"¦", true},                         // BROKEN BAR, which glibc does not map
      {"\uFFFF", true},                    // a noncharacter
      {"外角\xF0\x9F\x98\x80です", true},  // one bad character spoils the text
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.utf8)));
    EXPECT_FALSE(Cp932FromUtf8(c.utf8).has_value());
    bool decoded_all = true;
    for (std::size_t pos = 0; pos < c.utf8.size();) decoded_all = DecodeUtf8(c.utf8, pos).has_value() && decoded_all;
    EXPECT_EQ(decoded_all, c.valid_utf8);
  }
}

TEST(Cp932Test, DecodesUtf8AtEveryLengthBoundary) {
  const struct {
    std::string_view utf8;
    char32_t cp;
  } cases[] = {
      {"\x00"sv, U'\0'},
      {"\x7F", U'\x7F'},
      {"\xC2\x80", U'\x80'},
      {"\xDF\xBF", U'\u07FF'},
      {"\xE0\xA0\x80", U'\u0800'},
      {"\xED\x9F\xBF", U'\uD7FF'},
      {"\xEE\x80\x80", U'\uE000'},
      {"\xEF\xBF\xBF", U'\uFFFF'},
      {"\xF0\x90\x80\x80", U'\U00010000'},
      {"\xF4\x8F\xBF\xBF", U'\U0010FFFF'},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "U+" << std::hex << uint32_t(c.cp));
    const std::string input = std::string(c.utf8) + "z";
    std::size_t pos = 0;
    EXPECT_EQ(DecodeUtf8(input, pos), c.cp);
    EXPECT_EQ(pos, input.size() - 1);
    std::string out;
    AppendUtf8(out, c.cp);
    EXPECT_EQ(out + "z", input);
  }

  // A malformed sequence costs exactly one byte, so a scanner resynchronises.
  const std::string broken = "\xE3\x81\x41";
  std::size_t pos = 0;
  EXPECT_FALSE(DecodeUtf8(broken, pos).has_value());
  EXPECT_EQ(pos, 1u);
  EXPECT_FALSE(DecodeUtf8(broken, pos).has_value());
  EXPECT_EQ(pos, 2u);
  EXPECT_EQ(DecodeUtf8(broken, pos), U'A');
  EXPECT_EQ(pos, 3u);
}

TEST(Cp932Test, ShowsBrokenBytesAsReplacementCharacters) {
  const struct {
    std::string_view bytes;
    std::string_view utf8;
  } cases[] = {
      {"\x82\x60\x82\x61", "ＡＢ"},
      {"\x0D\x1B\x09", "\r\x1B\t"},  // controls pass through
      {"\x82", "\uFFFD"},            // lead byte at the end
      {"\x82\x30", "\uFFFD0"},       // lead byte before a non-trail keeps the next byte
      {"\x82\x41", "\uFFFD"},        // but 'A' is a trail byte, and 0x8241 stands for nothing
      {"\x81\x20", "\uFFFD "},
      {"\x82\x82\x60", "ｂ`"},  // a lead byte is also a trail byte: 0x8282 pairs first
      {"\x85\x40", "\uFFFD"},   // a valid pair that stands for nothing
      {"\x80\xA0\xFD\xFE\xFF", "\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"\xB1\xDF\x5C\x7E", "ｱﾟ\\~"},
      {"\xF0\x40", "\uE000"},  // user-defined area
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)));
    EXPECT_EQ(Utf8FromCp932(Cp932String(std::string(c.bytes))), c.utf8);
  }
}

TEST(Cp932DeathTest, LiteralThatCannotBeEncodedAborts) {
  EXPECT_DEATH(Cp932Literal("外角\xF0\x9F\x98\x80"), "Cp932Literal");
  EXPECT_DEATH(Cp932Literal("\xC0\x80"), "Cp932Literal");
}

}  // namespace
}  // namespace picture
