#include "screen/playback.h"

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "io/key_script.h"

namespace screen {
namespace {

using std::chrono::milliseconds;
using Moment = Playback::Moment;

// Where the lesson stands for the keys it takes, as far as a playback needs
// to know: whether it waits at the angle prompt (a line input), which it
// opens after the instruction screen's key and after a fixed side, closes
// with the Enter of an angle it takes, and opens again after an angle it
// refuses (180 or more).
class LessonModel {
 public:
  TextInput input() const { return input_; }

  void Take(Key key) {
    const bool enter = key == Key::Byte(kKeyEnter);
    if (input_ == TextInput::kOff) {
      if (!side_ || enter) input_ = TextInput::kOn;
      return;
    }
    if (!enter) {
      typed_ += char(key[0]);
      return;
    }
    const bool refused = std::stoi(typed_) >= 180;
    typed_.clear();
    if (!refused) {
      input_ = TextInput::kOff;
      side_ = true;
    }
  }

 private:
  TextInput input_ = TextInput::kOff;
  bool side_ = false;  // past the instruction screen: outside a line, the keys draw a side
  std::string typed_;
};

std::vector<Key> KeysOf(const std::string& script) {
  io::ScriptError error;
  std::optional<io::KeyScript> keys = io::KeyScript::Parse(script, &error);
  std::vector<Key> all;
  while (std::optional<Key> key = keys->Next()) all.push_back(*key);
  return all;
}

// What the teacher does, and when: once the given number of keys is typed,
// or, with kWhenPaused, once the playback has paused and waits.
enum class Control { kPause, kStep, kFaster, kToEnd };
constexpr uint64_t kWhenPaused = UINT64_MAX;
struct Press {
  uint64_t after_keys;
  Control control;
};

// What came of a playback: every key given, how many had been given at each
// pause, and when the last was given.
struct Outcome {
  std::vector<Key> keys;
  std::vector<uint64_t> pauses;
  Moment end{};
};

// Plays script as a host does on a fake clock that jumps to each key's time,
// the lesson model telling the playback where it stands.
Outcome PlayWith(const std::string& script, const std::vector<Press>& presses) {
  Playback playback(std::make_unique<io::KeyScript>(*io::KeyScript::Parse(script, nullptr)), Moment{});
  LessonModel lesson;
  Outcome out;
  Moment now{};
  std::size_t next_press = 0;
  const auto apply = [&](Control control) {
    switch (control) {
      case Control::kPause:
        playback.TogglePause(now);
        break;
      case Control::kStep:
        playback.Step(now);
        break;
      case Control::kFaster:
        playback.Faster();
        break;
      case Control::kToEnd:
        playback.JumpToEnd(now);
        break;
    }
  };
  // A bound far above any script here: a playback that never ends fails.
  for (int turn = 0; turn < 10000 && !playback.done(); ++turn) {
    while (next_press < presses.size() && presses[next_press].after_keys == out.keys.size()) {
      apply(presses[next_press++].control);
    }
    if (const std::optional<Key> key = playback.Take(now, lesson.input())) {
      out.keys.push_back(*key);
      out.end = now;
      lesson.Take(*key);
      continue;
    }
    if (const std::optional<Moment> due = playback.due()) {
      now = *due;
      continue;
    }
    // Paused: however long the class waits, no key comes.
    EXPECT_EQ(playback.state(), PlaybackState::kPaused);
    now += std::chrono::hours(1);
    EXPECT_EQ(playback.Take(now, lesson.input()), std::nullopt);
    out.pauses.push_back(out.keys.size());
    if (next_press < presses.size() && presses[next_press].after_keys == kWhenPaused) {
      apply(presses[next_press++].control);
    } else {
      break;  // nothing more from the teacher: the keys left are never given
    }
  }
  return out;
}

// Two angles accepted, the third refused and typed again: side ends fall
// after keys 8 and 15, prompts before keys 2, 9, 16 and 20.
constexpr char kScript[] = R"(space "90" enter up*3 enter "90" enter up*3 enter "200" enter "120" enter up*2)";

struct Case {
  const char* what;
  std::vector<Press> presses;
  std::vector<uint64_t> pauses;
};

class PlaybackControls : public testing::TestWithParam<Case> {};

TEST_P(PlaybackControls, GiveTheScriptsKeysAndPauseWhereTheyShould) {
  const Case& c = GetParam();
  const Outcome out = PlayWith(kScript, c.presses);
  EXPECT_EQ(out.pauses, c.pauses);
  EXPECT_EQ(out.keys, KeysOf(kScript));
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, PlaybackControls,
    testing::Values(
        Case{"untouched", {}, {}},
        Case{"paused and going on", {{0, Control::kPause}, {kWhenPaused, Control::kPause}}, {0}},
        Case{"paused at the prompt", {{3, Control::kPause}, {kWhenPaused, Control::kPause}}, {3}},
        // From the instruction screen a step ends at the first prompt, then a
        // side at a time; the refused angle's prompt asked again ends one.
        Case{"stepped to the end",
             {{0, Control::kStep},
              {kWhenPaused, Control::kStep},
              {kWhenPaused, Control::kStep},
              {kWhenPaused, Control::kStep},
              {kWhenPaused, Control::kStep}},
             {1, 8, 15, 19}},
        Case{"a step from a pause midway",
             {{5, Control::kPause}, {kWhenPaused, Control::kStep}, {kWhenPaused, Control::kPause}},
             {5, 8}},
        Case{"a step pressed twice is one step",
             {{0, Control::kStep}, {0, Control::kStep}, {kWhenPaused, Control::kPause}},
             {1}},
        Case{"a pause ends a step", {{9, Control::kStep}, {10, Control::kPause}, {kWhenPaused, Control::kPause}}, {10}},
        Case{"stepped at the fastest speed",
             {{0, Control::kFaster},
              {0, Control::kFaster},
              {0, Control::kFaster},
              {0, Control::kFaster},
              {2, Control::kStep},
              {kWhenPaused, Control::kStep},
              {kWhenPaused, Control::kPause}},
             {8, 15}},
        Case{"jumped to the end from a pause", {{6, Control::kPause}, {kWhenPaused, Control::kToEnd}}, {6}},
        Case{"jumped to the end while stepping",
             {{0, Control::kStep}, {kWhenPaused, Control::kStep}, {4, Control::kToEnd}},
             {1}},
        Case{"no pause nor step once jumping", {{3, Control::kToEnd}, {4, Control::kPause}, {5, Control::kStep}}, {}}),
    [](const testing::TestParamInfo<Case>& info) {
      std::string name;
      for (const char* c = info.param.what; *c != '\0'; ++c) name += std::isalnum(*c) != 0 ? *c : '_';
      return name;
    });

// The clock at the last key, at the class pace and at each speed.
TEST(Playback, FasterDividesEveryPauseAndAtOnceLeavesNone) {
  const Moment class_pace = PlayWith(kScript, {}).end;
  EXPECT_GT(class_pace, Moment{});
  std::vector<Press> presses;
  for (const int times : {2, 4, 8}) {
    presses.push_back({0, Control::kFaster});
    EXPECT_EQ(PlayWith(kScript, presses).end, class_pace / times) << "x" << times;
  }
  presses.push_back({0, Control::kFaster});
  EXPECT_EQ(PlayWith(kScript, presses).end, Moment{}) << "at once";
  presses.push_back({0, Control::kFaster});
  EXPECT_EQ(PlayWith(kScript, presses).end, class_pace) << "the class pace again";
  // Jumping types the rest with no pause: the clock stops at the jump.
  const Outcome jumped = PlayWith(kScript, {{4, Control::kToEnd}});
  EXPECT_EQ(jumped.end, PlayWith(kScript, {{4, Control::kPause}}).end);
}

TEST(Playback, SpeedsGoUpToAtOnceThenBack) {
  PlaybackSpeed speed = PlaybackSpeed::ClassPace();
  std::vector<int> seen;
  for (int i = 0; i < 5; ++i) {
    speed = speed.Faster();
    seen.push_back(speed.at_once() ? 0 : speed.times());
  }
  EXPECT_EQ(seen, (std::vector<int>{2, 4, 8, 0, 1}));
}

TEST(Playback, APauseKeepsWhatWasLeftOfTheWait) {
  Playback playback(std::make_unique<io::KeyScript>(*io::KeyScript::Parse("space", nullptr)), Moment{});
  playback.TogglePause(milliseconds(1000));
  EXPECT_EQ(playback.due(), std::nullopt);
  playback.TogglePause(milliseconds(10000));
  // 3000 ms of the 4000 before the first key were still to come.
  EXPECT_EQ(playback.due(), Moment(milliseconds(13000)));
  EXPECT_EQ(playback.Take(milliseconds(12999), TextInput::kOff), std::nullopt);
  EXPECT_EQ(playback.Take(milliseconds(13000), TextInput::kOff), Key::Byte(' '));
  EXPECT_EQ(playback.state(), PlaybackState::kDone);
  EXPECT_EQ(playback.keys_given(), 1u);
}

TEST(Playback, AnEmptyScriptIsDoneAtOnce) {
  Playback playback(std::make_unique<io::KeyScript>(*io::KeyScript::Parse("", nullptr)), Moment{});
  EXPECT_TRUE(playback.done());
  EXPECT_EQ(playback.due(), std::nullopt);
  playback.Step(Moment{});
  playback.JumpToEnd(Moment{});
  EXPECT_EQ(playback.state(), PlaybackState::kDone);
}

}  // namespace
}  // namespace screen
