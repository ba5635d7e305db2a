#include "io/keys_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <utility>

#include "io/png_chunks.h"
#include "io/refusal_texts.h"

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

using Cause = KeysFault::Cause;

KeysFile Failed(Cause cause, std::string reason, KeysOrigin origin) {
  KeysFile file;
  file.origin = origin;
  file.fault = KeysFault{cause, std::move(reason)};
  return file;
}

// What the error of a file that could not be opened means to its reader.
Cause CauseOfOpenError(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
      return Cause::kMissing;
    case EACCES:
    case EPERM:
      return Cause::kNotPermitted;
    case EISDIR:
      return Cause::kFolder;
    default:
      return Cause::kUnreadable;
  }
}

// What the picture reader found, in the causes of a file's fault.
Cause CauseOfPicture(PictureFault fault) {
  switch (fault) {
    case PictureFault::kTooLarge:
      return Cause::kTooLarge;
    case PictureFault::kCutOff:
      return Cause::kCutOff;
    case PictureFault::kKeysDamaged:
      return Cause::kDamagedKeys;
    case PictureFault::kNoKeys:
      return Cause::kNoKeys;
    case PictureFault::kNotPng:  // the signature was seen before it was asked
    case PictureFault::kDamaged:
      break;
  }
  return Cause::kDamagedPicture;
}

bool IsReadCause(Cause cause) {
  return cause == Cause::kMissing || cause == Cause::kNotPermitted || cause == Cause::kFolder ||
         cause == Cause::kDevice || cause == Cause::kSocket || cause == Cause::kPipeWithoutWriter ||
         cause == Cause::kUnreadable;
}

// A place in a script in the words of the Japanese lines.
std::string JapanesePlace(int line, int column) {
  return std::to_string(line) + kRefusalLine + std::to_string(column) + kRefusalColumn;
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
  PictureFault fault = PictureFault::kDamaged;
  const std::optional<std::string> text = KeysOfPng(png, &why, &fault);
  if (!text) return Failed(CauseOfPicture(fault), std::move(why), KeysOrigin::kPicture);
  return ParseWhole(*text, KeysOrigin::kPicture);
}

// The English reasons of what is not read, beside the Japanese lines of
// io/refusal_texts.h.
constexpr const char* kDeviceReason = "it is a device, not a file";
constexpr const char* kSocketReason = "it is a socket, not a file";
constexpr const char* kPipeWithoutWriterReason = "it is a pipe that no program writes to";

// Why a file of this type is not read at all, if it is not: a folder, a
// device or a socket. Nothing for a regular file or a named pipe.
std::optional<KeysFile> RefusedKind(mode_t mode) {
  // A folder opens like a file and fails at its first read; told here, it is
  // told for what it is, in the words that read would give.
  if (S_ISDIR(mode)) return Failed(Cause::kFolder, std::strerror(EISDIR), KeysOrigin::kScript);
  if (S_ISCHR(mode) || S_ISBLK(mode)) return Failed(Cause::kDevice, kDeviceReason, KeysOrigin::kScript);
  if (S_ISSOCK(mode)) return Failed(Cause::kSocket, kSocketReason, KeysOrigin::kScript);
  return std::nullopt;
}

// The first bytes of a named pipe opened without waiting, into *head: what a
// writer has written so far, or nothing yet when it has written nothing. A
// pipe that no program holds open for writing reads as its end at once, and
// is refused: there is nothing it could ever give.
std::optional<KeysFile> FirstBytesOfPipe(int fd, std::string* head) {
  char block[kSignatureBytes];
  for (;;) {
    const ssize_t n = read(fd, block, sizeof block);
    if (n > 0) {
      head->assign(block, std::size_t(n));
      return std::nullopt;
    }
    if (n == 0) return Failed(Cause::kPipeWithoutWriter, kPipeWithoutWriterReason, KeysOrigin::kScript);
    if (errno == EAGAIN || errno == EWOULDBLOCK) return std::nullopt;  // a writer, with nothing written yet
    if (errno != EINTR) {
      const int error = errno;
      return Failed(Cause::kUnreadable, std::strerror(error), KeysOrigin::kScript);
    }
  }
}

}  // namespace

std::string KeysFault::Line(std::string_view name) const {
  if (IsReadCause(cause)) return "cannot read " + std::string(name) + ": " + reason;
  // A script's own fault reads as a compiler's does: name:line:column.
  if (cause == Cause::kNeitherPictureNorScript) return std::string(name) + ":" + reason;
  return std::string(name) + ": " + reason;
}

