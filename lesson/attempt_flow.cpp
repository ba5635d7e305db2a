#include "lesson/lesson.h"
#include "lesson/texts.h"

namespace lesson {

using screen::Color;
using screen::Separator;

void Lesson::RunLesson() {
  FillLabels();
  for (;;) RunAttempt();
}

void Lesson::RunAttempt() {
  StartAttempt();
  for (;;) {
    if (AskAngle() == AngleAnswer::kNewAttempt) return;
    if (BuildSide() == SideOutcome::Closed) {
      EndAttempt();
      return;
    }
    ReportSide();
  }
}

void Lesson::StartAttempt() {
  const Texts& texts = LessonTexts();
  screen_.PsCLS();
  ResetAttempt();
  DrawGrid();
  DrawStartMarker();
  for (int i = 0; i < 4; ++i) PrintAt(10, 2 + i, texts.how_to[std::size_t(i)]);
  screen_.PsCOLOR(Color(5));
  PrintAt(10, 7, texts.question_1);
  PrintAt(10, 8, texts.question_2);
  screen_.PsCOLOR(Color(7));
  PrintAt(10, 9, texts.press_enter);
  // Any key continues, although the line names Enter.
  state.A = WaitForKey();

  screen_.PsCLS();
  DrawGrid();
  DrawStartMarker();
  screen_.PsCOLOR(Color(5));
  PrintAt(10, 2, texts.question_1);
  PrintAt(10, 3, texts.question_2);
  screen_.PsCOLOR(Color(7));
}

AngleAnswer Lesson::AskAngle() {
  const Texts& texts = LessonTexts();
  screen_.PsCOLOR(Color(6));
  for (;;) {
    screen_.PsLOCATE(4, 1);
    screen_.PsINPUTs(texts.angle_prompt);
    screen_.PsINPUT(state.KAKU);
    screen_.PsCOLOR(Color(7));
    if (state.KAKU == 0) return AngleAnswer::kNewAttempt;
    if (state.KAKU < 0) screen_.PsEND();
    if (state.KAKU >= 180) {
      // Asked again, now in colour 7, with no message.
      PrintAt(58, 1, Spaces(8));
      continue;
    }
    PrintAt(4, 1, Spaces(69));
    return AngleAnswer::kAccepted;
  }
}

void Lesson::ReportSide() {
  const Texts& texts = LessonTexts();
  // Row CON + 4 passes the last text row from side 21 on; the text layer
  // then shows nothing of it and the lesson goes on.
  screen_.PsLOCATE(60, int(state.CON) + 4);
  screen_.PsPRINTs();
  screen_.PsPRINT4(state.CON, Separator::kFollow);
  screen_.PsPRINT5(Separator::kFollow, texts.times);
  screen_.PsPRINT4(state.KAKU, Separator::kFollow);
  screen_.PsPRINT5(Separator::kLast, texts.degrees);
  screen_.PsPRINTend();
}

void Lesson::EndAttempt() {
  const Texts& texts = LessonTexts();
  if (state.KEIKOKU == 1 && state.SEIKOU == 1) PrintAt(0, 22, texts.advice);
  PrintAt(0, 22, texts.quit_prompt);
  for (;;) {
    state.R = WaitForKey();
    if (state.R == texts.key_end) screen_.PsEND();
    if (state.R == texts.key_repeat) return;
  }
}

}  // namespace lesson
