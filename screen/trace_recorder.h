#pragma once

#include <cstdint>
#include <string>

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

class TraceRecorder {
 public:
  // Lines go to tracer from now on; nullptr turns the trace off.
  void SetTracer(Tracer* tracer) { tracer_ = tracer; }
  // Whether a trace is being written; nothing else may be called without.
  bool on() const { return tracer_ != nullptr; }

  // CLS.
  void Cls() { tracer_->Line(line_.Start("CLS").view()); }
  // LINE from (x1, y1) to (x2, y2).
  void Line(float x1, float y1, float x2, float y2, picture::Color colour);
  // CIRCLE of radius r around (x, y).
  void Circle(float x, float y, float r, picture::Color colour);
  // SYMBOL: text drawn at (x, y) at a scale.
  void Symbol(float x, float y, int scale_x, int scale_y, picture::Color colour, const picture::Cp932String& text);
  // LOCATE of the cursor.
  void Locate(int column, int row);
  // COLOR, as the lesson asked for it (valid or not).
  void SetColor(picture::Color colour);
  // Starts an output: the PRINT line gathers the items from here.
  void BeginOutput() { print_items_ = 0; }
  // One printed item of the output under way.
  void PrintItem(const picture::Cp932String& text);
  // PRINT of the items since BeginOutput; the output is ended.
  void EndOutput();
  // KEY: a key the lesson read.
  void TakenKey(Key key);
  // INPUT: the number a line input stored.
  void Input(const picture::Cp932String& prompt, float value);
  // BEEP.
  void Beep() { tracer_->Line(line_.Start("BEEP").view()); }
  // END.
  void End() { tracer_->Line(line_.Start("END").view()); }

 private:
  Tracer* tracer_ = nullptr;
  TraceLine line_;  // the line being put together
  // The escaped UTF-8 of the output under way. An output of one item (the
  // prompt printed again on every press) is only counted: its text stays in
  // print_escapes_, and its line is kept by print_line_.
  int print_items_ = 0;
  std::string print_trace_;  // the items so far, once there are two
  EscapedUtf8Cache print_escapes_;
  // Lines kept with what they were made from; an empty line is one not made
  // yet.
  Key traced_key_;
  std::string key_line_;
  int located_column_ = 0;
  int located_row_ = 0;
  std::string locate_line_;
  uint64_t print_line_version_ = 0;  // of print_escapes_, when print_line_ was made
  std::string print_line_;
  KeptNumber ring_x_;
  KeptNumber ring_y_;
  KeptNumber ring_radius_;
};

}  // namespace screen
