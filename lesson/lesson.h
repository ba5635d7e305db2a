#pragma once

#include "lesson/lesson_state.h"
#include "picture/cp932.h"
#include "screen/runtime.h"

namespace lesson {

// The exterior-angle lesson. One instance runs one lesson on the runtime it is
// given and keeps all of the lesson's state; several can run one after another
// in one process.
class Lesson {
 public:
  explicit Lesson(screen::Runtime& screen) : screen_(screen) {}

  // The lesson's entry: fills the labels and runs attempts until the student
  // ends the program, which unwinds through the runtime's end operation.
  [[noreturn]] void RunLesson();

  // The three routines below are public only so that the tests can look at
  // the label table, the reset and a single marker on their own.

  // Fills the vertex label table, once per run.
  void FillLabels();
  // The reset that opens every attempt.
  void ResetAttempt();
  // Circle, label and extension line at a vertex.
  void DrawVertexMarker(float x, float y, const picture::Cp932String& label, float end_x, float end_y);

  // Read by the tests, the fuzz checks and the benchmarks; written only by
  // the lesson.
  LessonState state;

 private:
  // How a side ended. The lesson's own two names, kept as the lesson has
  // always called them rather than in the kCamelCase of other enumerators.
  enum class SideOutcome {
    SideFixed,  // Enter fixed it; the next angle follows
    Closed,     // the tip came back to A; the attempt ends
  };

  // What the angle prompt gave.
  enum class AngleAnswer {
    kAccepted,    // an angle between 0 and 180 is in KAKU
    kNewAttempt,  // 0 was typed
  };

  // The keys that do something while a side is built.
  enum class SideKey {
    kStretch,  // up arrow
    kShorten,  // down arrow
    kFix,      // Enter
  };

  // ---- The attempt flow ----

  // One attempt; returns when the student asks for a new one.
  void RunAttempt();
  // The instruction screen, the wait for a key, then the question screen.
  void StartAttempt();
  // The two question lines from the given row on, in the question colour.
  void ShowQuestion(int first_row);
  // The angle prompt on the prompt row, asked again while the angle is 180
  // or more.
  AngleAnswer AskAngle();
  // The side report line of side CON with angle KAKU.
  void ReportSide();
  // The hint and the quit prompt after a closed path.
  void EndAttempt();

  // ---- The board ----

  // The grid and the start marker, as both screens of an attempt start show
  // them.
  void DrawBoard();
  // The six grid lines and the baseline.
  void DrawGrid();
  // The marker of A with its first extension line pointing east.
  void DrawStartMarker();

  // ---- The construction of a side ----

  // Turns the heading by KAKU and lets the arrow keys build the side.
  SideOutcome BuildSide();
  // The new side starts at the tip, with length 0.
  void StartSide();
  // Adds KAKU to the heading and works out the side's direction.
  void TurnHeading();
  // Reads keys until one of the side's keys comes; any other is dropped.
  SideKey WaitForSideKey();
  // Leaves a trace dot at the tip and changes the length by one step.
  void StepLength(SideKey key);
  // Puts the tip at the side's length along its direction.
  void MoveTip();
  // Whether the armed closure test finds the tip back at A.
  bool TipIsBackAtA() const;
  // Enter: erases the prompt and marks the vertex at the tip.
  void FixVertex();
  // The side report, the closure signal and the success flag.
  void CloseFigure();
  // The beep and the pause that mark a closed path.
  void SignalClosure();

  // ---- Shared ----

  // One output of a single text at (column, row).
  void PrintAt(int column, int row, const picture::Cp932String& text);
  // The key loop shared by every wait: reads until a key comes.
  KeyRead WaitForKey();

  screen::Runtime& screen_;
};

}  // namespace lesson
