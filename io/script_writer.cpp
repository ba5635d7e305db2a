#include "io/script_writer.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "io/key_script.h"
#include "picture/cp932.h"
#include "screen/keys.h"

namespace io {

namespace {

using screen::Key;

// A run of a character this short is spelled out inside a text ("100"), a
// longer one gets a count of its own ("0"*50).
constexpr uint64_t kSpelledRun = 3;
// Characters in one text token, and the length after which a line ends.
constexpr std::size_t kTextTokenCharacters = 32;
constexpr std::size_t kLineLength = 72;

// The key as it stands inside a "text" token, or nothing when a text cannot
// type it: it must be one whole character from 0x20 up that reads back to
// the very same key.
std::optional<std::string> TextForm(Key key) {
  const uint16_t code = key.code();
  if (code < 0x20 || code == 0x7F || !(Key::FromCode(code) == key)) return std::nullopt;
  const std::optional<char32_t> cp = picture::Cp932ToUnicode(code);
  if (!cp) return std::nullopt;
  const std::optional<uint16_t> back = picture::UnicodeToCp932(*cp);
  if (!back || *back != code) return std::nullopt;
  std::string utf8;
  if (*cp == '"' || *cp == '\\') utf8 += '\\';
  picture::AppendUtf8(utf8, *cp);
  return utf8;
}

std::string HexOf(Key key) {
  std::string out = "0x";
  char buffer[4];
  for (std::size_t i = 0; i < key.size(); ++i) {
    std::snprintf(buffer, sizeof buffer, "%02X", key[i]);
    out += buffer;
  }
  return out;
}

// Lays tokens out in lines.
class ScriptText {
 public:
  // Adds a token typed count times, split where a count would pass the
  // largest one a script may give; the line ends after it when asked or
  // when it is full.
  void PutRepeated(const std::string& token, uint64_t count, bool ends_line) {
    FlushText();
    while (count > 0) {
      const uint64_t n = std::min(count, KeyScript::kMaxRepeat);
      PutRaw(n == 1 ? token : token + "*" + std::to_string(n), ends_line);
      count -= n;
    }
  }

  // Adds a character to the text token under way.
  void PutCharacter(const std::string& character) {
    if (text_characters_ == kTextTokenCharacters) FlushText();
    text_ += character;
    ++text_characters_;
  }

  std::string Finish() {
    FlushText();
    if (!out_.empty() && out_.back() != '\n') out_ += '\n';
    return std::move(out_);
  }

 private:
  void PutRaw(std::string_view token, bool ends_line) {
    if (out_.size() > line_start_) out_ += ' ';
    out_ += token;
    if (ends_line || out_.size() - line_start_ >= kLineLength) {
      out_ += '\n';
      line_start_ = out_.size();
    }
  }

  void FlushText() {
    if (text_characters_ == 0) return;
    PutRaw("\"" + text_ + "\"", false);
    text_.clear();
    text_characters_ = 0;
  }

  std::string out_;
  std::size_t line_start_ = 0;
  std::string text_;
  std::size_t text_characters_ = 0;
};

}  // namespace

std::optional<std::string> ScriptOfKeys(const screen::KeyLog& log, std::string* why) {
  if (!log.complete()) {
    if (why != nullptr) *why = "more than " + std::to_string(screen::KeyLog::kMaxRuns) + " runs of keys were typed";
    return std::nullopt;
  }
  ScriptText script;
  for (const screen::KeyLog::Run& run : log.runs()) {
    if (const screen::KeyWord* word = screen::WordOfKey(run.key.text())) {
      script.PutRepeated(std::string(word->word), run.count, word->code == screen::kKeyEnter);
    } else if (const std::optional<std::string> character = TextForm(run.key)) {
      if (run.count <= kSpelledRun) {
        for (uint64_t i = 0; i < run.count; ++i) script.PutCharacter(*character);
      } else {
        script.PutRepeated("\"" + *character + "\"", run.count, false);
      }
    } else {
      if (why != nullptr) *why = "the key " + HexOf(run.key) + " was typed, and a key script cannot type it";
      return std::nullopt;
    }
  }
  return script.Finish();
}

}  // namespace io
