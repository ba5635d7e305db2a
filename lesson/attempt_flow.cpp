#include "lesson/layout.h"
#include "lesson/lesson.h"
#include "lesson/texts.h"

namespace lesson {

using picture::Color;
using screen::Separator;

namespace {

// Whether the key read is the key of the given one-character text; the empty
// key is no text's key.
bool IsKey(const KeyRead& key, const picture::Cp932String& text) {
  if (key.size() != text.size()) return false;
  for (std::size_t i = 0; i < key.size(); ++i) {
    if (key[i] != text[i]) return false;
  }
  return true;
}

}  // namespace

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
  DrawBoard();
  for (std::size_t i = 0; i < texts.how_to.size(); ++i) {
    PrintAt(kInstructionColumn, kHowToRow + int(i), texts.how_to[i]);
  }
  ShowQuestion(kQuestionRowWithHowTo);
  PrintAt(kInstructionColumn, kPressEnterRow, texts.press_enter);
  // Any key continues, although the line names Enter.
  state.A = WaitForKey();

  screen_.PsCLS();
  DrawBoard();
  ShowQuestion(kQuestionRowAlone);
}

void Lesson::ShowQuestion(int first_row) {
  const Texts& texts = LessonTexts();
  screen_.PsCOLOR(Color(kQuestionColor));
  PrintAt(kInstructionColumn, first_row, texts.question_1);
  PrintAt(kInstructionColumn, first_row + 1, texts.question_2);
  screen_.PsCOLOR(Color(kTextColor));
}

Lesson::AngleAnswer Lesson::AskAngle() {
  const Texts& texts = LessonTexts();
  const PromptErasers& erasers = Erasers();
  screen_.PsCOLOR(Color(kAnglePromptColor));
  for (;;) {
    screen_.PsLOCATE(kPromptColumn, kPromptRow);
    screen_.PsINPUTs(texts.angle_prompt);
    screen_.PsINPUT(state.KAKU);
    screen_.PsCOLOR(Color(kTextColor));
    if (state.KAKU == 0) return AngleAnswer::kNewAttempt;
    if (state.KAKU < 0) screen_.PsEND();
    if (state.KAKU >= kHalfTurn) {
      // Asked again, now in the plain text colour, with no message.
      PrintAt(erasers.refused_column, kPromptRow, erasers.refused);
      continue;
    }
    PrintAt(kPromptColumn, kPromptRow, erasers.accepted);
    return AngleAnswer::kAccepted;
  }
}

void Lesson::ReportSide() {
  const Texts& texts = LessonTexts();
  // Row CON + 4 passes the last text row from side 21 on; the text layer
  // then shows nothing of it and the lesson goes on.
  screen_.PsLOCATE(kReportColumn, int(state.CON) + kReportRowOffset);
  screen_.PsPRINTs();
  screen_.PsPRINT4(state.CON, Separator::kFollow);
  screen_.PsPRINT5(Separator::kFollow, texts.times);
  screen_.PsPRINT4(state.KAKU, Separator::kFollow);
  screen_.PsPRINT5(Separator::kLast, texts.degrees);
  screen_.PsPRINTend();
}

void Lesson::EndAttempt() {
  const Texts& texts = LessonTexts();
  if (state.KEIKOKU == 1 && state.SEIKOU == 1) PrintAt(kEndColumn, kEndRow, texts.advice);
  PrintAt(kEndColumn, kEndRow, texts.quit_prompt);
  for (;;) {
    state.R = WaitForKey();
    if (IsKey(state.R, texts.key_end)) screen_.PsEND();
    if (IsKey(state.R, texts.key_repeat)) return;
  }
}

}  // namespace lesson
