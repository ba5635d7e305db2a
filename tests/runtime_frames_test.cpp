// The frames a host is handed: whatever ends the program, the host is given
// the screen it ended on, even when the keys were typed ahead and the lesson
// never waited over that screen.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "io/key_script.h"
#include "lesson/lesson.h"
#include "screen/runtime.h"

namespace {

using picture::Bitmap;
using screen::Key;

// A host that shows frames and has every key of a script typed before the
// lesson runs, as a student who types faster than the program; what it is
// shown it keeps as a window keeps its pixels.
class TypedAheadHost : public screen::HostPort {
 public:
  explicit TypedAheadHost(const std::string& script) {
    io::ScriptError error;
    std::optional<io::KeyScript> keys = io::KeyScript::Parse(script, &error);
    EXPECT_TRUE(keys) << script << ": " << error.message;
    while (keys) {
      const std::optional<Key> key = keys->Next();
      if (!key) break;
      keys_.push_back(*key);
    }
  }

  screen::ShowsFrames frames() const override { return screen::ShowsFrames::kYes; }
  screen::HostState Service(screen::Wait wait, screen::InputSink& input) override {
    if (!typed_) {
      for (const Key key : keys_) input.PushKey(key);
      typed_ = true;
    }
    // Past the keys the script stops the program, as the replay does.
    return wait == screen::Wait::kForKey && !input.pending() ? screen::HostState::kStop : screen::HostState::kRunning;
  }
  void SetTextInput(screen::TextInput) override {}
  void ShowFrame(const Bitmap& frame, picture::Rect changed) override { shown.CopyRect(frame, changed); }
  void Beep() override {}
  void TakePicture(const Bitmap&, const screen::KeyLog&) override {}

  Bitmap shown{picture::kScreenWidth, picture::kScreenHeight};

 private:
  std::vector<Key> keys_;
  bool typed_ = false;
};

TEST(RuntimeFrames, TheHostIsShownTheScreenTheProgramEndedOn) {
  struct Case {
    const char* what;
    const char* script;
    screen::Ending ending;
  };
  const Case cases[] = {
      {"1 at a quit prompt never waited on", "enter \"69.5\" enter down up \"1\"", screen::Ending::kEnded},
      {"a negative angle", "space \"-1\" enter", screen::Ending::kEnded},
      {"the keys run out at the quit prompt", "enter \"69.5\" enter down up", screen::Ending::kStopped},
  };
  for (const Case& c : cases) {
    TypedAheadHost host(c.script);
    screen::Runtime runtime(host);
    lesson::Lesson lesson(runtime);
    EXPECT_EQ(runtime.Run([&] { lesson.RunLesson(); }), c.ending) << c.what;
    Bitmap ended_on(picture::kScreenWidth, picture::kScreenHeight);
    runtime.Compose(ended_on);
    EXPECT_EQ(host.shown.indices(), ended_on.indices()) << c.what;
  }
}

}  // namespace
