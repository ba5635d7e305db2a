/*
 * Every Read gives 0 at the end of its bytes, which is what moves JoinedInput on to its rest and
 * stops the loop in ReadAtMost.
 */
#include "io/byte_input.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace io {

std::optional<std::size_t> StringInput::Read(char* buffer, std::size_t size, std::string*) {
  const std::size_t n = std::min(size, bytes_.size() - pos_);
  std::memcpy(buffer, bytes_.data() + pos_, n);
  pos_ += n;
  return n;
}

std::optional<std::size_t> DescriptorInput::Read(char* buffer, std::size_t size, std::string* error) {
  for (;;) {
    const ssize_t n = ::read(fd_, buffer, size);
    if (n >= 0) return std::size_t(n);
    // A signal came before any byte was read, so asking again loses nothing.
    if (errno == EINTR) continue;
    if (error != nullptr) *error = std::strerror(errno);
    return std::nullopt;
  }
}

std::optional<std::size_t> JoinedInput::Read(char* buffer, std::size_t size, std::string* error) {
  const std::optional<std::size_t> n = head_.Read(buffer, size, error);
  // StringInput always returns a count, so n holds a value here.
  if (*n > 0) return n;
  return rest_->Read(buffer, size, error);
}

std::optional<std::string> ReadAtMost(ByteInput& input, std::size_t limit, std::string* error) {
  std::string out;
  char block[65536];
  while (out.size() <= limit) {
    // With limit 10 and 8 bytes held, want is 3; an eleventh byte ends the loop.
    const std::size_t want = std::min(sizeof block, limit + 1 - out.size());
    const std::optional<std::size_t> n = input.Read(block, want, error);
    if (!n) return std::nullopt;
    if (*n == 0) break;
    out.append(block, *n);
  }
  return out;
}

}  // namespace io
