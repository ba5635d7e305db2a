#include "screen/trace_recorder.h"

#include <string_view>

namespace screen {

void TraceRecorder::Line(float x1, float y1, float x2, float y2, picture::Color colour) {
  tracer_->Line(line_.Start("LINE").Number(x1).Number(y1).Number(x2).Number(y2).Int(colour.index()).view());
}

void TraceRecorder::Circle(float x, float y, float r, picture::Color colour) {
  line_.Start("CIRCLE").Number(x, ring_x_).Number(y, ring_y_).Number(r, ring_radius_).Int(colour.index());
  tracer_->Line(line_.view());
}

void TraceRecorder::Symbol(float x, float y, int scale_x, int scale_y, picture::Color colour,
                           const picture::Cp932String& text) {
  line_.Start("SYMBOL").Number(x).Number(y).Int(scale_x).Int(scale_y).Int(colour.index());
  tracer_->Line(line_.Quoted(EscapedUtf8(text)).view());
}

void TraceRecorder::Locate(int column, int row) {
  if (locate_line_.empty() || column != located_column_ || row != located_row_) {
    located_column_ = column;
    located_row_ = row;
    locate_line_ = line_.Start("LOCATE").Int(column).Int(row).view();
  }
  tracer_->Line(locate_line_);
}

void TraceRecorder::SetColor(picture::Color colour) { tracer_->Line(line_.Start("COLOR").Int(colour.index()).view()); }

void TraceRecorder::PrintItem(const picture::Cp932String& text) {
  // A second item: the first one, still the escapes' text, starts the line.
  if (print_items_ == 1) print_trace_ = print_escapes_.escaped();
  const std::string& escaped = print_escapes_.Of(text);
  if (++print_items_ > 1) print_trace_ += escaped;
}

void TraceRecorder::EndOutput() {
  if (print_items_ != 1) {
    tracer_->Line(line_.Start("PRINT").Quoted(print_items_ == 0 ? std::string_view() : print_trace_).view());
  } else {
    if (print_line_.empty() || print_line_version_ != print_escapes_.version()) {
      print_line_version_ = print_escapes_.version();
      print_line_ = line_.Start("PRINT").Quoted(print_escapes_.escaped()).view();
    }
    tracer_->Line(print_line_);
  }
  print_items_ = 0;
}

void TraceRecorder::TakenKey(Key key) {
  if (key_line_.empty() || !(key == traced_key_)) {
    traced_key_ = key;
    key_line_ = line_.Start("KEY").Text(KeyName(key.text())).view();
  }
  tracer_->Line(key_line_);
}

void TraceRecorder::Input(const picture::Cp932String& prompt, float value) {
  tracer_->Line(line_.Start("INPUT").Quoted(EscapedUtf8(prompt)).Text("->").Number(value).view());
}

}  // namespace screen
