#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "screen/bitmap.h"
#include "screen/color.h"
#include "screen/cp932.h"
#include "screen/host_port.h"
#include "screen/key_log.h"
#include "screen/keys.h"
#include "screen/text_layer.h"
#include "screen/trace_line.h"
#include "screen/tracer.h"

namespace screen {

// Whether a printed item is followed by another one in the same output.
enum class Separator {
  kLast = 0,    // the last item; the output ends after it
  kFollow = 2,  // the next item follows directly
};

// How a run of the program ended.
enum class Ending {
  kEnded,    // the program ended itself (PsEND)
  kStopped,  // the host stopped it: the window was closed, or input ran out
};

// The screen runtime core: the graphics plane, the text layer, the key queue
// and the line input, shared by every host. The lesson calls the operations
// below and nothing else; the host is reached only through its port.
class Runtime {
 public:
  static constexpr int kInitialTextColor = 7;

  explicit Runtime(HostPort& host);

  // Runs the program (the lesson's entry) until it ends or the host stops it.
  // This is the one place where the end of the program arrives.
  Ending Run(const std::function<void()>& program);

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
  // The oldest waiting key, or the empty key. Never waits. A key, not its
  // text: the lesson reads one on every press, and looks at it only through
  // size() and [], which both have.
  Key PfINKEY24();
  // Shows the prompt at the cursor and opens a line input after it.
  void PsINPUTs(const Cp932String& prompt);
  // Waits until a line holding a number is entered, and stores it.
  void PsINPUT(float& variable);
  // Starts a beep.
  void PsBEEP();
  // Ends the program by unwinding to Run. Never returns.
  [[noreturn]] void PsEND();
  // Services window events; called on every pass of a waiting loop.
  void PbCheckTrapMsg();

  // The picture as shown, text over graphics, as palette indices.
  void Compose(Bitmap& out) const;

  const Bitmap& graphics() const { return graphics_; }
  const TextLayer& text() const { return text_; }
  Color text_color() const { return text_color_; }

  // Every key the lesson has taken so far.
  const KeyLog& typed() const { return typed_; }

  // Every operation is reported to the tracer from now on (nullptr: none).
  void SetTracer(Tracer* tracer) { tracer_ = tracer; }

 private:
  // What the host put in: a key, or the place of a picture among the keys.
  struct Input {
    Key key;  // empty for a picture
  };

  // The core's side of InputSink: the queue the host fills.
  class Queue : public InputSink {
   public:
    void PushKey(Key key) override {
      if (!key.empty()) inputs_.push_back({key});
    }
    void RequestPicture() override { inputs_.push_back({Key()}); }
    bool pending() const override { return !inputs_.empty(); }
    bool empty() const { return inputs_.empty(); }
    const Input& front() const { return inputs_.front(); }
    void pop() { inputs_.pop_front(); }

   private:
    std::deque<Input> inputs_;
  };

  // Hands the host the frame if a pixel changed, takes pictures that are
  // due, and services the host; stops the program if the host says so.
  void Service(Wait wait);
  // Takes the pictures at the head of the queue: their keys are all taken.
  void TakeDuePictures();
  // Brings the composed frame up to date; returns the pixels that changed.
  Rect UpdateFrame();
  // The next key for the lesson, servicing the host once when none waits;
  // the empty key when none came. (A key rather than an optional one: the
  // lesson takes one on every press, and an optional is passed through
  // memory in pieces.)
  Key TakeKey(Wait wait);

  void Print(const Cp932String& text);
  // KeyName of the key, for its trace line.
  const std::string& TracedName(Key key);
  // Handles one key of an open line input; true once a number is stored.
  bool TakeLineKey(Key key, float& variable);
  // Beeps, empties the line and its echo: the line is typed again.
  void RefuseLine();
  void ClearEcho();
  // What the row shows of a typed key.
  static Cp932String EchoOf(Key key);
  // The columns the typed line takes on the row.
  int EchoWidth() const;
  static Rect PixelBounds(double x1, double y1, double x2, double y2, double margin);
  void SetTextInput(TextInput mode);
  // Marks the graphics pixels that a drawing around these coordinates may
  // have changed (see PixelBounds).
  void TouchAround(double x1, double y1, double x2, double y2, double margin);

  HostPort& host_;
  const bool shows_frames_;
  Tracer* tracer_ = nullptr;
  Bitmap graphics_{kScreenWidth, kScreenHeight};
  TextLayer text_;
  Queue queue_;
  KeyLog typed_;
  Color text_color_{kInitialTextColor};
  int cursor_column_ = 0;
  int cursor_row_ = 0;
  TraceLine trace_;  // the trace line being put together
  std::string print_trace_;  // escaped UTF-8 of the output under way, for the trace
  EscapedUtf8Cache print_escapes_;
  // The name of the key traced last, kept: a side is a run of one key.
  Key traced_key_;
  std::string traced_key_name_ = KeyName(Cp932String());
  Separator last_separator_ = Separator::kLast;
  // The lesson's key read found nothing and it has done nothing since: its
  // next PbCheckTrapMsg is a pass of a loop that waits for a key.
  bool awaiting_key_ = false;

  bool line_open_ = false;
  TextInput text_input_ = TextInput::kOff;
  Cp932String prompt_;
  int echo_column_ = 0;  // first column after the prompt
  int echo_row_ = 0;
  std::vector<Key> line_;  // the keys of the line typed so far
  bool line_cut_ = false;   // a key was left out since the row was full

  // The frame as last handed to the host, and what may differ from it now.
  Bitmap frame_{kScreenWidth, kScreenHeight};
  Bitmap scratch_{kScreenWidth, kScreenHeight};
  Rect touched_ = kScreenRect;
};

}  // namespace screen
