/*
 * Turns screen operations into trace lines for the tracer. Lines of numbers go through PutNumbers,
 * while lines with text are built in the shared line_. The Anew methods run when the header's
 * inline checks find no fitting kept line: LocateAnew and TakenKeyAnew only remake it for their
 * caller to hand on, but EndOutputAnew hands its line on itself.
 */
#include "screen/trace_recorder.h"

#include <string_view>

namespace screen {

void TraceRecorder::Line(float x1, float y1, float x2, float y2, picture::Color colour) {
  // every_line_ is also false without a tracer, so this keeps PutNumbers from a null tracer_.
  if (!every_line_) return;
  PutNumbers([&](LineAt& at) { at.Word("LINE").Number(x1).Number(y1).Number(x2).Number(y2).Int(colour.index()); });
}

void TraceRecorder::Circle(float x, float y, float r, picture::Color colour) {
  if (!every_line_) return;
  PutNumbers([&](LineAt& at) {
    at.Word("CIRCLE").Number(x, ring_x_).Number(y, ring_y_).Number(r, ring_radius_).Int(colour.index());
  });
}

void TraceRecorder::Symbol(float x, float y, int scale_x, int scale_y, picture::Color colour,
                           const picture::Cp932String& text) {
  if (!every_line_) return;
  line_.Start("SYMBOL").Number(x).Number(y).Int(scale_x).Int(scale_y).Int(colour.index());
  Put(line_.Quoted(symbol_escapes_.Of(text)).view());
}

void TraceRecorder::LocateAnew(int column, int row) {
  located_column_ = column;
  located_row_ = row;
  locate_line_.Keep(line_.Start("LOCATE").Int(column).Int(row).view());
}

void TraceRecorder::SetColor(picture::Color colour) {
  if (!every_line_) return;
  PutNumbers([&](LineAt& at) { at.Word("COLOR").Int(colour.index()); });
}

void TraceRecorder::PrintItemAnew(const picture::Cp932String& text) {
  // A second item: the first one, still the escapes' text, starts the line.
  if (print_items_ == 1) print_trace_ = print_escapes_.escaped();
  const std::string& escaped = print_escapes_.Of(text);
  // With items "A", "B", "C", the first is only counted, the second makes print_trace_ "AB" and
  // the third "ABC".
  if (++print_items_ > 1) print_trace_ += escaped;
}

void TraceRecorder::EndOutputAnew() {
  if (print_items_ != 1) {
    // With no items print_trace_ may still hold an earlier output, so an empty text is quoted
    // instead.
    Put(line_.Start("PRINT").Quoted(print_items_ == 0 ? std::string_view() : print_trace_).view());
  } else {
    if (print_line_.empty() || print_line_version_ != print_escapes_.version()) {
      print_line_version_ = print_escapes_.version();
      print_line_.Keep(line_.Start("PRINT").Quoted(print_escapes_.escaped()).view());
    }
    Put(print_line_);
  }
  print_items_ = 0;
}

void TraceRecorder::TakenKeyAnew(Key key) {
  traced_key_ = key;
  key_line_.Keep(line_.Start("KEY").Text(KeyName(key.text())).view());
}

void TraceRecorder::Input(const picture::Cp932String& prompt, float value) {
  if (!every_line_) return;
  Put(line_.Start("INPUT").Quoted(input_escapes_.Of(prompt)).Text("->").Number(value).view());
}

}  // namespace screen
