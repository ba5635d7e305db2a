#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "screen/tracer.h"

namespace io {

// Writes lines, each newline-terminated, to a file descriptor through a large
// buffer of its own: no lock and no flush per line, so that a trace of
// millions of lines costs little more than making them. The first write error
// is kept and the lines after it are dropped; the owner asks failed() and
// reports error().
class TraceWriter final : public screen::Tracer {
 public:
  // Large enough that a write costs little per line, small enough to stay in
  // the processor's second-level cache between writes: a buffer of a
  // megabyte made every traced press measurably slower.
  static constexpr std::size_t kBufferBytes = std::size_t(1) << 18;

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
  // The lines not yet written, size_ bytes of them: a plain array, so that
  // a line goes in with one copy and its newline with one store.
  std::unique_ptr<char[]> buffer_;
  std::size_t size_ = 0;
  std::string error_;
};

}  // namespace io
