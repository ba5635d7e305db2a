/*
 * Each case drives a new TraceRecorder through its public calls, with a TraceLog set as its
 * tracer, and compares the collected lines with the wanted ones. Order matters within a case:
 * calls repeat, change and return to earlier values, so a line wrongly reused from a previous call
 * shows up as a mismatch.
 */
#include "screen/trace_recorder.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/lesson_driver.h"

namespace screen {
namespace {

// The recorder keeps the lines the lesson makes again on every press; each
// must still say what its call did, whatever came before it. Every case is a
// run of calls and the lines they must give, written out by hand.
TEST(TraceRecorder, KeptLinesSayWhatEachCallDid) {
  struct Case {
    const char* what;
    std::function<void(TraceRecorder&)> calls;
    std::vector<std::string> want;
  };
  const Key up = Key::Byte(kKeyUp), down = Key::Byte(kKeyDown);
  // Items between BeginOutput and EndOutput join into one line with nothing between them: "b" and
  // "c" give PRINT "bc", and no items still give PRINT "".
  const auto print = [](TraceRecorder& t, const std::vector<const char*>& items) {
    t.BeginOutput();
    for (const char* item : items) t.PrintItem(picture::Cp932Literal(item));
    t.EndOutput();
  };
  const Case cases[] = {
      {"keys",
       [&](TraceRecorder& t) {
         for (const Key k : {up, up, down, up, Key::Byte('9')}) t.TakenKey(k);
       },
       {"KEY up", "KEY up", "KEY down", "KEY up", "KEY \"9\""}},
      {"cursor",
       [](TraceRecorder& t) {
         t.Locate(1, 2);
         t.Locate(1, 2);
         // Changes the first number alone, then the second alone, so a check on just one of them
         // would repeat a stale line.
         t.Locate(3, 2);
         t.Locate(3, 4);
         t.Locate(1, 2);
       },
       {"LOCATE 1 2", "LOCATE 1 2", "LOCATE 3 2", "LOCATE 3 4", "LOCATE 1 2"}},
      {"outputs",
       [&](TraceRecorder& t) {
         print(t, {"a"});
         print(t, {"a"});
         print(t, {"b", "c"});
         // A prefix of the output before it: a leftover "c" would show here.
         print(t, {"b"});
         print(t, {});
         print(t, {"a\"\\"});
         print(t, {"a"});
       },
       {"PRINT \"a\"", "PRINT \"a\"", "PRINT \"bc\"", "PRINT \"b\"", "PRINT \"\"", "PRINT \"a\\\"\\\\\"",
        "PRINT \"a\""}},
      {"ring",
       [](TraceRecorder& t) {
         // 0.0f == -0.0f holds, yet the wanted lines differ, so comparing by value would wrongly
         // keep "0".
         for (const float x : {1.5f, 1.5f, 1.5f, 2.0f, 0.0f, -0.0f, -0.0f}) t.Circle(x, 7, 3, picture::Color(4));
       },
       {"CIRCLE 1.5 7 3 4", "CIRCLE 1.5 7 3 4", "CIRCLE 1.5 7 3 4", "CIRCLE 2 7 3 4", "CIRCLE 0 7 3 4",
        "CIRCLE -0 7 3 4", "CIRCLE -0 7 3 4"}},
      {"the others",
       [](TraceRecorder& t) {
         t.Cls();
         t.Line(0.25f, 1, 100, 1e-7f, picture::Color(15));
         t.Symbol(10, 20, 2, -1, picture::Color(3), picture::Cp932Literal("Ａ"));
         t.SetColor(picture::Color(99));
         t.Input(picture::Cp932Literal("角?"), 90);
         t.Beep();
         t.End();
       },
       {"CLS", "LINE 0.25 1 100 1.00000001e-07 15", "SYMBOL 10 20 2 -1 3 \"Ａ\"", "COLOR 255", "INPUT \"角?\" -> 90",
        "BEEP", "END"}},
  };
  for (const Case& c : cases) {
    // Declared before the recorder, so it outlives the recorder that is given its address.
    testing_support::TraceLog log;
    TraceRecorder recorder;
    EXPECT_FALSE(recorder.on());
    recorder.SetTracer(&log);
    ASSERT_TRUE(recorder.on());
    c.calls(recorder);
    EXPECT_EQ(log.lines, c.want) << c.what;
  }
}

}  // namespace
}  // namespace screen
