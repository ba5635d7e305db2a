#pragma once

#include <cstdint>
#include <vector>

#include "picture/bitmap.h"
#include "picture/color.h"

namespace picture {

// The whole picture as RGB, three bytes a pixel, row by row.
std::vector<uint8_t> ExpandRgb(const Bitmap& picture);

}  // namespace picture
