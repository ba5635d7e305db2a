#pragma once

#include <cstddef>
#include <string_view>

namespace screen {

// Receives one line per screen operation when tracing is on.
//
// A tracer that keeps the trace as bytes (the trace writer) may lend the
// recorder the free end of its buffer: the recorder then writes each line
// there itself, followed by its newline, with no call at all, which is most
// of what a traced key press costs. A line that finds too little room, and
// every line of a tracer that lends none, comes through Line.
class Tracer {
 public:
  // Which lines a tracer takes.
  enum class Takes {
    kEveryLine,
    // PRINT and CLS alone: what a tracer that watches the text of a run
    // (the class table) looks at; the recorder spends nothing on the rest.
    kPrintsAndClears,
  };

  explicit Tracer(Takes takes = Takes::kEveryLine) : takes_(takes) {}
  virtual ~Tracer() = default;
  Tracer(const Tracer&) = delete;
  Tracer& operator=(const Tracer&) = delete;

  Takes takes() const { return takes_; }
  // One line, without its newline.
  virtual void Line(std::string_view line) = 0;

  // Where the next n bytes of lines may be written, or nullptr when the
  // tracer has no room for them (or lends none): the line goes to Line.
  char* Room(std::size_t n) const { return std::size_t(end_ - next_) >= n ? next_ : nullptr; }
  // Says that the lines written from Room's pointer end at end, which lies
  // within the room asked for.
  void Wrote(char* end) { next_ = end; }

 protected:
  // Lends [next, end) for lines to be written into; (nullptr, nullptr) lends
  // nothing.
  void Lend(char* next, char* end) {
    next_ = next;
    end_ = end;
  }
  // The end of what has been written into the lent bytes.
  char* next() const { return next_; }

 private:
  Takes takes_;
  char* next_ = nullptr;
  char* end_ = nullptr;
};

}  // namespace screen
