#include "class_table/class_summary.h"

#include <cstdio>
#include <cstring>
#include <optional>
#include <string_view>

#include "hosts/headless/headless_host.h"
#include "lesson/layout.h"
#include "lesson/lesson.h"
#include "lesson/texts.h"
#include "picture/cp932.h"
#include "screen/number_text.h"
#include "screen/runtime.h"
#include "screen/trace_line.h"
#include "screen/tracer.h"

namespace class_table {

namespace {

// Watches the trace of a run for the two things the table needs: the clean
// board of a new attempt and the report line of a side. A report line is
// known by being exactly the line the lesson's state says it prints for its
// current side, so the figure is what the lesson printed, not worked out
// again here.
class FigureWatcher : public screen::Tracer {
 public:
  // Only the lines it looks at, which spares the run the making of the
  // others: the table of a class takes little more than the lessons.
  explicit FigureWatcher(const lesson::LessonState& state) : Tracer(Takes::kPrintsAndClears), state_(state) {}

  void Line(std::string_view line) override {
    if (line == kClearLine) {
      figure_ = Figure();
      return;
    }
    if (line.substr(0, kPrintWord.size()) != kPrintWord) return;
    if (line != ReportLine()) return;
    figure_.sides += 1;
    figure_.angles.push_back(angle_text_);
    figure_.angle_sum += double(state_.KAKU);
  }

  // The figure so far; closed is read from the lesson when the run is over.
  Figure& figure() { return figure_; }

 private:
  static constexpr std::string_view kClearLine = "CLS";
  static constexpr std::string_view kPrintWord = "PRINT ";

  static uint64_t Bits(float a, float b) {
    uint32_t x, y;
    std::memcpy(&x, &a, sizeof x);
    std::memcpy(&y, &b, sizeof y);
    return uint64_t(x) << 32 | y;
  }

  // The trace line of the report of side CON with angle KAKU, made again
  // only when either changes: the prompt is printed on every key press.
  const std::string& ReportLine() {
    const uint64_t bits = Bits(state_.CON, state_.KAKU);
    if (report_made_ && bits == report_bits_) return report_line_;
    const lesson::Texts& texts = lesson::LessonTexts();
    const picture::Cp932String angle = screen::FormatNumberItem(state_.KAKU);
    picture::Cp932String report = screen::FormatNumberItem(state_.CON);
    report.Append(texts.times);
    report.Append(angle);
    report.Append(texts.degrees);
    report_line_ = std::string(kPrintWord) + '"' + screen::EscapedUtf8(report) + '"';
    // The number item is a sign place, the number and a space: the table
    // shows the number as the line does, without the spaces around it.
    angle_text_ = picture::Utf8FromCp932(angle);
    const std::size_t first = angle_text_.find_first_not_of(' ');
    const std::size_t last = angle_text_.find_last_not_of(' ');
    angle_text_ = first == std::string::npos ? std::string() : angle_text_.substr(first, last - first + 1);
    report_bits_ = bits;
    report_made_ = true;
    return report_line_;
  }

