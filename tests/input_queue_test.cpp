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
    int rounds;     // pushes of one key and one picture
    int take_each;  // entries taken after each round
  };
  for (const Case c : {Case{1, 0}, Case{3, 1}, Case{200, 1}, Case{500, 2}, Case{1000, 0}}) {
    InputQueue queue;
    std::string pushed, taken;
    for (int i = 0; i < c.rounds; ++i) {
      const char key = char('a' + i % 26);
      queue.PushKey(Key::Byte(uint8_t(key)));
      queue.RequestPicture();
      queue.PushKey(Key());  // no key at all: left out
      pushed += key;
      pushed += 'P';
      for (int n = 0; n < c.take_each && !queue.empty(); ++n) {
        taken += queue.picture_first() ? 'P' : char(queue.front()[0]);
        queue.Pop();
      }
      EXPECT_EQ(queue.pending(), taken.size() < pushed.size());
    }
    taken += TakeAll(queue);
    EXPECT_EQ(taken, pushed) << c.rounds << " rounds, " << c.take_each << " taken each";
    EXPECT_FALSE(queue.pending());
  }
}

}  // namespace
}  // namespace screen
