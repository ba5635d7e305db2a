#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "io/key_script.h"

namespace app {

// The most keys a file may type for the class table: a lesson of an hour
// with a key held down all the time types some hundred thousand, and ten
// million take the lesson a few seconds, so a class of forty pictures is
// never held up for long by one that says it typed more.
inline constexpr uint64_t kMostKeysOfFile = 10'000'000;

// The keys of one file for the class table, or why it has none.
struct FileKeys {
  std::optional<io::KeyScript> keys;  // checked whole, ready to type
  std::string refusal;                // one line of Japanese when keys is empty
};

// The keys of the bytes of a file: those a saved picture carries when the
// bytes start as a PNG file does, else the bytes read as a key script. A
// file with no keys at all is refused too, since it shows no figure, and so
// is one of more than kMostKeysOfFile.
FileKeys KeysOfBytes(std::string_view bytes);

// KeysOfBytes of what was read of a file, up to one byte more than the
// largest picture there is: a file that long is refused unread, since no
// saved picture or key script of a lesson is that large.
FileKeys KeysOfReadBytes(std::string_view bytes);

// KeysOfReadBytes of the file at path ("-" for standard input), read whole but
// no further than the largest picture there is.
FileKeys KeysOfFile(const std::string& path);

}  // namespace app
