#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "screen/tracer.h"

namespace io {

// Writes lines, each newline-terminated, to a file descriptor through a large
// buffer of its own, which it lends the trace recorder (see screen::Tracer):
// no lock, no call and no flush per line, so that a trace of millions of
// lines costs little more than making them. On a terminal each line is
// written as it comes instead, so that someone typing a script on standard
// input sees each step when it happens. The first write error is kept and
// the lines after it are dropped; the owner asks failed() and reports
// error().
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
  // How the lines go out.
  enum class Pace {
    kInBlocks,    // a buffer at a time
    kLineByLine,  // each as it comes: a terminal
  };

  // The bytes of lines not yet written: those at the start of the buffer
  // before the lent room. Lines going out one by one, or dropped after a
  // failure, leave none.
  std::size_t Held() const { return next() ? std::size_t(next() - buffer_.get()) : 0; }
  // Lends the buffer after the first held bytes, unless lines go out one by
  // one or the writing has failed: then nothing, and every line comes
  // through Line.
  void LendAfter(std::size_t held);
  void Write(std::string_view bytes);

  int fd_;
  Pace pace_;
  std::unique_ptr<char[]> buffer_;
  std::string error_;
};

}  // namespace io
