#pragma once

#include <optional>

#include "screen/cp932.h"

namespace screen {

// A number item as printed: a space or a minus sign, the shortest decimal that
// reads back to the same 32-bit value, and one space after it (" 30 ", "-0.5 ").
Cp932String FormatNumberItem(float value);

// Reads a typed line as a number: optional sign, digits with an optional point,
// an optional exponent, spaces around ignored; the full-width digits, plus,
// point and minus forms count as their ASCII forms. The decimal is rounded once
// to 32 bits. Anything else, and values beyond the 32-bit range, give nothing.
std::optional<float> ParseNumber(const Cp932String& line);

}  // namespace screen
