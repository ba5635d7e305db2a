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
  // What is wrong, as precisely as a teacher or a pupil can be told it.
  enum class Cause {
    kMissing,                  // there is no file of that name
    kNotPermitted,             // the file may not be read
    kFolder,                   // the name is a folder's
    kDevice,                   // the name is a device's (/dev/zero, a terminal), which is not read
    kSocket,                   // the name is a socket's, which is not read
    kPipeWithoutWriter,        // a named pipe that no program writes to: read, it would wait for ever
    kUnreadable,               // the bytes could not be read for another reason
    kTooLarge,                 // larger than any picture or script read whole
    kNoKeys,                   // a picture without keys: not saved by this program
    kCutOff,                   // a picture that ends before its last chunk
    kDamagedPicture,           // a chunk of no valid type or a wrong check sum, or no header first
    kDamagedKeys,              // the keys chunk of a picture cannot be read, is over-long or twice there
    kKeysNotAScript,           // a picture's keys are no key script at line and column
    kNeitherPictureNorScript,  // no PNG file, and no key script from line and column on
  };
  Cause cause = Cause::kUnreadable;
  std::string reason;  // in English, without the file's name
  // Where a script stops being one, for kKeysNotAScript and
  // kNeitherPictureNorScript; 0 otherwise.
  int line = 0;
  int column = 0;

  // The one line that tells what is wrong with the file called name.
  std::string Line(std::string_view name) const;

  // The same in Japanese, without the file's name, for the class table and
  // the page.
  std::string JapaneseLine() const;
};

// The keys of a file, or why there are none.
struct KeysFile {
  std::unique_ptr<KeyScript> keys;  // empty when fault holds
  KeysOrigin origin = KeysOrigin::kScript;
  std::optional<KeysFault> fault;
};

// The keys of the file at path, a key script or a saved picture as its first
// bytes say. Only a regular file or a named pipe is read: a device or a
// socket is refused without being opened, and a named pipe only when a
// program holds it open for writing (then it is read like standard input,
// waiting for what that program writes); one that no program writes to is
// refused at once rather than waited on.
KeysFile ReadKeysFile(const std::string& path, ScriptReading reading);

// The same from input that is already open (standard input).
KeysFile ReadKeys(std::unique_ptr<ByteInput> input, ScriptReading reading);

// The same from the bytes of a file already in memory, read whole.
KeysFile KeysOfBytes(std::string_view bytes);

// How an error of a script of the given origin reads as a fault of its file.
KeysFault FaultOf(const ScriptError& error, KeysOrigin origin);

}  // namespace io
