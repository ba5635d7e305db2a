#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "screen/bitmap.h"

namespace web {

// The picture as a PNG file: 8-bit RGB through the palette, the pixels that
// gaikaku-replay --png writes. Made without libpng (which the browser build
// cannot have): a zlib stream of one block with the fixed Huffman codes and
// greedy matching, which a screen of lines and text on black shrinks well.
std::string EncodePng(const screen::Bitmap& picture);

// The zlib stream (RFC 1950) of data, compressed as EncodePng compresses its
// pixels.
std::vector<uint8_t> ZlibCompress(std::string_view data);

}  // namespace web
