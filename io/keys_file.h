#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "io/byte_input.h"
#include "io/key_script.h"

namespace io {

// Where the keys of a file came from: a key script, or the keys chunk of a
// picture the program saved.
enum class KeysOrigin { kScript, kPicture };

// How a key script is read: whole before anything runs, so that every fault
// shows at once, or as its keys are wanted, so that a script of any length
// runs in little memory. A picture is always read whole.
enum class ScriptReading { kWhole, kAsNeeded };

// Why a file gives no keys, or why its keys ended early.
struct KeysFault {
  enum class Kind {
    kRead,      // the bytes could not be read
    kContent,   // they are no picture with keys, or its keys are no script
    kPosition,  // a key script is wrong at a line and column
  };
  Kind kind = Kind::kContent;
  std::string reason;  // without the file's name

  // The one line that tells what is wrong with the file called name.
  std::string Line(std::string_view name) const;
};

// The keys of a file, or why there are none.
struct KeysFile {
  std::unique_ptr<KeyScript> keys;  // empty when fault holds
  KeysOrigin origin = KeysOrigin::kScript;
  std::optional<KeysFault> fault;
};

// The keys of the file at path, a key script or a saved picture as its first
// bytes say.
KeysFile ReadKeysFile(const std::string& path, ScriptReading reading);

// The same from input that is already open (standard input).
KeysFile ReadKeys(std::unique_ptr<ByteInput> input, ScriptReading reading);

// The same from the bytes of a file already in memory, read whole.
KeysFile KeysOfBytes(std::string_view bytes);

// How an error of a script of the given origin reads as a fault of its file.
KeysFault FaultOf(const ScriptError& error, KeysOrigin origin);

}  // namespace io
