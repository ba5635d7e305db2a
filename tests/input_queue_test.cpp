#include "screen/input_queue.h"

#include <gtest/gtest.h>

#include <string>

namespace screen {
namespace {

// The entries taken from a queue, one letter each: the key's byte, or P for
// a picture.
std::string TakeAll(InputQueue& queue) {
  std::string out;
  while (!queue.empty()) {
    out += queue.picture_first() ? 'P' : char(queue.front()[0]);
    queue.Pop();
  }
  return out;
}

TEST(InputQueue, EntriesComeOutInTheOrderTheyWentIn) {
  // A host may keep the queue from running dry for ever; taken entries are
  // let go of on the way, and none that waits may be lost or reordered.
  struct Case {
    int ahead;      // entries pushed before the rounds begin
    int rounds;     // each pushes one entry, a key or a picture by turns
    int take_each;  // entries taken after each round
  };
  const Case cases[] = {{0, 1, 0}, {0, 300, 1}, {10, 300, 1}, {3, 1000, 1}, {100, 1000, 1}, {0, 500, 0}, {50, 400, 2}};
  for (const Case& c : cases) {
    InputQueue queue;
    std::string pushed, taken;
    const auto push = [&](int i) {
      if (i % 2 == 1) {
        queue.RequestPicture();
        pushed += 'P';
        return;
      }
      const char key = char('a' + i / 2 % 26);
      queue.PushKey(Key::Byte(uint8_t(key)));
      queue.PushKey(Key());  // no key at all: left out
      pushed += key;
    };
    for (int i = 0; i < c.ahead; ++i) push(i);
    for (int i = c.ahead; i < c.ahead + c.rounds; ++i) {
      push(i);
      for (int n = 0; n < c.take_each && !queue.empty(); ++n) {
        taken += queue.picture_first() ? 'P' : char(queue.front()[0]);
        queue.Pop();
      }
      EXPECT_EQ(queue.pending(), taken.size() < pushed.size());
    }
    taken += TakeAll(queue);
    EXPECT_EQ(taken, pushed) << c.ahead << " ahead, " << c.rounds << " rounds, " << c.take_each << " taken each";
    EXPECT_FALSE(queue.pending());
  }
}

}  // namespace
}  // namespace screen
