#pragma once

#include <cstddef>
#include <cstdint>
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
  void PsLOCATE(int column, int row) {
    cursor_column_ = ClampPosition(column);
    cursor_row_ = ClampPosition(row);
    if (tracer_ != nullptr) TraceLocate(column, row);
  }
  // Sets the colour of later text.
  void PsCOLOR(Color colour);
  // Starts an output at the cursor.
  void PsPRINTs() {
    print_items_ = 0;
    last_separator_ = Separator::kLast;
  }
  // Prints a number item.
  void PsPRINT4(float number, Separator separator);
  // Prints a text item.
  void PsPRINT5(Separator separator, const Cp932String& text) {
    Print(text);
    last_separator_ = separator;
  }
  // Ends the output; the cursor moves to the start of the next row.
  void PsPRINTend() {
    if (tracer_ != nullptr) TracePrint();
    print_items_ = 0;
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
    if (!key.empty() && tracer_ != nullptr) TraceKey(key);
    return key;
  }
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

  // The core's side of InputSink: the queue the host fills. A vector read
  // from a moving head, emptied whenever the lesson has taken everything:
  // a headless host puts one key in and the lesson takes it on every press,
  // which costs a store and a compare each way.
  class Queue final : public InputSink {
   public:
    void PushKey(Key key) override {
      if (!key.empty()) Push({key});
    }
    void RequestPicture() override { Push({Key()}); }
    bool pending() const override { return !empty(); }
    bool empty() const { return head_ == inputs_.size(); }
    const Input& front() const { return inputs_[head_]; }
    void pop() {
      if (++head_ == inputs_.size()) {
        inputs_.clear();
        head_ = 0;
      }
    }

   private:
    // Taken inputs are let go of once they are most of the vector, so that
    // a host that never lets the queue run dry does not make it grow.
    static constexpr std::size_t kMostTaken = 64;

    void Push(Input input) {
      if (head_ > kMostTaken && 2 * head_ > inputs_.size()) {
        inputs_.erase(inputs_.begin(), inputs_.begin() + std::ptrdiff_t(head_));
        head_ = 0;
      }
      inputs_.push_back(input);
    }

    std::vector<Input> inputs_;
    std::size_t head_ = 0;  // the oldest input not yet taken
  };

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
    if (wait == Wait::kNone && !shows_frames_) {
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
    while (!queue_.empty() && queue_.front().key.empty()) TakePicture();
  }
  // Takes the picture at the head of the queue.
  void TakePicture();
  // Brings the composed frame up to date; returns the pixels that changed.
  Rect UpdateFrame();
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
    const Key key = queue_.front().key;
    queue_.pop();
    // Every key reaches the lesson here, the key reads and the line input
    // alike.
    typed_.Add(key);
    return key;
  }

  void Print(const Cp932String& text) {
    cursor_column_ = ClampPosition(text_.Write(cursor_column_, cursor_row_, text, text_color_));
    if (tracer_ != nullptr) TracePrintItem(text);
  }
  // The trace lines of the operations above, kept out of the way of the
  // untraced runs.
  void TraceLocate(int column, int row);
  void TracePrintItem(const Cp932String& text);
  void TracePrint();
  void TraceKey(Key key);
  void TraceCircle(float x, float y, float r, Color colour);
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
  // The escaped UTF-8 of the output under way, for the trace. An output of
  // one item (the prompt printed again on every press) is only counted: its
  // text stays in print_escapes_, and its line is kept by print_line_.
  int print_items_ = 0;
  std::string print_trace_;  // the items so far, once there are two
  EscapedUtf8Cache print_escapes_;
  // Trace lines the lesson makes again on every press of a side, kept with
  // what they were made from: the key's line (a side is a run of one key),
  // the prompt's LOCATE and PRINT, and the numbers of the ring. An empty
  // line is one not made yet.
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
  bool line_cut_ = false;  // a key was left out since the row was full

  // The frame as last handed to the host, and what may differ from it now.
  Bitmap frame_{kScreenWidth, kScreenHeight};
  Bitmap scratch_{kScreenWidth, kScreenHeight};
  Rect touched_ = kScreenRect;
};

}  // namespace screen
