#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "screen/tracer.h"

namespace io {

// Writes lines, each newline-terminated, to a file descriptor through a large
// buffer of its own: no lock and no flush per line, so that a trace of
// millions of lines costs little more than making them. The first write error
// is kept and the lines after it are dropped; the owner asks failed() and
// reports error().
class TraceWriter : public screen::Tracer {
 public:
  static constexpr std::size_t kBufferBytes = std::size_t(1) << 20;

  // Writes to fd, which the writer does not close.
  explicit TraceWriter(int fd);
  // Writes what is left; a failure there is lost, so owners call Flush.
  ~TraceWriter() override;

  void Line(std::string_view line) override;

  // Writes out what is buffered; false once any write has failed.
  bool Flush();

  bool failed() const { return !error_.empty(); }
  // Why the writing failed.
  const std::string& error() const { return error_; }

 private:
  void Write(std::string_view bytes);

  int fd_;
  std::string buffer_;
  std::string error_;
};

}  // namespace io
