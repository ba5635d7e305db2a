#include "io/trace_writer.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace io {

TraceWriter::TraceWriter(int fd) : fd_(fd) { buffer_.reserve(kBufferBytes); }

TraceWriter::~TraceWriter() { Flush(); }

void TraceWriter::Line(std::string_view line) {
  if (failed()) return;
  if (buffer_.size() + line.size() + 1 > kBufferBytes) {
    Flush();
    // A line longer than the buffer goes out on its own.
    if (line.size() + 1 > kBufferBytes) {
      Write(line);
      Write("\n");
      return;
    }
  }
  buffer_ += line;
  buffer_ += '\n';
}

bool TraceWriter::Flush() {
  Write(buffer_);
  buffer_.clear();
  return !failed();
}

void TraceWriter::Write(std::string_view bytes) {
  while (!bytes.empty() && !failed()) {
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      error_ = std::strerror(errno);
      return;
    }
    bytes.remove_prefix(std::size_t(n));
  }
}

}  // namespace io