  const lesson::LessonState& state_;
  Figure figure_;
  bool report_made_ = false;
  uint64_t report_bits_ = 0;
  std::string report_line_;
  std::string angle_text_;
};

// One field of a CSV row, quoted when it holds a comma, a quote or a line
// break, quotes doubled inside.
void AppendField(std::string& out, std::string_view field) {
  if (field.find_first_of(",\"\r\n") == std::string_view::npos) {
    out += field;
    return;
  }
  out += '"';
  for (const char c : field) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kHeader[] = {"ファイル", "辺の数", "閉じた", "外角", "外角の和", "回転", "備考"};

// The refusals of the table's own rules; those of a file's reading come with
// its fault.
constexpr std::string_view kRefusalNoKey = "キーが一つも記録されていません";
constexpr std::string_view kRefusalTooManyBefore = "キーが多すぎます（";
// The bound is told in units of ten thousand, as Japanese counts.
constexpr uint64_t kMan = 10'000;
constexpr std::string_view kRefusalTooManyAfter = " 万キーまで）";

// A spreadsheet takes a cell that starts with one of these for a formula,
// and a file name comes from a pupil's device: an apostrophe in front keeps
// it text, as spreadsheet makers advise.
constexpr std::string_view kFormulaStarts = "=+-@\t\r\n";

// What ends a cell that was cut: the mark, and for the angles the number of
// them all around it.
constexpr std::string_view kCutMark = "…";
constexpr std::string_view kAnglesCutBefore = " …（全 ";
constexpr std::string_view kAnglesCutAfter = " 辺）";

// How many characters a spreadsheet counts in UTF-8 text: one a UTF-16 code
// unit, so two for a character beyond the first 65,536; a byte that is not
// UTF-8 counts as one.
std::size_t SpreadsheetCharacters(std::string_view text) {
  constexpr char32_t kFirstOfTwoUnits = 0x10000;
  std::size_t characters = 0, pos = 0;
  while (pos < text.size()) {
    const std::size_t start = pos;
    const std::optional<char32_t> c = picture::DecodeUtf8(text, pos);
    if (!c) pos = start + 1;
    characters += c && *c >= kFirstOfTwoUnits ? 2 : 1;
  }
  return characters;
}

// Marks that a reader cannot see and that turn or break the text around
// them: the marks of writing direction (U+202E shows "gnp.exe" as
// "exe.png"), the line and paragraph separators and the byte order mark.
// The same set the messages show by number (io/printable.cpp); the table
// cannot include io, so a test holds the two together.
bool IsInvisibleMark(char32_t c) {
  return c == 0x200E || c == 0x200F || c == 0x2028 || c == 0x2029 || (c >= 0x202A && c <= 0x202E) ||
         (c >= 0x2066 && c <= 0x2069) || c == 0xFEFF;
}

// One character of a name as the table shows it, from name[*pos] on, *pos
// moved past it.
std::string ShownCharacter(std::string_view name, std::size_t* pos) {
  const std::size_t start = *pos;
  const std::optional<char32_t> c = picture::DecodeUtf8(name, *pos);
  // Line breaks stay: the field is quoted for them. Other control
  // characters could move a terminal's cursor when the table is printed.
  const bool control = c && (*c < 0x20 || (*c >= 0x7F && *c < 0xA0) || IsInvisibleMark(*c)) && *c != '\r' && *c != '\n';
  if (c && !control) return std::string(name.substr(start, *pos - start));
  char escaped[16];
  if (control && *c >= 0x80) {
    std::snprintf(escaped, sizeof escaped, "\\u%04X", unsigned(*c));
  } else {
    std::snprintf(escaped, sizeof escaped, "\\x%02X", unsigned(static_cast<unsigned char>(name[start])));
    *pos = start + 1;
  }
  return escaped;
}

}  // namespace

std::string RefusalOfKeys(uint64_t key_count) {
  if (key_count == 0) return std::string(kRefusalNoKey);
  if (key_count > kMostKeysOfFile) {
    return std::string(kRefusalTooManyBefore) + std::to_string(kMostKeysOfFile / kMan) +
           std::string(kRefusalTooManyAfter);
  }
  return "";
}

Figure FigureOfKeys(screen::KeySource& keys, picture::Bitmap* last_screen) {
  headless::HeadlessHost host(keys);
  screen::Runtime runtime(host);
  lesson::Lesson lesson(runtime);
  FigureWatcher watcher(lesson.state);
  runtime.SetTracer(&watcher);
  runtime.Run([&] { lesson.RunLesson(); });
  Figure figure = std::move(watcher.figure());
  // SEIKOU is set when the path closes and cleared when an attempt starts,
  // so it speaks of the attempt the figure is of.
  figure.closed = lesson.state.SEIKOU == 1;
  if (last_screen) runtime.Compose(*last_screen);
  return figure;
}

std::string AngleSumText(double sum) {
  char text[64];
  std::snprintf(text, sizeof text, "%.1f", sum);
  std::string out = text;
  if (out.size() > 2 && out.compare(out.size() - 2, 2, ".0") == 0) out.resize(out.size() - 2);
  if (out == "-0") out = "0";
  return out;
}

std::string TurnsText(double sum) {
  char text[64];
  std::snprintf(text, sizeof text, "%.2f", sum / lesson::kFullTurn);
  return text;
}

std::string ShownFileName(std::string_view name) {
  std::string out;
  std::size_t pos = 0;
  while (pos < name.size()) out += ShownCharacter(name, &pos);
  return out;
}

std::string KeptAsText(std::string text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first != std::string::npos && kFormulaStarts.find(text[first]) != std::string_view::npos) {
    text.insert(0, 1, '\'');
  }
  return text;
}

std::string NameCell(std::string_view name) {
  std::string cell = KeptAsText(ShownFileName(name));
  if (SpreadsheetCharacters(cell) <= kMostCellCharacters) return cell;
  // Cut a character at a time, an escape never split, with room left for the
  // mark of the cut and for an apostrophe in front.
  const std::size_t room = kMostCellCharacters - SpreadsheetCharacters(kCutMark) - 1;
  std::string kept;
  std::size_t kept_characters = 0, pos = 0;
  while (pos < name.size()) {
    const std::string shown = ShownCharacter(name, &pos);
    const std::size_t characters = SpreadsheetCharacters(shown);
    if (kept_characters + characters > room) break;
    kept += shown;
    kept_characters += characters;
  }
  return KeptAsText(kept + std::string(kCutMark));
}

std::string AnglesCell(const std::vector<std::string>& angles) {
  // The angles and a space between each two.
  std::size_t all = angles.empty() ? 0 : angles.size() - 1;
  for (const std::string& angle : angles) all += SpreadsheetCharacters(angle);
  const bool cut = all > kMostCellCharacters;
  const std::string tail =
      cut ? std::string(kAnglesCutBefore) + std::to_string(angles.size()) + std::string(kAnglesCutAfter)
          : std::string();
  const std::size_t room = kMostCellCharacters - SpreadsheetCharacters(tail);
  std::string cell;
  std::size_t characters = 0;
  for (const std::string& angle : angles) {
    const std::size_t more = SpreadsheetCharacters(angle) + (cell.empty() ? 0 : 1);
    if (cut && characters + more > room) break;
    if (!cell.empty()) cell += ' ';
    cell += angle;
    characters += more;
  }
  return cell + tail;
}

std::string SummaryHeader() {
  std::string out(kByteOrderMark);
  for (std::size_t i = 0; i < std::size(kHeader); ++i) {
    if (i != 0) out += ',';
    out += kHeader[i];
  }
  out += kLineEnd;
  return out;
}

std::string SummaryCsvRow(const SummaryRow& row) {
  std::string out;
  AppendField(out, NameCell(row.file));
  if (row.refusal.empty()) {
    const Figure& f = row.figure;
    out += ',' + std::to_string(f.sides) + ',' + (f.closed ? "1" : "0") + ',';
    AppendField(out, AnglesCell(f.angles));
    out += ',' + AngleSumText(f.angle_sum) + ',' + TurnsText(f.angle_sum) + ',';
  } else {
    out += ",,,,,,";
    AppendField(out, row.refusal);
  }
  out += kLineEnd;
  return out;
}

std::string SummaryCsv(const std::vector<SummaryRow>& rows) {
  std::string out = SummaryHeader();
  for (const SummaryRow& row : rows) out += SummaryCsvRow(row);
  return out;
}

}  // namespace class_table
