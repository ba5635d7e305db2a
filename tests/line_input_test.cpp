#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "hosts/headless/headless_host.h"
#include "io/key_script.h"
#include "screen/runtime.h"
#include "tests/lesson_driver.h"

namespace screen {
namespace {

// A runtime fed by a key script, with the angle prompt's geometry: the
// prompt of 70 bytes at column 4 of row 1 leaves 6 columns for typing.
struct LineFixture {
  explicit LineFixture(std::string_view script)
      : keys(*io::KeyScript::Parse(script, nullptr)), host(keys), runtime(host) {
    runtime.SetTracer(&trace);
  }

  // Opens the prompt and reads one line; nothing when the keys ran out first.
  std::optional<float> ReadLine() {
    float value = -12345;
    runtime.Run([&] {
      runtime.PsLOCATE(4, 1);
      runtime.PsINPUTs(picture::Cp932Literal("外角の大きさを入力して下さい。（１８０未満、やり直し＝０、終了＝－１）"));
      runtime.PsINPUT(value);
    });
    if (host.stopped()) return std::nullopt;
    return value;
  }

  // The six columns after the prompt, as bytes.
  std::string Typed() const {
    std::string out;
    for (int column = 74; column < picture::kTextColumns; ++column) out += char(runtime.text().At(column, 1).byte);
    return out;
  }

  io::KeyScript keys;
  headless::HeadlessHost host;
  Runtime runtime;
  testing_support::TraceLog trace;
};

TEST(LineInput, NumbersAsTyped) {
  struct Case {
    const char* script;
    float want;
  };
  const Case cases[] = {
      {R"("90" enter)", 90},
      {R"("179.9" enter)", 179.9f},
      {R"("-1" enter)", -1},
      {R"("１２０" enter)", 120},  // three full-width digits fill the 6 columns
      {R"("ー５" enter)", -5},
      {R"("12" bs "3" enter)", 13},
      {R"("１" bs "7" enter)", 7},          // Backspace takes a full-width character whole
      {R"(bs bs "4" enter)", 4},            // Backspace past the start does nothing
      {R"("１７９．９" enter)", 179.9f},    // full-width forms show as one byte each, so it fits
      {R"("1234567" bs enter)", 12345},     // the seventh does not fit; after Backspace the row is the line
      {R"(up left esc tab "3" enter)", 3},  // keys that type nothing are ignored
  };
  for (const Case& c : cases) {
    LineFixture f(c.script);
    const std::optional<float> got = f.ReadLine();
    ASSERT_TRUE(got.has_value()) << c.script;
    EXPECT_EQ(*got, c.want) << c.script;
  }
}

TEST(LineInput, NotANumberNeverReachesTheCaller) {
  const char* rejected[] = {R"(enter)",        R"("abc" enter)", R"("nan" enter)", R"("inf" enter)",
                            R"("1e39" enter)", R"("--5" enter)", R"("   " enter)", R"("5" bs enter)"};
  for (const char* line : rejected) {
    // The refused line beeps and clears its echo; the next line is read.
    LineFixture f(std::string(line) + R"( "60" enter)");
    const std::optional<float> got = f.ReadLine();
    ASSERT_TRUE(got.has_value()) << line;
    EXPECT_EQ(*got, 60) << line;
    EXPECT_EQ(f.host.beeps(), 1) << line;
    EXPECT_EQ(f.Typed(), "60    ") << line;

    // Without a good line after it, the caller is never handed anything.
    LineFixture g(line);
    EXPECT_FALSE(g.ReadLine().has_value()) << line;
  }
}

// A line from which a key was left out for want of room is not the number
// typed: it is refused whole, never read as a shorter number ("0.00001" as 0
// would start a new attempt and wipe the figure).
TEST(LineInput, ALineCutShortIsRefusedNotShortened) {
  const char* cut[] = {R"("179.999" enter)", R"("0.00001" enter)", R"("１２３４５６７" enter)"};
  for (const char* line : cut) {
    LineFixture f(std::string(line) + R"( "60" enter)");
    const std::optional<float> got = f.ReadLine();
    ASSERT_TRUE(got.has_value()) << line;
    EXPECT_EQ(*got, 60) << line;
    // One beep for the key that did not fit, one for the refused line.
    EXPECT_EQ(f.host.beeps(), 2) << line;
    EXPECT_EQ(f.Typed(), "60    ") << line;
  }
}

TEST(LineInput, FullWidthNumbersEchoInOneByteForms) {
  LineFixture f(R"("１７９．９")");
  EXPECT_FALSE(f.ReadLine().has_value());
  EXPECT_EQ(f.Typed(), "179.9 ");
}

TEST(LineInput, ClearsTheRowAfterThePromptAndEchoes) {
  LineFixture f(R"("42")");
  f.runtime.PsLOCATE(0, 1);
  f.runtime.PsPRINTs();
  f.runtime.PsPRINT5(Separator::kLast, picture::Cp932String(std::string(80, 'x')));
  f.runtime.PsPRINTend();
  EXPECT_FALSE(f.ReadLine().has_value());
  const std::string row = f.runtime.text().RowUtf8(1);
  EXPECT_EQ(row.substr(0, 4), "xxxx");
  EXPECT_EQ(row.substr(row.size() - 2), "42");
  EXPECT_EQ(f.runtime.text().At(74, 1).byte, '4');
  EXPECT_EQ(f.runtime.text().At(76, 1).byte, ' ');
  EXPECT_EQ(f.runtime.text().At(79, 1).byte, ' ');
}

TEST(LineInput, KeysAfterEnterStayForTheKeyRead) {
  LineFixture f(R"("30" enter up "x")");
  ASSERT_EQ(f.ReadLine(), std::optional<float>(30));
  EXPECT_EQ(f.runtime.PfINKEY24(), Key::Byte(kKeyUp));
  EXPECT_EQ(f.runtime.PfINKEY24(), Key::Byte('x'));
  EXPECT_TRUE(f.runtime.PfINKEY24().empty());
  EXPECT_EQ(f.trace.lines.back(), R"(KEY "x")");
}

TEST(LineInput, TraceShowsOnlyStoredNumbers) {
  LineFixture f(R"("x" enter "45" enter)");
  ASSERT_TRUE(f.ReadLine().has_value());
  int inputs = 0;
  for (const std::string& l : f.trace.lines) inputs += l.rfind("INPUT ", 0) == 0;
  EXPECT_EQ(inputs, 1);
  EXPECT_EQ(f.trace.lines.back(),
            R"(INPUT "外角の大きさを入力して下さい。（１８０未満、やり直し＝０、終了＝－１）" -> 45)");
}

}  // namespace
}  // namespace screen
