#include "io/key_script.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <utility>

#include "io/printable.h"
#include "picture/cp932.h"
#include "screen/keys.h"

namespace io {

using screen::Key;

namespace {

// The text between single quotes, as messages show a token. Appended piece by
// piece: GCC 12 takes "'" + std::string for an overlapping copy at -O3.
std::string Quoted(const std::string& text) {
  std::string quoted(1, '\'');
  quoted += text;
  quoted += '\'';
  return quoted;
}

// Input is read in blocks of this size; it is all the memory a script takes
// besides its current token.
constexpr std::size_t kBlockSize = 64 * 1024;
// A key word that is cut short in a message still shows this many characters,
// and a UTF-8 character takes at most four bytes.
constexpr std::size_t kMaxUtf8Bytes = 4;
constexpr std::size_t kShownWordBytes = kMaxUtf8Bytes * (kShownCharacters + 1);
constexpr char kUtf8ByteOrderMark[] = "\xEF\xBB\xBF";
constexpr int kEnd = -1;

bool IsSpace(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }
bool IsDigit(int c) { return c >= '0' && c <= '9'; }

std::optional<uint8_t> CodeOfWord(std::string_view word) {
  for (const screen::KeyWord& entry : screen::kKeyWords) {
    if (entry.word == word) return entry.code;
  }
  return std::nullopt;
}

// What might have been meant by a word that is not a key, for the message.
std::string HintFor(std::string_view word) {
  std::string lower(word);
  for (char& c : lower) c = c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
  if (lower != word && CodeOfWord(lower)) return " (key words are lower case: " + lower + ")";
  if (word.size() <= kShownCharacters && (IsDigit(word[0]) || word.size() == 1)) {
    return " (characters go in double quotes: \"" + Printable(word) + "\")";
  }
  return "";
}

void AddSaturating(int& counter) {
  if (counter < INT_MAX) ++counter;
}

}  // namespace

class KeyScript::Runs {
 public:
  virtual ~Runs() = default;
  // The next run into *run; false at the end of the keys or at an error.
  virtual bool Next(Run* run) = 0;

  std::optional<ScriptError> error;
};

namespace {

// The runs of a script text, read token by token from its input.
class TextRuns : public KeyScript::Runs {
 public:
  explicit TextRuns(std::unique_ptr<ByteInput> input) : input_(std::move(input)), buffer_(kBlockSize) {}

  bool Next(KeyScript::Run* run) override;

 private:
  // The byte at the reading position, or kEnd at the end of the input (or
  // where it could not be read).
  int Peek() {
    if (begin_ == end_ && Fill(1) == 0) return kEnd;
    return static_cast<unsigned char>(buffer_[begin_]);
  }
  // Moves past the byte at the reading position, counting lines and columns.
  void Advance();
  // Makes n bytes from the reading position available unless the input ends
  // first; returns how many are.
  std::size_t Fill(std::size_t n);

  // Skips white space and comments; false at the end or at an error.
  bool SkipToToken();
  bool ReadText(KeyScript::Run* run, int line, int column);
  bool ReadWord(KeyScript::Run* run, int line, int column);
  bool ReadCount(KeyScript::Run* run, int line);
  // Records an error and returns false. A read error met on the way is the
  // one reported: what came before it is not what the script says.
  bool Fail(int line, int column, std::string message);
  bool FailNul() { return Fail(line_, column_, "a NUL byte: this is not a key script"); }
  // The end of the input: false, with the read error if that is what it was.
  bool End();

