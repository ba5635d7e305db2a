#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

#include "screen/keys.h"

namespace screen {
namespace {

// What typing a character gives, for the window's text events, the page's
// typed characters and the texts of key scripts alike: the edges of the
// control characters, the codes of one and two bytes, and characters that
// code page 932 has no code for.
TEST(TypedKeyTest, GivesTheCodeOfEveryTypedCharacterAndNothingForTheRest) {
  const struct {
    char32_t character;
    std::optional<uint16_t> code;  // nothing: the character gives no key
  } cases[] = {
      {U'\0', std::nullopt},      // C0 controls, the first
      {U'\r', std::nullopt},      // Enter comes by its own key code, never as text
      {0x1F, std::nullopt},       // the last of C0
      {U' ', 0x20},               // the first character typed
      {U'1', 0x31},               // the digits answer the prompts
      {U'~', 0x7E},               // the last before DEL
      {0x7F, std::nullopt},       // DEL
      {0x80, std::nullopt},       // C1, the first
      {0x9F, std::nullopt},       // the last of C1
      {0xA0, std::nullopt},       // NO-BREAK SPACE: no code in code page 932
      {U'¥', 0x5C},               // YEN SIGN types the backslash's code
      {U'ｱ', 0xB1},               // half-width katakana: one byte beyond ASCII
      {U'１', 0x8250},            // a full-width digit: two bytes
      {U'黑', 0xFC4B},            // the last code of all
      {U'\u00E9', std::nullopt},  // é: a letter code page 932 does not have
      {0x1F600, std::nullopt},    // beyond the basic plane
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "U+" << std::hex << uint32_t(c.character));
    const std::optional<Key> key = TypedKey(c.character);
    ASSERT_EQ(key.has_value(), c.code.has_value());
    if (key) {
      EXPECT_EQ(key->code(), *c.code);
    }
  }
}

}  // namespace
}  // namespace screen
