/*
 * Checks the key script reader through three ways in: parsing a whole string, streaming from a
 * byte input, and building from a list of keys. Two small fake inputs stand in for real ones, one
 * giving its bytes in short pieces and one that never ends. A script gives its keys one by one
 * until there are none, and an empty result means either the end or an error, so the streaming
 * tests look at the error after draining the keys.
 */
#include "io/key_script.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "io/byte_input.h"
#include "screen/keys.h"

namespace io {
namespace {

// Drains the script, so it can be called usefully only once per script. It stops alike at the end
// and at an error, which is why callers that care check error() afterwards.
std::vector<std::string> Names(KeyScript& script) {
  std::vector<std::string> out;
  while (const std::optional<screen::Key> key = script.Next()) out.push_back(screen::KeyName(key->text()));
  return out;
}

// Gives its bytes a few at a time, as a pipe may, so that tokens and
// characters straddle the reads; then fails if told to.
class TrickleInput : public ByteInput {
 public:
  // The step must be at least 1: with 0 each read would return no bytes, which is also how the end
  // of the input is told.
  TrickleInput(std::string bytes, std::size_t step, bool fail_at_end)
      : bytes_(std::move(bytes)), step_(step), fail_at_end_(fail_at_end) {}
  std::optional<std::size_t> Read(char* buffer, std::size_t size, std::string* error) override {
    // The failure comes only on the call after the last byte was handed over, so everything before
    // it still reaches the reader. Without the flag that same call falls through and returns 0,
    // the end.
    if (pos_ == bytes_.size() && fail_at_end_) {
      *error = "Input/output error";
      return std::nullopt;
    }
    // For "up ent" with a step of 4 the reads give 4 bytes, then 2, then the end or the failure.
    const std::size_t n = std::min({size, step_, bytes_.size() - pos_});
    bytes_.copy(buffer, n, pos_);
    pos_ += n;
    return n;
  }

 private:
  std::string bytes_;
  std::size_t step_;
  bool fail_at_end_;
  std::size_t pos_ = 0;
};

// Endless bytes of one kind, as /dev/zero or `yes` give them.
class EndlessInput : public ByteInput {
 public:
  explicit EndlessInput(char byte) : byte_(byte) {}
  std::optional<std::size_t> Read(char* buffer, std::size_t size, std::string*) override {
    std::fill(buffer, buffer + size, byte_);
    read_ += size;
    return size;
  }
  // The total handed out so far, which tells how far a reader went before it gave up.
  std::size_t read() const { return read_; }

