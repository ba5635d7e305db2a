#pragma once

#include <cstdint>
#include <string>

#include "screen/bitmap.h"
#include "screen/color.h"
#include "screen/cp932.h"
#include "screen/host.h"
#include "screen/keys.h"
#include "screen/text_layer.h"
#include "screen/tracer.h"

namespace screen {

// Whether a printed item is followed by another one in the same output.
enum class Separator {
  kLast = 0,    // the last item; the output ends after it
  kFollow = 2,  // the next item follows directly
};

// The screen runtime core: the graphics plane, the text layer, the key queue
// and the line input, shared by every host. The lesson calls the operations
// below and nothing else.
class Runtime {
 public:
  static constexpr int kInitialTextColor = 7;

  explicit Runtime(Host& host);

  // Clears text and graphics.
  void PsCLS();
  // A line from (x1, y1) to (x2, y2).
  void PsLINE(float x1, float y1, float x2, float y2, Color colour);
  // A ring of radius r around (x, y).
  void PsCIRCLE(float x, float y, float r, Color colour);
  // Text drawn into the graphics with its top left corner at (x, y).
  void PsSYMBOL40(float x, float y, int scale_x, int scale_y, Color colour, const Cp932String& text);
  // Moves the text cursor.
  void PsLOCATE(int column, int row);
  // Sets the colour of later text.
  void PsCOLOR(Color colour);
  // Starts an output at the cursor.
  void PsPRINTs();
  // Prints a number item.
  void PsPRINT4(float number, Separator separator);
  // Prints a text item.
  void PsPRINT5(Separator separator, const Cp932String& text);
  // Ends the output; the cursor moves to the start of the next row.
  void PsPRINTend();
  // The oldest waiting key, or the empty text. Never waits.
  Cp932String PfINKEY24();
  // Shows the prompt at the cursor and opens a line input after it.
  void PsINPUTs(const Cp932String& prompt);
  // Waits until a line holding a number is entered, and stores it.
  void PsINPUT(float& variable);
  // Starts a beep.
  void PsBEEP();
  // Ends the program by unwinding to the host start-up. Never returns.
  [[noreturn]] void PsEND();
  // Services window events; called on every pass of a waiting loop.
  void PbCheckTrapMsg();

  // For hosts: the key queue to push into.
  KeyQueue& keys() { return keys_; }
  // For hosts: whether a line input is open (text input is wanted).
  bool line_input_open() const { return line_open_; }
  // For hosts: grows whenever something visible changes.
  uint64_t frame_serial() const { return frame_serial_; }
  // For hosts: the picture as shown, text over graphics, as palette indices.
  void Compose(Bitmap& out) const;

  const Bitmap& graphics() const { return graphics_; }
  const TextLayer& text() const { return text_; }
  Color text_color() const { return text_color_; }

  // Every operation is reported to the tracer from now on (nullptr: none).
  void SetTracer(Tracer* tracer) { tracer_ = tracer; }

 private:
  void Print(const Cp932String& text);
  void Trace(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // Handles one key of an open line input; true once a number is stored.
  bool TakeLineKey(const Cp932String& key, float& variable);
  void ClearEcho();
  void Changed() { ++frame_serial_; }

  Host& host_;
  Tracer* tracer_ = nullptr;
  Bitmap graphics_{kScreenWidth, kScreenHeight};
  TextLayer text_;
  KeyQueue keys_;
  Color text_color_{kInitialTextColor};
  int cursor_column_ = 0;
  int cursor_row_ = 0;
  std::string print_trace_;  // UTF-8 of the output under way, for the trace
  Separator last_separator_ = Separator::kLast;
  bool lesson_polling_ = false;

  bool line_open_ = false;
  Cp932String prompt_;
  int echo_column_ = 0;  // first column after the prompt
  int echo_row_ = 0;
  Cp932String line_;
  uint64_t frame_serial_ = 0;
};

}  // namespace screen
