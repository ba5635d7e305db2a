/*
 * Checks when a Player hands out the keys of a script, without any real waiting. Each test builds
 * one through Play from a list of keys, then passes the time in by hand as milliseconds after a
 * fixed start. What Take returns is held against due, done and state. The calls in a test build on
 * one another, since a key taken or a pause toggled changes what the next call gives, so the times
 * never run backward.
 */
#include "hosts/window/player.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

namespace window {
namespace {

using screen::Key;
using screen::TextInput;
using std::chrono::milliseconds;
using Clock = Player::Clock;

constexpr Key kSpace = Key::Byte(' ');
constexpr Key kNine = Key::Byte('9');
constexpr Key kZero = Key::Byte('0');

// The keys of a script, as a list.
class ListedKeys : public screen::KeySource {
 public:
  explicit ListedKeys(std::vector<Key> keys) : keys_(std::move(keys)) {}
  std::optional<Key> Next() override {
    // The end is final: next_ stays at the size, so asking again gives nullopt again.
    if (next_ >= keys_.size()) return std::nullopt;
    return keys_[next_++];
  }

 private:
  std::vector<Key> keys_;
  std::size_t next_ = 0;
};

constexpr Clock::time_point kStart{};
Clock::time_point At(int ms) { return kStart + milliseconds(ms); }

std::unique_ptr<Player> Play(std::vector<Key> keys) {
  return std::make_unique<Player>(std::make_unique<ListedKeys>(std::move(keys)), kStart);
}

TEST(Player, GivesEveryKeyOnceItsPauseIsOver) {
  const std::unique_ptr<Player> player = Play({kSpace, kNine, kZero});
  EXPECT_EQ(player->due(), At(4000));
  // One millisecond early gives nothing and must not use up the key: the next call still gets the
  // space.
  EXPECT_EQ(player->Take(At(3999), TextInput::kOff), std::nullopt);
  EXPECT_EQ(player->Take(At(4000), TextInput::kOff), kSpace);
  EXPECT_EQ(player->due(), At(4000 + 3000));
  // A host that asks late gets the key late, and the next pause counts from
  // then: the class never sees two keys at once.
  EXPECT_EQ(player->Take(At(7500), TextInput::kOn), kNine);
  EXPECT_EQ(player->due(), At(7500 + 300));
  EXPECT_FALSE(player->done());
  EXPECT_EQ(player->Take(At(7800), TextInput::kOn), kZero);
  EXPECT_TRUE(player->done());
  EXPECT_EQ(player->due(), std::nullopt);
  EXPECT_EQ(player->Take(At(99999), TextInput::kOn), std::nullopt);
}

TEST(Player, APauseStopsTheClockWhereItStood) {
  const std::unique_ptr<Player> player = Play({kSpace, kNine});
  player->TogglePause(At(1000));
  EXPECT_EQ(player->state(), screen::PlaybackState::kPaused);
  // While paused there is no due time at all, so even a Take long after 4000 gets nothing.
  EXPECT_EQ(player->due(), std::nullopt);
  EXPECT_EQ(player->Take(At(9000), TextInput::kOff), std::nullopt);
  player->TogglePause(At(10000));
  EXPECT_EQ(player->state(), screen::PlaybackState::kPlaying);
  // 3000 ms of the 4000 were still to come.
  EXPECT_EQ(player->due(), At(13000));
  EXPECT_EQ(player->Take(At(13000), TextInput::kOff), kSpace);
}

TEST(Player, FasterHalvesEveryPauseUpToAtOnceThenGoesBack) {
  const std::unique_ptr<Player> player = Play({kSpace, kNine});
  const int speeds[] = {2, 4, 8};
  for (const int speed : speeds) {
    player->Faster();
    EXPECT_EQ(player->speed().times(), speed);
    // No key has been taken yet, so the new speed rescales the first pause from the start: 2000,
    // 1000, then 500 ms.
    EXPECT_EQ(player->due(), At(4000 / speed));
  }
  player->Faster();
  EXPECT_TRUE(player->speed().at_once());
  // At once leaves no pause, so the first key is due at the start itself.
  EXPECT_EQ(player->due(), kStart);
  player->Faster();
  EXPECT_EQ(player->speed(), screen::PlaybackSpeed::ClassPace());
  EXPECT_EQ(player->due(), At(4000));
}

TEST(Player, StepsAndJumpsOnTheWindowsClock) {
  const std::unique_ptr<Player> player = Play({kSpace, kNine, kZero});
  player->Step(At(10));
  EXPECT_EQ(player->Take(At(4000), TextInput::kOff), kSpace);
  // The lesson now waits at the prompt: the step ends there.
  EXPECT_EQ(player->Take(At(4001), TextInput::kOn), std::nullopt);
  EXPECT_EQ(player->state(), screen::PlaybackState::kPaused);
  // The jump also leads out of the pause: both remaining keys come at the same 5000, with no gap
  // between them.
  player->JumpToEnd(At(5000));
  EXPECT_EQ(player->Take(At(5000), TextInput::kOn), kNine);
  EXPECT_EQ(player->Take(At(5000), TextInput::kOn), kZero);
  EXPECT_TRUE(player->done());
}

TEST(Player, AnEmptyScriptIsDoneAtOnce) {
  const std::unique_ptr<Player> player = Play({});
  // Holds before any call to Take, so a host need not ask for a key to learn that there is none.
  EXPECT_TRUE(player->done());
  EXPECT_EQ(player->due(), std::nullopt);
}

}  // namespace
}  // namespace window