  std::unique_ptr<ByteInput> input_;
  std::vector<char> buffer_;
  std::size_t begin_ = 0, end_ = 0;
  bool at_end_ = false;
  bool at_start_ = true;
  std::optional<std::string> read_error_;
  int line_ = 1, column_ = 1;
  std::string word_;
};

std::size_t TextRuns::Fill(std::size_t n) {
  if (end_ - begin_ >= n || at_end_) return end_ - begin_;
  // What is left moves to the front, so that a token never needs more than
  // the block.
  std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
  end_ -= begin_;
  begin_ = 0;
  while (end_ < n && !at_end_) {
    std::string why;
    const std::optional<std::size_t> got = input_->Read(buffer_.data() + end_, buffer_.size() - end_, &why);
    if (!got) {
      read_error_ = why;
      at_end_ = true;
    } else if (*got == 0) {
      // Past its end a terminal would wait for more, so the input is not
      // asked again.
      at_end_ = true;
    } else {
      end_ += *got;
    }
  }
  return end_ - begin_;
}

void TextRuns::Advance() {
  const unsigned char c = static_cast<unsigned char>(buffer_[begin_++]);
  if (c == '\n') {
    AddSaturating(line_);
    column_ = 1;
  } else if ((c & 0xC0) != 0x80) {
    AddSaturating(column_);
  }
}

bool TextRuns::Fail(int line, int column, std::string message) {
  if (read_error_) {
    error = ScriptError{ScriptError::Kind::kRead, line_, column_, *read_error_};
  } else {
    error = ScriptError{ScriptError::Kind::kSyntax, line, column, std::move(message)};
  }
  return false;
}

bool TextRuns::End() {
  if (read_error_) return Fail(line_, column_, "");
  return false;
}

bool TextRuns::SkipToToken() {
  if (at_start_) {
    at_start_ = false;
    const std::size_t mark = sizeof kUtf8ByteOrderMark - 1;
    if (Fill(mark) >= mark && std::memcmp(buffer_.data() + begin_, kUtf8ByteOrderMark, mark) == 0) begin_ += mark;
  }
  for (;;) {
    int c = Peek();
    if (c == kEnd) return End();
    if (c == 0) return FailNul();
    if (IsSpace(c)) {
      Advance();
    } else if (c == '#') {
      while ((c = Peek()) != kEnd && c != '\n') {
        if (c == 0) return FailNul();
        Advance();
      }
    } else {
      return true;
    }
  }
}

bool TextRuns::ReadText(KeyScript::Run* run, int line, int column) {
  Advance();
  for (;;) {
    int c = Peek();
    if (c == kEnd || c == '\n') return Fail(line, column, "text without its closing quote");
    if (c == 0) return FailNul();
    if (c == '"') {
      Advance();
      return true;
    }
    if (c == '\\') {
      Advance();
      c = Peek();
      if (c != '"' && c != '\\') return Fail(line_, column_, "only \\\" and \\\\ may follow a backslash");
    }
    if (run->keys.size() == KeyScript::kMaxTextKeys) {
      return Fail(line, column, "a text of more than " + std::to_string(KeyScript::kMaxTextKeys) + " characters");
    }
    const int char_column = column_;
    // Fill may move the bytes to the front of the buffer, so the view is taken
    // only once it has returned.
    const std::size_t available = std::min(Fill(kMaxUtf8Bytes), kMaxUtf8Bytes);
    const std::string_view rest(buffer_.data() + begin_, available);
    std::size_t length = 0;
    const std::optional<char32_t> cp = picture::DecodeUtf8(rest, length);
    if (!cp) return Fail(line_, char_column, Quoted(Printable(rest.substr(0, 1))) + " is not UTF-8");
    const std::optional<Key> key = screen::TypedKey(*cp);
    if (!key) return Fail(line_, char_column, Quoted(Printable(rest.substr(0, length))) + " cannot be typed here");
    run->keys.push_back(*key);
    for (std::size_t i = 0; i < length; ++i) Advance();
  }
}

bool TextRuns::ReadWord(KeyScript::Run* run, int line, int column) {
  word_.clear();
  bool cut = false;
  for (int c = Peek(); c != kEnd && c != 0 && !IsSpace(c) && c != '*' && c != '#'; c = Peek()) {
    // No key word is long: a longer one is refused once enough of it is
    // read to show, without reading the rest.
    if (word_.size() == kShownWordBytes) {
      cut = true;
      break;
    }
    word_.push_back(char(c));
    Advance();
  }
  const std::optional<uint8_t> code = cut ? std::nullopt : CodeOfWord(word_);
  if (!code) return Fail(line, column, "unknown key '" + Printable(word_, kShownCharacters) + "'" + HintFor(word_));
  run->keys.push_back(Key::Byte(*code));
  return true;
}

bool TextRuns::ReadCount(KeyScript::Run* run, int line) {
  run->count = 1;
  if (Peek() != '*') return true;
  Advance();
  const int count_column = column_;
  if (!IsDigit(Peek())) return Fail(line, count_column, "a count must follow '*'");
  uint64_t count = 0;
  for (int c = Peek(); IsDigit(c); c = Peek()) {
    count = count * 10 + uint64_t(c - '0');
    if (count > KeyScript::kMaxRepeat) {
      return Fail(line, count_column, "count larger than " + std::to_string(KeyScript::kMaxRepeat));
    }
    Advance();
  }
  run->count = count;
  return true;
}

bool TextRuns::Next(KeyScript::Run* run) {
  if (error || !SkipToToken()) return false;
  const int line = line_, column = column_;
  run->keys.clear();
  const int c = Peek();
  if (c == '*') return Fail(line, column, "'*' must follow a key without a space");
  if (!(c == '"' ? ReadText(run, line, column) : ReadWord(run, line, column))) return false;
  if (!ReadCount(run, line)) return false;
  const int after = Peek();
  if (after == 0) return FailNul();
  if (after != kEnd && !IsSpace(after) && after != '#') return Fail(line_, column_, "white space must follow a key");
  if (read_error_) return End();
  return true;
}

// The runs of a list of keys.
class ListedRuns : public KeyScript::Runs {
 public:
  explicit ListedRuns(std::vector<KeyScript::Run> runs) : runs_(std::move(runs)) {}

