#include "io/key_script.h"

#include <utility>

#include "screen/keys.h"
#include "screen/cp932.h"

namespace io {

using screen::Key;

namespace {

constexpr uint64_t kMaxRepeat = 1'000'000'000;

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::optional<uint8_t> NamedKey(std::string_view name) {
  static constexpr std::pair<std::string_view, uint8_t> kNames[] = {
      {"enter", screen::kKeyEnter}, {"up", screen::kKeyUp}, {"down", screen::kKeyDown}, {"left", screen::kKeyLeft}, {"right", screen::kKeyRight},
      {"esc", screen::kKeyEscape}, {"space", ' '}, {"bs", screen::kKeyBackspace}, {"tab", screen::kKeyTab},
  };
  for (const auto& [n, code] : kNames) {
    if (n == name) return code;
  }
  return std::nullopt;
}

// Walks the source keeping line and column (columns count characters, from 1).
class Reader {
 public:
  explicit Reader(std::string_view s) : s_(s) {}
  bool AtEnd() const { return pos_ >= s_.size(); }
  char Peek() const { return s_[pos_]; }
  std::size_t pos() const { return pos_; }
  int line() const { return line_; }
  int column() const { return column_; }
  void Advance() {
    const unsigned char c = static_cast<unsigned char>(s_[pos_++]);
    if (c == '\n') {
      ++line_;
      column_ = 1;
    } else if ((c & 0xC0) != 0x80) {
      ++column_;
    }
  }

 private:
  std::string_view s_;
  std::size_t pos_ = 0;
  int line_ = 1;
  int column_ = 1;
};

}  // namespace

void KeyScript::Add(std::vector<Key> keys, uint64_t count) {
  if (count == 0 || keys.empty()) return;
  if (keys.size() == 1 && !runs_.empty() && runs_.back().keys.size() == 1 && runs_.back().keys[0] == keys[0]) {
    runs_.back().count += count;
  } else {
    runs_.push_back({std::move(keys), count});
  }
}

std::optional<KeyScript> KeyScript::Parse(std::string_view source, ScriptError* error) {
  KeyScript script;
  Reader r(source);
  auto fail = [&](int line, int column, std::string message) -> std::optional<KeyScript> {
    if (error != nullptr) *error = {line, column, std::move(message)};
    return std::nullopt;
  };

  while (true) {
    while (!r.AtEnd() && IsSpace(r.Peek())) r.Advance();
    if (r.AtEnd()) break;
    if (r.Peek() == '#') {
      while (!r.AtEnd() && r.Peek() != '\n') r.Advance();
      continue;
    }
    const int line = r.line(), column = r.column();
    std::vector<Key> keys;
    if (r.Peek() == '"') {
      r.Advance();
      std::string text;
      bool closed = false;
      while (!r.AtEnd() && r.Peek() != '\n') {
        char c = r.Peek();
        if (c == '"') {
          r.Advance();
          closed = true;
          break;
        }
        if (c == '\\') {
          r.Advance();
          if (r.AtEnd() || (r.Peek() != '"' && r.Peek() != '\\')) {
            return fail(r.line(), r.column(), "only \\\" and \\\\ may follow a backslash");
          }
          c = r.Peek();
        }
        const int char_column = r.column();
        std::string_view rest = source.substr(r.pos());
        std::size_t len = 0;
        const std::optional<char32_t> cp = screen::DecodeUtf8(rest, len);
        if (!cp) return fail(line, char_column, "not UTF-8");
        const std::optional<uint16_t> code = screen::UnicodeToCp932(*cp);
        if (!code || *code < 0x20 || *code == 0x7F) {
          std::string shown;
          screen::AppendUtf8(shown, *cp);
          return fail(line, char_column, "'" + shown + "' cannot be typed here");
        }
        keys.push_back(Key::FromCode(*code));
        for (std::size_t i = 0; i < len; ++i) r.Advance();
      }
      if (!closed) return fail(line, column, "text without its closing quote");
    } else {
      std::string name;
      while (!r.AtEnd() && !IsSpace(r.Peek()) && r.Peek() != '*' && r.Peek() != '#') {
        name += r.Peek();
        r.Advance();
      }
      const std::optional<uint8_t> code = NamedKey(name);
      if (!code) return fail(line, column, "unknown key '" + name + "'");
      keys.push_back(Key::Byte(*code));
    }

    uint64_t repeat = 1;
    if (!r.AtEnd() && r.Peek() == '*') {
      r.Advance();
      const int count_column = r.column();
      if (r.AtEnd() || r.Peek() < '0' || r.Peek() > '9') return fail(line, count_column, "a count must follow '*'");
      repeat = 0;
      while (!r.AtEnd() && r.Peek() >= '0' && r.Peek() <= '9') {
        repeat = repeat * 10 + uint64_t(r.Peek() - '0');
        if (repeat > kMaxRepeat) return fail(line, count_column, "count larger than 1000000000");
        r.Advance();
      }
    }
    if (!r.AtEnd() && !IsSpace(r.Peek()) && r.Peek() != '#') {
      return fail(r.line(), r.column(), "white space must follow a key");
    }
    script.Add(std::move(keys), repeat);
  }
  return script;
}

KeyScript KeyScript::FromKeys(const std::vector<Key>& keys) {
  KeyScript script;
  for (const Key k : keys) script.Add({k}, 1);
  return script;
}

std::optional<Key> KeyScript::Next() {
  if (!HasNext()) return std::nullopt;
  const Run& run = runs_[run_];
  const Key key = run.keys[key_in_run_];
  if (++key_in_run_ == run.keys.size()) {
    key_in_run_ = 0;
    if (++repeats_done_ == run.count) {
      repeats_done_ = 0;
      ++run_;
    }
  }
  return key;
}

uint64_t KeyScript::KeyCount() const {
  uint64_t n = 0;
  for (const Run& run : runs_) n += run.count * run.keys.size();
  return n;
}

}  // namespace io