std::string KeysFault::JapaneseLine() const {
  switch (cause) {
    case Cause::kMissing:
      return kRefusalMissing;
    case Cause::kNotPermitted:
      return kRefusalNotPermitted;
    case Cause::kFolder:
      return kRefusalFolder;
    case Cause::kDevice:
      return kRefusalDevice;
    case Cause::kSocket:
      return kRefusalSocket;
    case Cause::kPipeWithoutWriter:
      return kRefusalPipeWithoutWriter;
    case Cause::kUnreadable:
      return kRefusalUnreadable;
    case Cause::kTooLarge:
      return kRefusalTooLarge;
    case Cause::kNoKeys:
      return kRefusalNoKeys;
    case Cause::kCutOff:
      return kRefusalCutOff;
    case Cause::kDamagedPicture:
      return kRefusalDamagedPicture;
    case Cause::kDamagedKeys:
      return kRefusalDamagedKeys;
    case Cause::kKeysNotAScript:
      return kRefusalKeysNotAScriptBefore + JapanesePlace(line, column) + kRefusalKeysNotAScriptAfter;
    case Cause::kNeitherPictureNorScript:
      break;
  }
  return kRefusalNeitherBefore + JapanesePlace(line, column) + kRefusalNeitherAfter;
}

KeysFault FaultOf(const ScriptError& error, KeysOrigin origin) {
  if (error.kind == ScriptError::Kind::kRead) return {Cause::kUnreadable, error.message};
  const std::string at = std::to_string(error.line) + ":" + std::to_string(error.column) + ": " + error.message;
  if (origin == KeysOrigin::kPicture) return {Cause::kKeysNotAScript, "in its keys at " + at, error.line, error.column};
  return {Cause::kNeitherPictureNorScript, at, error.line, error.column};
}

KeysFile ReadKeys(std::unique_ptr<ByteInput> input, ScriptReading reading) {
  // The first bytes say which it is; a pipe may give them a few at a time.
  std::string head;
  while (head.size() < kSignatureBytes) {
    char block[kSignatureBytes];
    std::string why;
    const std::optional<std::size_t> n = input->Read(block, kSignatureBytes - head.size(), &why);
    if (!n) return Failed(Cause::kUnreadable, std::move(why), KeysOrigin::kScript);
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
  if (!rest) return Failed(Cause::kUnreadable, std::move(why), origin);
  std::string bytes = std::move(head);
  bytes += *rest;
  if (origin == KeysOrigin::kPicture && reading == ScriptReading::kAsNeeded) return KeysOfPicture(bytes);
  if (bytes.size() > kMaxPictureFileBytes) {
    return Failed(Cause::kTooLarge, kScriptTooLong, origin);
  }
  return KeysOfBytes(bytes);
}

KeysFile ReadKeysFile(const std::string& path, ScriptReading reading) {
  // What the name is, told before it is opened: opening a device may act on
  // it (a terminal, a tape), and opening a named pipe may wait.
  struct stat named {};
  if (stat(path.c_str(), &named) != 0) {
    const int error = errno;
    return Failed(CauseOfOpenError(error), std::strerror(error), KeysOrigin::kScript);
  }
  if (std::optional<KeysFile> refused = RefusedKind(named.st_mode)) return std::move(*refused);
  // Never waiting, so that a pipe without a writer cannot hold the program.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    const int error = errno;
    return Failed(CauseOfOpenError(error), std::strerror(error), KeysOrigin::kScript);
  }
  auto input = std::make_unique<OwnedFileInput>(fd);
  // The name may have been given to something else in between; what counts
  // is what was opened.
  struct stat opened {};
  if (fstat(fd, &opened) != 0) {
    const int error = errno;
    return Failed(Cause::kUnreadable, std::strerror(error), KeysOrigin::kScript);
  }
  if (std::optional<KeysFile> refused = RefusedKind(opened.st_mode)) return std::move(*refused);
  std::string head;
  if (S_ISFIFO(opened.st_mode)) {
    std::optional<KeysFile> refused = FirstBytesOfPipe(fd, &head);
    if (refused) return std::move(*refused);
  }
  // From here on the file is read as any other: a pipe waits for its writer.
  const int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    const int error = errno;
    return Failed(Cause::kUnreadable, std::strerror(error), KeysOrigin::kScript);
  }
  if (head.empty()) return ReadKeys(std::move(input), reading);
  return ReadKeys(std::make_unique<JoinedInput>(std::move(head), std::move(input)), reading);
}

KeysFile KeysOfBytes(std::string_view bytes) {
  if (StartsWithPngSignature(bytes)) return KeysOfPicture(bytes);
  if (bytes.size() > kMaxPictureFileBytes) {
    return Failed(Cause::kTooLarge, kScriptTooLong, KeysOrigin::kScript);
  }
  return ParseWhole(bytes, KeysOrigin::kScript);
}

}  // namespace io
