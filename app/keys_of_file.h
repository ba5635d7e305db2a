#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "io/key_script.h"

namespace app {

// The keys of one file for the class table, or why it has none.
struct FileKeys {
  std::optional<io::KeyScript> keys;  // checked whole, ready to type
  std::string refusal;                // one line of Japanese when keys is empty
};

// The keys of the bytes of a file: those a saved picture carries when the
// bytes start as a PNG file does, else the bytes read as a key script. A
// file with no keys at all is refused too: it shows no figure.
FileKeys KeysOfBytes(std::string_view bytes);

// KeysOfBytes of the file at path ("-" for standard input), read whole but
// no further than the largest picture there is.
FileKeys KeysOfFile(const std::string& path);

}  // namespace app
