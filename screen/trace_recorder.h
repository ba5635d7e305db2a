#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "picture/color.h"
#include "picture/cp932.h"
#include "screen/keys.h"
#include "screen/trace_line.h"
#include "screen/tracer.h"

// The trace of a run: one line for every screen operation, handed to a
// Tracer. It also keeps the lines the lesson makes again on every press of a
// side (the key's line, the prompt's LOCATE and PRINT, the numbers of the
// ring), so that tracing a press costs little more than copying them. It
// only writes lines: it neither draws nor decides anything, and with no
// tracer it is never called.

namespace screen {

// A line made once and handed on again for as long as what it was made from
// stays. It is kept with its newline; a short one also in an array of a
// fixed size, which is copied whole, a few moves rather than a call.
class KeptLine {
 public:
  // The size of the array, which lines up to that long with their newline
  // fill; the room a short line needs.
  static constexpr std::size_t kShortBytes = 32;

  bool empty() const { return bytes_.empty(); }
  bool short_line() const { return bytes_.size() <= kShortBytes; }
  // The line with its newline.
  std::string_view bytes() const { return bytes_; }
  // The line alone.
  std::string_view line() const { return {bytes_.data(), bytes_.size() - 1}; }
  // The array of a short line: kShortBytes bytes, the line and its newline
  // first.
  const char* short_bytes() const { return short_; }

  // Keeps line from now on.
  void Keep(std::string_view line) {
    bytes_.assign(line);
    bytes_ += '\n';
    if (short_line()) std::memcpy(short_, bytes_.data(), bytes_.size());
  }

 private:
  std::string bytes_;  // empty for none yet
  char short_[kShortBytes] = {};
};

class TraceRecorder {
 public:
  // Lines go to tracer from now on; nullptr turns the trace off.
  void SetTracer(Tracer* tracer) {
    tracer_ = tracer;
    every_line_ = tracer != nullptr && tracer->takes() == Tracer::Takes::kEveryLine;
  }
  // Whether a trace is being written; nothing else may be called without.
  bool on() const { return tracer_ != nullptr; }

  // CLS.
  void Cls() { Put("CLS"); }
  // LINE from (x1, y1) to (x2, y2).
  void Line(float x1, float y1, float x2, float y2, picture::Color colour);
  // CIRCLE of radius r around (x, y).
  void Circle(float x, float y, float r, picture::Color colour);
  // SYMBOL: text drawn at (x, y) at a scale.
  void Symbol(float x, float y, int scale_x, int scale_y, picture::Color colour, const picture::Cp932String& text);
  // LOCATE of the cursor.
  void Locate(int column, int row) {
    if (!every_line_) return;
    if (locate_line_.empty() || column != located_column_ || row != located_row_) LocateAnew(column, row);
    Put(locate_line_);
  }
  // COLOR, as the lesson asked for it (valid or not).
  void SetColor(picture::Color colour);
  // Starts an output: the PRINT line gathers the items from here.
  void BeginOutput() { print_items_ = 0; }
  // One printed item of the output under way.
  void PrintItem(const picture::Cp932String& text) {
    // The first item, the text of last time: what the escapes hold already.
    if (print_items_ == 0 && print_escapes_.Holds(text)) {
      print_items_ = 1;
      return;
    }
    PrintItemAnew(text);
  }
  // PRINT of the items since BeginOutput; the output is ended.
  void EndOutput() {
    if (print_items_ == 1 && !print_line_.empty() && print_line_version_ == print_escapes_.version()) {
      Put(print_line_);
      print_items_ = 0;
      return;
    }
    EndOutputAnew();
  }
  // KEY: a key the lesson read.
  void TakenKey(Key key) {
    if (!every_line_) return;
    if (key_line_.empty() || !(key == traced_key_)) TakenKeyAnew(key);
    Put(key_line_);
  }
  // INPUT: the number a line input stored.
  void Input(const picture::Cp932String& prompt, float value);
  // BEEP.
  void Beep() {
    if (every_line_) Put("BEEP");
  }
  // END.
  void End() {
    if (every_line_) Put("END");
  }

 private:
  // The longest line of words and numbers alone: LINE, four numbers and a
  // colour.
  static constexpr std::size_t kLongestNumberLine = 4 + 4 * (1 + kNumberChars) + 1 + kIntChars;

  // What the calls above do when their kept line will not do.
  void LocateAnew(int column, int row);
  void PrintItemAnew(const picture::Cp932String& text);
  void EndOutputAnew();
  void TakenKeyAnew(Key key);

  // Hands the line on: into the tracer's room with its newline, else
  // through Line.
  void Put(std::string_view line) {
    if (char* out = tracer_->Room(line.size() + 1)) {
      std::memcpy(out, line.data(), line.size());
      out[line.size()] = '\n';
      tracer_->Wrote(out + line.size() + 1);
    } else {
      tracer_->Line(line);
    }
  }
  // Hands on a kept line: a short one as its whole array.
  void Put(const KeptLine& kept) {
    if (kept.short_line()) {
      if (char* out = tracer_->Room(KeptLine::kShortBytes)) {
        std::memcpy(out, kept.short_bytes(), KeptLine::kShortBytes);
        tracer_->Wrote(out + kept.bytes().size());
        return;
      }
    } else if (char* out = tracer_->Room(kept.bytes().size())) {
      std::memcpy(out, kept.bytes().data(), kept.bytes().size());
      tracer_->Wrote(out + kept.bytes().size());
      return;
    }
    tracer_->Line(kept.line());
  }
  // Writes a line of words and numbers by write(LineAt&) where it goes: into
  // the tracer's room when it has some, else into a buffer of the
  // recorder's own for Line.
  template <typename Write>
  void PutNumbers(Write write) {
    if (char* out = tracer_->Room(kLongestNumberLine + 1)) {
      LineAt at(out);
      write(at);
      *at.end() = '\n';
      tracer_->Wrote(at.end() + 1);
    } else {
      LineAt at(numbers_line_);
      write(at);
      tracer_->Line({numbers_line_, std::size_t(at.end() - numbers_line_)});
    }
  }

  Tracer* tracer_ = nullptr;
  bool every_line_ = false;                // whether the tracer takes more than PRINT and CLS
  TraceLine line_;                         // a line of texts being put together
  char numbers_line_[kLongestNumberLine];  // a line of numbers, for a tracer without room
  // The escaped UTF-8 of the output under way. An output of one item (the
  // prompt printed again on every press) is only counted: its text stays in
  // print_escapes_, and its line is kept by print_line_.
  int print_items_ = 0;
  std::string print_trace_;  // the items so far, once there are two
  EscapedUtf8Cache print_escapes_;
  // The text of the last SYMBOL and the prompt of the last INPUT, escaped:
  // a prompt comes again for every side.
  EscapedUtf8Cache symbol_escapes_;
  EscapedUtf8Cache input_escapes_;
  // Lines kept with what they were made from; an empty line is one not made
  // yet.
  Key traced_key_;
  KeptLine key_line_;
  int located_column_ = 0;
  int located_row_ = 0;
  KeptLine locate_line_;
  uint64_t print_line_version_ = 0;  // of print_escapes_, when print_line_ was made
  KeptLine print_line_;
  KeptNumber ring_x_;
  KeptNumber ring_y_;
  KeptNumber ring_radius_;
};

}  // namespace screen
