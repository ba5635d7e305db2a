#pragma once

#include <cstdio>

#include "screen/tracer.h"

namespace io {

// Writes each trace line to a stdio stream, newline-terminated.
class TraceWriter : public screen::Tracer {
 public:
  explicit TraceWriter(std::FILE* out) : out_(out) {}
  void Line(std::string_view line) override {
    std::fwrite(line.data(), 1, line.size(), out_);
    std::fputc('\n', out_);
  }

 private:
  std::FILE* out_;
};

}  // namespace io
