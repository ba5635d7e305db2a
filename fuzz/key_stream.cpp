#include "fuzz/key_stream.h"

#include <cmath>
#include <cstdio>
#include <string_view>

#include "lesson/lesson.h"
#include "screen/bitmap.h"
#include "screen/keys.h"
#include "screen/runtime.h"
#include "screen/tracer.h"

namespace fuzz {

namespace {

using screen::Cp932String;

// The keys of operations 0x00-0x0F: the named keys and the characters a
// number is made of, ASCII and full-width.
Cp932String NamedKey(uint8_t op) {
  static constexpr uint16_t kCodes[16] = {
      screen::kKeyEnter,
      screen::kKeyUp,
      screen::kKeyDown,
      screen::kKeyLeft,
      screen::kKeyRight,
      screen::kKeyEscape,
      screen::kKeyBackspace,
      screen::kKeyTab,
      ' ',
      '-',
      '.',
      'e',
      0x817C,  // －
      0x815B,  // ー
      0x8144,  // ．
      0x817B,  // ＋
  };
  return screen::Cp932FromCode(kCodes[op & 0x0F]);
}

Cp932String TwoBytes(uint8_t lead, uint8_t trail) {
  Cp932String key;
  key.PushByte(lead);
  key.PushByte(trail);
  return key;
}

// The script form of a key, or nothing when a script cannot type it. The
// names and the quoting are the trace's, which the script reader takes back.
std::optional<std::string> ScriptToken(const Cp932String& key) {
  if (key == screen::KeyText(' ')) return "space";
  const std::string name = screen::KeyName(key);
  if (name.front() != '"') return name;
  // A text token types code page 932 characters from 0x20 up: the key must be
  // one whole character that reads back to itself.
  const uint16_t code = key.size() == 1 ? key[0] : key.size() == 2 ? uint16_t(key[0] << 8 | key[1]) : 0;
  if (code < 0x20 || code == 0x7F) return std::nullopt;
  const std::optional<char32_t> cp = screen::Cp932ToUnicode(code);
  if (!cp) return std::nullopt;
  const std::optional<uint16_t> back = screen::UnicodeToCp932(*cp);
  if (!back || *back != code) return std::nullopt;
  return name;
}

std::string HexKey(const Cp932String& key) {
  std::string out;
  char buffer[8];
  for (std::size_t i = 0; i < key.size(); ++i) {
    std::snprintf(buffer, sizeof buffer, "%s%02X", i == 0 ? "" : " ", key[i]);
    out += buffer;
  }
  return out;
}

}  // namespace

bool ByteKeyStream::Take(uint8_t& byte) {
  if (pos_ >= size_) return false;
  byte = data_[pos_++];
  return true;
}

void ByteKeyStream::DecodeOperation(bool inside_repeat) {
  uint8_t op = 0;
  if (!Take(op)) return;
  if (op <= 0x0F) {
    pending_.push_back(NamedKey(op));
  } else if (op <= 0x19) {
    pending_.push_back(screen::Cp932FromCode(uint16_t(0x824F + (op - 0x10))));
  } else if (op == kRepeat) {
    if (inside_repeat) {
      pending_.push_back(screen::KeyText(screen::kKeyUp));
      return;
    }
    uint8_t low = 0, high = 0;
    if (!Take(low) || !Take(high)) return;
    DecodeOperation(true);
    if (pending_.empty()) return;
    // The repeated key is the last one decoded; the others of a number
    // operation go out once, before the run.
    repeat_key_ = pending_.back();
    pending_.pop_back();
    repeat_left_ = uint64_t(low | high << 8) + 1;
  } else if (op == kRawByte) {
    uint8_t b = 0;
    if (Take(b)) pending_.push_back(screen::Cp932String(std::string(1, char(b))));
  } else if (op == kRawPair) {
    uint8_t lead = 0, trail = 0;
    if (Take(lead) && Take(trail)) pending_.push_back(TwoBytes(lead, trail));
  } else if (op == kNumber) {
    uint8_t v = 0;
    if (!Take(v)) return;
    for (char ch : std::to_string(v)) pending_.push_back(screen::KeyText(uint8_t(ch)));
    pending_.push_back(screen::KeyText(screen::kKeyEnter));
  } else if (op == 0x1E) {
    pending_.push_back(screen::KeyText(screen::kKeyUp));
  } else if (op == 0x1F) {
    pending_.push_back(screen::KeyText(screen::kKeyDown));
  } else if (op <= 0x7F) {
    pending_.push_back(screen::KeyText(op));
  } else {
    uint8_t trail = 0;
    if (screen::IsLeadByte(op) && Take(trail)) {
      pending_.push_back(TwoBytes(op, trail));
    } else if (!screen::IsLeadByte(op)) {
      pending_.push_back(screen::KeyText(op));
    }
  }
}

std::optional<Cp932String> ByteKeyStream::Next() {
  while (given_ < kMaxKeys) {
    if (!pending_.empty()) {
      Cp932String key = std::move(pending_.front());
      pending_.pop_front();
      ++given_;
      return key;
    }
    if (repeat_left_ > 0) {
      --repeat_left_;
      ++given_;
      return repeat_key_;
    }
    if (pos_ >= size_) break;
    DecodeOperation(false);
  }
  return std::nullopt;
}

std::string KeyScriptFromBytes(const uint8_t* data, std::size_t size) {
  ByteKeyStream stream(data, size);
  std::string script;
  std::optional<Cp932String> run_key;
  uint64_t run_count = 0;
  int on_line = 0;
  auto flush = [&] {
    if (!run_key) return;
    const std::optional<std::string> token = ScriptToken(*run_key);
    if (token) {
      script += *token;
      if (run_count > 1) script += "*" + std::to_string(run_count);
      script += ++on_line == 12 ? "\n" : " ";
      if (on_line == 12) on_line = 0;
    } else {
      // The lesson sees this key, a script cannot type it: the reproducer
      // must be checked without it, or replayed from the bytes.
      if (on_line != 0) script += "\n";
      script += "# key " + HexKey(*run_key) + " x" + std::to_string(run_count) + " cannot be typed in a script\n";
      on_line = 0;
    }
    run_key.reset();
    run_count = 0;
  };
  while (std::optional<Cp932String> key = stream.Next()) {
    if (run_key && *run_key == *key) {
      ++run_count;
      continue;
    }
    flush();
    run_key = std::move(key);
    run_count = 1;
  }
  flush();
  if (!script.empty() && script.back() != '\n') script += '\n';
  return script;
}

void FeedHost::ServiceEvents(screen::Runtime& runtime, screen::WaitMode mode) {
  ++calls_;
  screen::KeyQueue& keys = runtime.keys();
  if (keys.empty() && !used_up_) {
    // Like the headless host: a key arrives only when the queue is empty.
    std::optional<Cp932String> key = source_.Next();
    if (key) {
      keys.Push(std::move(*key));
      ++keys_given_;
      calls_since_key_ = 0;
      return;
    }
    used_up_ = true;
  }
  ++calls_since_key_;
  if (calls_since_key_ > longest_gap_) longest_gap_ = calls_since_key_;
  if (calls_since_key_ > max_calls_between_keys_) throw StepBoundExceeded{calls_since_key_};
  if (keys.empty() && mode == screen::WaitMode::kUntilEvent) throw screen::InputExhausted{};
}

std::string BrokenInvariant(const screen::Runtime& runtime, const lesson::Lesson& lesson) {
  using Kind = screen::TextLayer::CellKind;
  const screen::TextLayer& text = runtime.text();
  char message[160];
  for (int row = 0; row < screen::kTextRows; ++row) {
    for (int column = 0; column < screen::kTextColumns; ++column) {
      const Kind kind = text.At(column, row).kind;
      // A half that has lost its partner must be marked broken, or it would
      // show as part of a character that is not there.
      const bool lead_ok =
          kind != Kind::kLead || (column + 1 < screen::kTextColumns && text.At(column + 1, row).kind == Kind::kTrail);
      const bool trail_ok = kind != Kind::kTrail || (column > 0 && text.At(column - 1, row).kind == Kind::kLead);
      if (!lead_ok || !trail_ok) {
        std::snprintf(message, sizeof message, "text cell %d,%d is half of a character without its other half", column,
                      row);
        return message;
      }
    }
  }
  if (!runtime.text_color().valid()) return "the text colour is invalid";

  const lesson::LessonState& s = lesson.state;
  if (!(s.GAIK >= 0 && s.GAIK < 360)) {
    std::snprintf(message, sizeof message, "heading GAIK = %.9g is outside [0, 360)", double(s.GAIK));
    return message;
  }
  if (!(s.CON >= 0 && s.CON == std::floor(s.CON))) {
    std::snprintf(message, sizeof message, "side number CON = %.9g is not a whole number", double(s.CON));
    return message;
  }
  for (float v : {s.X1, s.Y1, s.X2, s.Y2, s.X0, s.Y0, s.II, s.RAD}) {
    if (!std::isfinite(v)) return "a coordinate of the figure is not finite";
  }
  return "";
}

namespace {

// Takes the trace as gaikaku-replay --trace would print it, and checks that
// every line is UTF-8 whatever bytes the keys and the screen held.
class CheckingTracer : public screen::Tracer {
 public:
  void Line(std::string_view line) override {
    if (!broken_.empty()) return;
    for (std::size_t pos = 0; pos < line.size();) {
      if (!screen::DecodeUtf8(line, pos)) {
        broken_ = "a trace line is not UTF-8: " + std::string(line.substr(0, 120));
        return;
      }
    }
  }
  const std::string& broken() const { return broken_; }