 private:
  char byte_;
  std::size_t read_ = 0;
};

TEST(KeyScript, TokensRepeatsAndComments) {
  struct Case {
    const char* source;
    std::vector<std::string> want;
  };
  // A count repeats the whole quoted text, not each character in it: two characters times 2 come
  // out as first, second, first, second. A count of 0 gives no key, and a # inside quotes is a
  // key, not a comment.
  const Case cases[] = {
      {"enter up down left right esc space bs tab",
       {"enter", "up", "down", "left", "right", "esc", "\" \"", "bs", "tab"}},
      {"up*3 # the rest is a comment: down\n  enter", {"up", "up", "up", "enter"}},
      {"\"９0\"*2", {"\"９\"", "\"0\"", "\"９\"", "\"0\""}},
      {"\"a b#\"", {"\"a\"", "\" \"", "\"b\"", "\"#\""}},
      {R"("\"\\")", {R"("\"")", R"("\\")"}},
      {"up*0 down", {"down"}},
      {"", {}},
      {"# nothing\n\n", {}},
      {"\xEF\xBB\xBFup", {"up"}},  // a byte order mark opens the text
      {"up\r\nenter\r\n", {"up", "enter"}},
  };
  for (const Case& c : cases) {
    ScriptError error;
    std::optional<KeyScript> script = KeyScript::Parse(c.source, &error);
    ASSERT_TRUE(script.has_value()) << c.source << ": " << error.message;
    EXPECT_EQ(Names(*script), c.want) << c.source;
    // The same text read in pieces of one and three bytes gives the same keys.
    for (const std::size_t step : {1, 3}) {
      KeyScript streamed(std::make_unique<TrickleInput>(c.source, step, false));
      EXPECT_EQ(Names(streamed), c.want) << c.source << " in pieces of " << step;
      EXPECT_FALSE(streamed.error()) << c.source;
    }
  }
}

TEST(KeyScript, ErrorsNameLineColumnAndWhat) {
  struct Case {
    std::string source;
    int line, column;
    std::string message;
  };
  // Lines and columns start at 1, and columns count characters, not bytes. An unclosed or
  // over-long text is reported at its opening quote, a bad character inside a text at that
  // character, and a bad count just after the '*': "up*x" gives column 4. The string with an
  // explicit length of 12 keeps its NUL, which a plain literal would lose.
  const Case cases[] = {
      {"up\n  jump", 2, 3, "unknown key 'jump'"},
      {"up*", 1, 4, "a count must follow '*'"},
      {"up*x", 1, 4, "a count must follow '*'"},
      {"up *50", 1, 4, "'*' must follow a key without a space"},
      {"down \"abc", 1, 6, "text without its closing quote"},
      {"\"ab\ncd\"", 1, 1, "text without its closing quote"},
      {"\"ab\"cd", 1, 5, "white space must follow a key"},
      {"enter*5x", 1, 8, "white space must follow a key"},
      {"\"a😀\"", 1, 3, "'😀' cannot be typed here"},
      {"\"a\x1b\"", 1, 3, "'\\x1b' cannot be typed here"},
      {"\"\xff\"", 1, 2, "'\\xff' is not UTF-8"},
      {"\"\\n\"", 1, 3, "only \\\" and \\\\ may follow a backslash"},
      {"up*99999999999", 1, 4, "count larger than 1000000000"},
      {"UP", 1, 1, "unknown key 'UP' (key words are lower case: up)"},
      {"90", 1, 1, "unknown key '90' (characters go in double quotes: \"90\")"},
      // What a message shows of a token cannot act on the terminal.
      {"space \x1b]0;x\x07\n", 1, 7, "unknown key '\\x1b]0;x\\x07'"},
      {"up" + std::string(1, '\0') + "down", 1, 3, "a NUL byte: this is not a key script"},
      {std::string(1, '\0'), 1, 1, "a NUL byte: this is not a key script"},
      {std::string("# a comment\0", 12), 1, 12, "a NUL byte: this is not a key script"},
      {std::string(100, 'x'), 1, 1, "unknown key '" + std::string(40, 'x') + "…'"},
      {"\"" + std::string(KeyScript::kMaxTextKeys + 1, '1') + "\"", 1, 1, "a text of more than 4096 characters"},
  };
  for (const Case& c : cases) {
    ScriptError error;
    EXPECT_FALSE(KeyScript::Parse(c.source, &error).has_value()) << c.source;
    EXPECT_EQ(error.kind, ScriptError::Kind::kSyntax) << c.source;
    EXPECT_EQ(error.line, c.line) << c.source;
    EXPECT_EQ(error.column, c.column) << c.source;
    EXPECT_EQ(error.message, c.message) << c.source;
  }
}

TEST(KeyScript, StreamedKeysStopAtTheFirstError) {
  // On the second line a space and "enter " fill columns 1 to 7, so "jump" is reported at column
  // 8. The keys before it are still given, and the "up" after it never is.
  KeyScript script(std::make_unique<TrickleInput>("up down*2\n enter jump up", 2, false));
  EXPECT_EQ(Names(script), (std::vector<std::string>{"up", "down", "down", "enter"}));
  ASSERT_TRUE(script.error());
  EXPECT_EQ(script.error()->line, 2);
  EXPECT_EQ(script.error()->column, 8);
  EXPECT_EQ(script.error()->message, "unknown key 'jump'");
  EXPECT_FALSE(script.Next());
}

TEST(KeyScript, ReadErrorIsNotTheEnd) {
  // The input fails while "ent" is still unfinished. The failed read must be reported, not an
  // unknown key 'ent', since the rest of the word may simply not have arrived.
  KeyScript script(std::make_unique<TrickleInput>("up ent", 4, true));
  EXPECT_EQ(Names(script), (std::vector<std::string>{"up"}));
  ASSERT_TRUE(script.error());
  EXPECT_EQ(script.error()->kind, ScriptError::Kind::kRead);
  EXPECT_EQ(script.error()->message, "Input/output error");
}

TEST(KeyScript, EndlessJunkIsRefusedAfterLittleReading) {
  struct Case {
    char byte;
    const char* message;
  };
  const Case cases[] = {{'\0', "a NUL byte: this is not a key script"}, {'a', nullptr}, {'"', nullptr}};
  for (const Case& c : cases) {
    auto input = std::make_unique<EndlessInput>(c.byte);
    // Moving the pointer into the script does not move the object, so this reference stays good
    // for as long as the script lives.
    const EndlessInput& endless = *input;
    KeyScript script(std::move(input));
    EXPECT_FALSE(script.Next());
    ASSERT_TRUE(script.error()) << c.byte;
    // For the letter and the quote only the presence of an error is checked, not its wording.
    if (c.message != nullptr) {
      EXPECT_EQ(script.error()->message, c.message);
    }
    // At most 1 MiB may be taken before the refusal; a reader that waited for the end of the token
    // would never return.
    EXPECT_LE(endless.read(), std::size_t(1) << 20) << c.byte;
  }
}

TEST(KeyScript, ListedKeysComeInOrder) {
  // Equal neighbours, a two-byte key and a later return to the first key must all come back as
  // listed, neither merged nor reordered.
  const std::vector<screen::Key> keys = {screen::Key::Byte(screen::kKeyUp), screen::Key::Byte(screen::kKeyUp),
                                         screen::Key::Byte('1'), screen::Key::Pair(0x82, 0x60),
                                         screen::Key::Byte(screen::kKeyUp)};
  KeyScript script = KeyScript::FromKeys(keys);
  std::vector<screen::Key> given;
  while (const std::optional<screen::Key> key = script.Next()) given.push_back(*key);
  EXPECT_EQ(given, keys);
  EXPECT_EQ(script.Next(), std::nullopt);
}

TEST(KeyScript, RepeatsStayCompressed) {
  // The sum is 1 × 1000000000 + 2 × 1000000000, more than a signed 32-bit number holds. Only one
  // key is then taken, as draining them all would take far too long.
  std::optional<KeyScript> script = KeyScript::Parse("up*1000000000 \"ab\"*1000000000", nullptr);
  ASSERT_TRUE(script.has_value());
  EXPECT_EQ(script->KeyCount(), 3'000'000'000ull);
  EXPECT_EQ(script->Next(), screen::Key::Byte(screen::kKeyUp));
}

}  // namespace
}  // namespace io
