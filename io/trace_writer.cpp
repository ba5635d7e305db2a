#include "io/trace_writer.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace io {

TraceWriter::TraceWriter(int fd) : fd_(fd), buffer_(new char[kBufferBytes]) {}

TraceWriter::~TraceWriter() { Flush(); }

void TraceWriter::Line(std::string_view line) {
  if (failed()) return;
  if (kBufferBytes - size_ < line.size() + 1) {
    Flush();
    // A line longer than the buffer goes out on its own.
    if (line.size() + 1 > kBufferBytes) {
      Write(line);
      Write("\n");
      return;
    }
  }
  // An empty view may have no data at all, which memcpy must not be given.
  if (!line.empty()) std::memcpy(buffer_.get() + size_, line.data(), line.size());
  buffer_[size_ + line.size()] = '\n';
  size_ += line.size() + 1;
}

bool TraceWriter::Flush() {
  Write({buffer_.get(), size_});
  size_ = 0;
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