 private:
  std::string broken_;
};

// What the window and --png show and what --text writes, from whatever state
// the run left: composing must be safe, and the text rows UTF-8.
std::string BrokenOutput(const screen::Runtime& runtime) {
  screen::Bitmap picture(screen::kScreenWidth, screen::kScreenHeight);
  runtime.Compose(picture);
  for (int row = 0; row < screen::kTextRows; ++row) {
    const std::string text = runtime.text().RowUtf8(row);
    for (std::size_t pos = 0; pos < text.size();) {
      if (!screen::DecodeUtf8(text, pos)) return "text row " + std::to_string(row) + " is not UTF-8";
    }
  }
  return "";
}

}  // namespace

RunResult RunLessonOnBytes(const uint8_t* data, std::size_t size, bool check_outputs) {
  // Everything is made anew for each run, so one run cannot leave anything
  // behind for the next.
  ByteKeyStream keys(data, size);
  FeedHost host(keys);
  CheckingTracer tracer;
  screen::Runtime runtime(host);
  if (check_outputs) runtime.SetTracer(&tracer);
  lesson::Lesson lesson(runtime);
  RunResult result;
  try {
    lesson.RunLesson();
  } catch (const screen::EndProgram&) {
    result.stop = RunResult::Stop::kEnded;
  } catch (const screen::InputExhausted&) {
    result.stop = RunResult::Stop::kInputExhausted;
  } catch (const StepBoundExceeded&) {
    result.stop = RunResult::Stop::kStepBound;
  }
  result.keys = host.keys_given();
  result.calls = host.calls();
  result.longest_gap = host.longest_gap();
  result.broken_invariant = BrokenInvariant(runtime, lesson);
  if (result.broken_invariant.empty()) result.broken_invariant = tracer.broken();
  if (check_outputs && result.broken_invariant.empty()) result.broken_invariant = BrokenOutput(runtime);
  return result;
}

}  // namespace fuzz
