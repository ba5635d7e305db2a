#include "io/key_script.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screen/keys.h"

namespace io {
namespace {

std::vector<std::string> Names(KeyScript script) {
  std::vector<std::string> out;
  while (const std::optional<screen::Key> key = script.Next()) out.push_back(screen::KeyName(key->text()));
  return out;
}

TEST(KeyScript, TokensRepeatsAndComments) {
  struct Case {
    const char* source;
    std::vector<std::string> want;
  };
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
  };
  for (const Case& c : cases) {
    ScriptError error;
    std::optional<KeyScript> script = KeyScript::Parse(c.source, &error);
    ASSERT_TRUE(script.has_value()) << c.source << ": " << error.message;
    EXPECT_EQ(Names(*script), c.want) << c.source;
  }
}

TEST(KeyScript, ErrorsNameLineAndColumn) {
  struct Case {
    const char* source;
    int line, column;
  };
  const Case cases[] = {
      {"up\n  jump", 2, 3},         // unknown key
      {"up*", 1, 4},                // no count
      {"up*x", 1, 4},
      {"down \"abc", 1, 6},         // text not closed
      {"\"ab\ncd\"", 1, 1},         // a text ends with its line
      {"\"ab\"cd", 1, 5},           // a token must end at white space
      {"enter*5x", 1, 8},
      {"\"a😀\"", 1, 3},            // not in code page 932
      {"\"\\n\"", 1, 3},            // unknown escape
      {"up*99999999999", 1, 4},     // absurd count
      {"UP", 1, 1},                 // names are lower case
  };
  for (const Case& c : cases) {
    ScriptError error;
    EXPECT_FALSE(KeyScript::Parse(c.source, &error).has_value()) << c.source;
    EXPECT_EQ(error.line, c.line) << c.source;
    EXPECT_EQ(error.column, c.column) << c.source;
    EXPECT_FALSE(error.message.empty());
  }
}

TEST(KeyScript, RepeatsStayCompressed) {
  std::optional<KeyScript> script = KeyScript::Parse("up*1000000000 \"ab\"*1000000000", nullptr);
  ASSERT_TRUE(script.has_value());
  EXPECT_EQ(script->KeyCount(), 3'000'000'000ull);
  EXPECT_EQ(script->Next(), screen::Key::Byte(screen::kKeyUp));
}

}  // namespace
}  // namespace io
