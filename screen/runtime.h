#pragma once

#include <functional>
#include <memory>

#include "picture/bitmap.h"
#include "picture/color.h"
#include "picture/cp932.h"
#include "picture/text_layer.h"
#include "screen/frame_differ.h"
#include "screen/host_port.h"
#include "screen/input_queue.h"
#include "screen/key_log.h"
#include "screen/keys.h"
#include "screen/line_editor.h"
#include "screen/trace_recorder.h"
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

// The screen runtime: the operations the lesson calls, on the graphics plane
// and the text layer, composed of the parts that do the work: the input
// queue the host fills, the line editor of a number prompt, the trace
// recorder and, for a host that shows frames, the frame differ. The lesson
// calls the operations below and nothing else; the host is reached only
// through its port, from the thread that called Run.
class Runtime {
 public:
  static constexpr int kInitialTextColor = 7;

  explicit Runtime(HostPort& host);

  // Runs the program (the lesson's entry) until it ends or the host stops it.
  // This is the one place where the end of the program arrives.
  Ending Run(const std::function<void()>& program);

  // The operations are named as the lesson's program names them: Ps for a
  // statement, Pf for an operation that gives a value, Pb for the support
  // the program calls between statements.

  // Clears text and graphics.
  void PsCLS();
  // A line from (x1, y1) to (x2, y2).
  void PsLINE(float x1, float y1, float x2, float y2, picture::Color colour);
  // A ring of radius r around (x, y).
  void PsCIRCLE(float x, float y, float r, picture::Color colour);
  // Text drawn into the graphics with its top left corner at (x, y).
  void PsSYMBOL40(float x, float y, int scale_x, int scale_y, picture::Color colour, const picture::Cp932String& text);
  // Moves the text cursor.
  void PsLOCATE(int column, int row) {
    cursor_column_ = ClampPosition(column);
    cursor_row_ = ClampPosition(row);
    if (trace_.on()) trace_.Locate(column, row);
  }
  // Sets the colour of later text.
  void PsCOLOR(picture::Color colour);
  // Starts an output at the cursor.
  void PsPRINTs() {
    trace_.BeginOutput();
    last_separator_ = Separator::kLast;
  }
  // Prints a number item.
  void PsPRINT4(float number, Separator separator);
  // Prints a text item.
  void PsPRINT5(Separator separator, const picture::Cp932String& text) {
    Print(text);
    last_separator_ = separator;
  }
  // Ends the output; the cursor moves to the start of the next row.
  void PsPRINTend() {
    if (trace_.on()) {
      trace_.EndOutput();
    } else {
      trace_.BeginOutput();
    }
    // An output whose last item says another follows leaves the cursor after
    // it; otherwise the output ends its line.
    if (last_separator_ == Separator::kLast) {
      cursor_column_ = 0;
      cursor_row_ = ClampPosition(cursor_row_ + 1);
    }
  }
  // The oldest waiting key, or the empty key. Never waits. A key, not its
  // text: the lesson reads one on every press, and looks at it only through
  // size() and [], which both have.
  Key PfINKEY24() {
    const Key key = TakeKey(Wait::kNone);
    awaiting_key_ = key.empty();
    if (!key.empty() && trace_.on()) trace_.TakenKey(key);
    return key;
  }
  // Shows the prompt at the cursor and opens a line input after it.
  void PsINPUTs(const picture::Cp932String& prompt);
  // Waits until a line holding a number is entered, and stores it.
  void PsINPUT(float& variable);
  // Starts a beep.
  void PsBEEP();
  // Ends the program by unwinding to Run. Never returns.
  [[noreturn]] void PsEND();
  // Services window events; called on every pass of a waiting loop.
  void PbCheckTrapMsg();

  // The picture as shown, text over graphics, as palette indices.
  void Compose(picture::Bitmap& out) const;

  const picture::Bitmap& graphics() const { return graphics_; }
  const picture::TextLayer& text() const { return text_; }
  picture::Color text_color() const { return text_color_; }

  // Every key the lesson has taken so far.
  const KeyLog& typed() const { return typed_; }

  // Every operation is reported to the tracer from now on (nullptr: none).
  void SetTracer(Tracer* tracer) { trace_.SetTracer(tracer); }

 private:
  // Cursor positions are kept within a range where arithmetic on them cannot
  // overflow; anything beyond it is off the layer all the same.
  static constexpr int kFarthestPosition = 100000;
  static int ClampPosition(int v) {
    return v < -kFarthestPosition ? -kFarthestPosition : v > kFarthestPosition ? kFarthestPosition : v;
  }

  // Hands the host the frame if a pixel changed, takes pictures that are
  // due, and services the host; stops the program if the host says so.
  void Service(Wait wait) {
    // Between statements, with no frames to show, that is the host's call
    // alone: the path of every key a headless host types.
    if (wait == Wait::kNone && !frames_) {
      if (host_.Service(wait, queue_) == HostState::kStop) StopForHost();
      return;
    }
    ServiceShowingOrWaiting(wait);
  }
  // Service while the lesson waits for a key, or for a host that shows
  // frames.
  void ServiceShowingOrWaiting(Wait wait);
  // Unwinds the program to Run: the host said stop.
  [[noreturn]] static void StopForHost();
  // Takes the pictures at the head of the queue: their keys are all taken.
  void TakeDuePictures() {
    while (!queue_.empty() && queue_.picture_first()) TakePicture();
  }
  // Takes the picture at the head of the queue.
  void TakePicture();
  // The next key for the lesson, servicing the host once when none waits;
  // the empty key when none came. (A key rather than an optional one: the
  // lesson takes one on every press, and an optional is passed through
  // memory in pieces.)
  Key TakeKey(Wait wait) {
    // Asking for a key, the lesson is done with the ones before: a picture
    // queued behind them is due, and is never taken for a key.
    TakeDuePictures();
    if (queue_.empty()) {
      Service(wait);
      TakeDuePictures();
    }
    if (queue_.empty()) return Key();
    const Key key = queue_.front();
    queue_.Pop();
    // Every key reaches the lesson here, the key reads and the line input
    // alike.
    typed_.Add(key);
    return key;
  }

  void Print(const picture::Cp932String& text) {
    cursor_column_ = ClampPosition(text_.Write(cursor_column_, cursor_row_, text, text_color_));
    if (trace_.on()) trace_.PrintItem(text);
  }
  void SetTextInput(TextInput mode);
  // Marks the pixels that a drawing around these coordinates may have
  // changed (see PixelsAround); without frames to show nothing reads them.
  void TouchAround(double x1, double y1, double x2, double y2, double margin) {
    if (frames_) frames_->Touch(PixelsAround(x1, y1, x2, y2, margin));
  }

  HostPort& host_;
  // The frame for a host that shows frames; none for one that does not.
  const std::unique_ptr<FrameDiffer> frames_;
  picture::Bitmap graphics_{picture::kScreenWidth, picture::kScreenHeight};
  picture::TextLayer text_;
  picture::Color text_color_{kInitialTextColor};
  int cursor_column_ = 0;
  int cursor_row_ = 0;
  Separator last_separator_ = Separator::kLast;
  InputQueue queue_;
  KeyLog typed_;
  // The lesson's key read found nothing and it has done nothing since: its
  // next PbCheckTrapMsg is a pass of a loop that waits for a key.
  bool awaiting_key_ = false;
  LineEditor line_{text_};
  TextInput text_input_ = TextInput::kOff;
  TraceRecorder trace_;
};

}  // namespace screen
