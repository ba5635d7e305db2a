#pragma once

#include <cstdint>
#include <vector>

#include "screen/bitmap.h"
#include "screen/color.h"

namespace screen {

// The whole picture as RGB, three bytes a pixel, row by row.
std::vector<uint8_t> ExpandRgb(const Bitmap& picture);

}  // namespace screen
