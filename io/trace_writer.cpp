/*
 * Gathers lines at the front of one buffer and lends the room behind them to the recorder. The
 * recorder's position in that room is the only count of bytes waiting. Adding or flushing bytes
 * therefore ends with lending the room anew.
 */
#include "io/trace_writer.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace io {

TraceWriter::TraceWriter(int fd)
    : fd_(fd), pace_(::isatty(fd) ? Pace::kLineByLine : Pace::kInBlocks), buffer_(new char[kBufferBytes]) {
  LendAfter(0);
}

TraceWriter::~TraceWriter() { Flush(); }

void TraceWriter::LendAfter(std::size_t held) {
  if (failed() || pace_ == Pace::kLineByLine) {
    Lend(nullptr, nullptr);
  } else {
    Lend(buffer_.get() + held, buffer_.get() + kBufferBytes);
  }
}

void TraceWriter::Line(std::string_view line) {
  if (failed()) return;
  std::size_t held = Held();
  // The 1 is the newline: with 4 bytes free, a 3-byte line fits and a 4-byte line flushes first.
  if (kBufferBytes - held < line.size() + 1) {
    if (!Flush()) return;
    held = 0;
    // A line longer than the buffer goes out on its own.
    if (line.size() + 1 > kBufferBytes) {
      Write(line);
      Write("\n");
      return;
    }
  }
  // An empty view may have no data at all, which memcpy must not be given.
  if (!line.empty()) std::memcpy(buffer_.get() + held, line.data(), line.size());
  buffer_[held + line.size()] = '\n';
  held += line.size() + 1;
  if (pace_ == Pace::kLineByLine) {
    Write({buffer_.get(), held});
    held = 0;
  }
  LendAfter(held);
}

bool TraceWriter::Flush() {
  Write({buffer_.get(), Held()});
  LendAfter(0);
  return !failed();
}

void TraceWriter::Write(std::string_view bytes) {
  while (!bytes.empty() && !failed()) {
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0) {
      // A signal came before any byte was written, so the same bytes are tried again.
      if (errno == EINTR) continue;
      error_ = std::strerror(errno);
      return;
    }
    bytes.remove_prefix(std::size_t(n));
  }
}

}  // namespace io
