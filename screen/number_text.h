#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "picture/cp932.h"

namespace screen {

// A number item as printed: a space or a minus sign, the shortest decimal that
// reads back to the same 32-bit value, and one space after it (" 30 ", "-0.5 ").
picture::Cp932String FormatNumberItem(float value);

// The shortest decimal that reads back to the same 32-bit value, written as
// std::to_chars writes a float without a format: fixed or scientific,
// whichever is shorter, fixed on a tie. For a standard library that lacks
// the float overload of std::to_chars (Emscripten's); a test holds it to
// std::to_chars wherever both exist.
std::string ShortestFloatText(float value);

// Reads a typed line as a number: optional sign, digits with an optional point,
// an optional exponent, spaces around ignored; the full-width digits, plus,
// point and minus forms count as their ASCII forms. The decimal is rounded once
// to 32 bits. Anything else, and values beyond the 32-bit range, give nothing.
std::optional<float> ParseNumber(const picture::Cp932String& line);

// The one-byte character that a full-width character of a number (digit,
// plus, point, minus, long vowel mark, space) stands for; nothing for any
// other code. Students type with a Japanese input method on, which gives the
// full-width forms; the katakana long vowel mark is what its minus key often
// yields.
std::optional<uint8_t> NarrowNumberForm(uint16_t code);

}  // namespace screen
