#pragma once

#include <string_view>

namespace screen {

// Receives one line per screen operation when tracing is on.
class Tracer {
 public:
  virtual ~Tracer() = default;
  virtual void Line(std::string_view line) = 0;
};

}  // namespace screen
