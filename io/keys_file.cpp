#include "io/keys_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "io/png_chunks.h"

namespace io {

namespace {

// The eight bytes that tell a saved picture from a key script.
constexpr std::size_t kSignatureBytes = 8;
// A file read whole is held to the bound of a picture, far beyond any script
// typed by hand or saved.
constexpr const char* kScriptTooLong = "longer than any script a lesson can be typed from";

// A file opened here, closed when the last of its keys is read.
class OwnedFileInput : public ByteInput {
 public:
  explicit OwnedFileInput(int fd) : fd_(fd), input_(fd) {}
  ~OwnedFileInput() override { close(fd_); }
  OwnedFileInput(const OwnedFileInput&) = delete;
  OwnedFileInput& operator=(const OwnedFileInput&) = delete;
  std::optional<std::size_t> Read(char* buffer, std::size_t size, std::string* error) override {
    return input_.Read(buffer, size, error);
  }

 private:
  int fd_;
  DescriptorInput input_;
};

KeysFile Failed(KeysFault::Kind kind, std::string reason, KeysOrigin origin) {
  KeysFile file;
  file.origin = origin;
  file.fault = KeysFault{kind, std::move(reason)};
  return file;
}

// The keys of a script held whole in memory.
KeysFile ParseWhole(std::string_view text, KeysOrigin origin) {
  ScriptError error;
  std::optional<KeyScript> keys = KeyScript::Parse(text, &error);
  KeysFile file;
  file.origin = origin;
  if (keys) {
    file.keys = std::make_unique<KeyScript>(std::move(*keys));
  } else {
    file.fault = FaultOf(error, origin);
  }
  return file;
}

// The keys a picture carries, its bytes whole in memory.
KeysFile KeysOfPicture(std::string_view png) {
  std::string why;
  const std::optional<std::string> text = KeysOfPng(png, &why);
  if (!text) return Failed(KeysFault::Kind::kContent, std::move(why), KeysOrigin::kPicture);
  return ParseWhole(*text, KeysOrigin::kPicture);
}

}  // namespace

std::string KeysFault::Line(std::string_view name) const {
  switch (kind) {
    case Kind::kRead:
      return "cannot read " + std::string(name) + ": " + reason;
    case Kind::kPosition:
      return std::string(name) + ":" + reason;
    case Kind::kContent:
      break;
  }
  return std::string(name) + ": " + reason;
}

KeysFault FaultOf(const ScriptError& error, KeysOrigin origin) {
  if (error.kind == ScriptError::Kind::kRead) return {KeysFault::Kind::kRead, error.message};
  const std::string at = std::to_string(error.line) + ":" + std::to_string(error.column) + ": " + error.message;
  if (origin == KeysOrigin::kPicture) return {KeysFault::Kind::kContent, "in its keys at " + at};
  return {KeysFault::Kind::kPosition, at};
}

KeysFile ReadKeys(std::unique_ptr<ByteInput> input, ScriptReading reading) {
  // The first bytes say which it is; a pipe may give them a few at a time.
  std::string head;
  while (head.size() < kSignatureBytes) {
    char block[kSignatureBytes];
    std::string why;
    const std::optional<std::size_t> n = input->Read(block, kSignatureBytes - head.size(), &why);
    if (!n) return Failed(KeysFault::Kind::kRead, std::move(why), KeysOrigin::kScript);
    if (*n == 0) break;
    head.append(block, *n);
  }
  const KeysOrigin origin = StartsWithPngSignature(head) ? KeysOrigin::kPicture : KeysOrigin::kScript;
  if (origin == KeysOrigin::kScript && reading == ScriptReading::kAsNeeded) {
    KeysFile file;
    file.keys = std::make_unique<KeyScript>(std::make_unique<JoinedInput>(std::move(head), std::move(input)));
    return file;
  }

  // A picture is small, and a script read whole is held to the same bound;
  // past it the replay names the picture's bound, the window the script's.
  std::string why;
  const std::optional<std::string> rest = ReadAtMost(*input, kMaxPictureFileBytes - head.size(), &why);
  if (!rest) return Failed(KeysFault::Kind::kRead, std::move(why), origin);
  std::string bytes = std::move(head);
  bytes += *rest;
  if (origin == KeysOrigin::kPicture && reading == ScriptReading::kAsNeeded) return KeysOfPicture(bytes);
  if (bytes.size() > kMaxPictureFileBytes) {
    return Failed(KeysFault::Kind::kContent, kScriptTooLong, origin);
  }
  return KeysOfBytes(bytes);
}

KeysFile ReadKeysFile(const std::string& path, ScriptReading reading) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Failed(KeysFault::Kind::kRead, std::strerror(errno), KeysOrigin::kScript);
  return ReadKeys(std::make_unique<OwnedFileInput>(fd), reading);
}

KeysFile KeysOfBytes(std::string_view bytes) {
  if (StartsWithPngSignature(bytes)) return KeysOfPicture(bytes);
  if (bytes.size() > kMaxPictureFileBytes) {
    return Failed(KeysFault::Kind::kContent, kScriptTooLong, KeysOrigin::kScript);
  }
  return ParseWhole(bytes, KeysOrigin::kScript);
}

}  // namespace io
