#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hosts/headless/headless_host.h"
#include "io/key_script.h"
#include "screen/runtime.h"
#include "screen/trace_line.h"
#include "tests/lesson_driver.h"

namespace screen {
namespace {

// A runtime on the headless host with its trace recorded.
struct TracedRuntime {
  explicit TracedRuntime(const std::vector<Key>& keys = {})
      : script(io::KeyScript::FromKeys(keys)), host(script), runtime(host) {
    runtime.SetTracer(&trace);
  }

  io::KeyScript script;
  headless::HeadlessHost host;
  Runtime runtime;
  testing_support::TraceLog trace;
};

// The line TraceLine makes of the operation afresh, kept nowhere.
std::string CircleLine(float x, float y, float r, int colour) {
  TraceLine line;
  return std::string(line.Start("CIRCLE").Number(x).Number(y).Number(r).Int(colour).view());
}

TEST(RuntimeTrace, RepeatedOperationsReadAsFreshOnes) {
  // The runtime keeps the lines the lesson makes again on every press; each
  // must still say what this call did: outputs of one item and of several,
  // the same item again after another, the empty output, moved cursors.
  TracedRuntime traced;
  Runtime& r = traced.runtime;
  const picture::Cp932String a = picture::Cp932Literal("↑キー"), b = picture::Cp932Literal("a\"b");
  const auto print = [&](const std::vector<picture::Cp932String>& items) {
    r.PsPRINTs();
    for (const picture::Cp932String& item : items) r.PsPRINT5(Separator::kLast, item);
    r.PsPRINTend();
  };
  print({a});
  print({a});
  print({a, b});
  print({b});
  print({a});
  print({});
  print({a});
  r.PsLOCATE(3, 4);
  r.PsLOCATE(3, 4);
  r.PsLOCATE(3, 5);
  r.PsLOCATE(4, 5);
  EXPECT_EQ(traced.trace.lines,
            (std::vector<std::string>{"PRINT \"↑キー\"", "PRINT \"↑キー\"", "PRINT \"↑キーa\\\"b\"", "PRINT \"a\\\"b\"",
                                      "PRINT \"↑キー\"", "PRINT \"\"", "PRINT \"↑キー\"", "LOCATE 3 4", "LOCATE 3 4",
                                      "LOCATE 3 5", "LOCATE 4 5"}));
}

TEST(RuntimeTrace, RingsAndKeysReadAsFreshOnes) {
  // Coordinates that stay, change, come back, and differ only in sign.
  const Key up = Key::Byte(kKeyUp), down = Key::Byte(kKeyDown), one = Key::Byte('1');
  TracedRuntime traced({up, up, down, up, one, one});
  Runtime& r = traced.runtime;
  struct Ring {
    float x, y, r;
    int colour;
  };
  const Ring rings[] = {{300, 300, 2, 14}, {300, 298, 2, 14},    {300, 298, 2, 14},     {300.000031f, 296, 2, 0},
                        {300, 296, 3, 0},  {0.0f, -0.0f, 2, 14}, {-0.0f, -0.0f, 2, 14}, {-0.0f, 0.0f, 2, 14}};
  std::vector<std::string> want;
  for (const Ring& ring : rings) {
    r.PsCIRCLE(ring.x, ring.y, ring.r, picture::Color(ring.colour));
    want.push_back(CircleLine(ring.x, ring.y, ring.r, ring.colour));
  }
  r.Run([&] {
    for (int i = 0; i < 6; ++i) {
      while (r.PfINKEY24().empty()) r.PbCheckTrapMsg();
    }
  });
  for (const char* key : {"up", "up", "down", "up", "\"1\"", "\"1\""}) want.push_back(std::string("KEY ") + key);
  EXPECT_EQ(traced.trace.lines, want);
}

// Pushes two keys on the first service and one on every later one, so that
// a key always waits while the program takes one after each service.
class FloodingHost : public HostPort {
 public:
  ShowsFrames frames() const override { return ShowsFrames::kNo; }
  HostState Service(Wait, InputSink& input) override {
    for (int i = pushed.empty() ? 0 : 1; i < 2; ++i) {
      const Key key = Key::FromCode(uint16_t('A' + pushed.size() % 26));
      input.PushKey(key);
      pushed.push_back(key);
    }
    return HostState::kRunning;
  }
  void SetTextInput(TextInput) override {}
  void ShowFrame(const picture::Bitmap&, picture::Rect) override {}
  void Beep() override {}
  void TakePicture(const picture::Bitmap&, const KeyLog&) override {}

  std::vector<Key> pushed;
};

TEST(RuntimeQueue, KeysComeInOrderWhenTheQueueNeverEmpties) {
  // The queue lets go of taken keys while others still wait; none may be
  // lost, repeated or reordered by that.
  FloodingHost host;
  Runtime runtime(host);
  std::vector<Key> taken;
  for (int i = 0; i < 1000; ++i) {
    runtime.PbCheckTrapMsg();
    taken.push_back(runtime.PfINKEY24());
  }
  ASSERT_GE(host.pushed.size(), taken.size());
  EXPECT_EQ(taken, std::vector<Key>(host.pushed.begin(), host.pushed.begin() + std::ptrdiff_t(taken.size())));
  EXPECT_EQ(runtime.typed().key_count(), taken.size());
}

}  // namespace
}  // namespace screen
