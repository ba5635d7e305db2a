#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace io {

// How many characters of a bad token a message shows before it cuts it.
inline constexpr std::size_t kShownCharacters = 40;
// No cut at all.
inline constexpr std::size_t kWhole = std::string_view::npos;

// The bytes as a message may show them on a terminal: control characters
// (C0, DEL, C1 and the invisible direction marks) and bytes that are not
// UTF-8 as \xHH or \uHHHH, a backslash as \\, and after limit characters the
// rest cut off with "…". Nothing read from outside can then set a title, move
// the cursor or hide part of the message.
std::string Printable(std::string_view bytes, std::size_t limit = kWhole);

}  // namespace io