  bool Next(KeyScript::Run* run) override {
    if (next_ == runs_.size()) return false;
    *run = runs_[next_++];
    return true;
  }

 private:
  std::vector<KeyScript::Run> runs_;
  std::size_t next_ = 0;
};

}  // namespace

KeyScript::KeyScript(std::unique_ptr<ByteInput> input) : KeyScript(std::make_unique<TextRuns>(std::move(input))) {}
KeyScript::KeyScript(std::unique_ptr<Runs> runs) : runs_(std::move(runs)) {}
KeyScript::KeyScript(KeyScript&&) noexcept = default;
KeyScript& KeyScript::operator=(KeyScript&&) noexcept = default;
KeyScript::~KeyScript() = default;

std::optional<KeyScript> KeyScript::Parse(std::string_view source, ScriptError* error) {
  TextRuns check(std::make_unique<StringInput>(std::string(source)));
  uint64_t keys = 0;
  Run run;
  while (check.Next(&run)) keys += run.count * run.keys.size();
  if (check.error) {
    if (error != nullptr) *error = *check.error;
    return std::nullopt;
  }
  KeyScript script(std::make_unique<StringInput>(std::string(source)));
  script.key_count_ = keys;
  return script;
}

KeyScript KeyScript::FromKeys(const std::vector<Key>& keys) {
  std::vector<Run> runs;
  for (const Key key : keys) {
    if (!runs.empty() && runs.back().keys[0] == key) {
      ++runs.back().count;
    } else {
      runs.push_back({{key}, 1});
    }
  }
  KeyScript script(std::make_unique<ListedRuns>(std::move(runs)));
  script.key_count_ = keys.size();
  return script;
}

std::optional<Key> KeyScript::NextFromRuns() {
  for (;;) {
    if (repeats_done_ < run_.count && run_.keys.size() == 1) {
      // The whole run at once: Next counts down the rest of it.
      same_key_ = run_.keys[0];
      same_keys_left_ = run_.count - repeats_done_ - 1;
      repeats_done_ = run_.count;
      return same_key_;
    }
    if (repeats_done_ < run_.count && key_in_run_ < run_.keys.size()) {
      const Key key = run_.keys[key_in_run_];
      if (++key_in_run_ == run_.keys.size()) {
        key_in_run_ = 0;
        ++repeats_done_;
      }
      return key;
    }
    if (!runs_->Next(&run_)) return std::nullopt;
    repeats_done_ = 0;
    key_in_run_ = 0;
  }
}

const std::optional<ScriptError>& KeyScript::error() const { return runs_->error; }

}  // namespace io
