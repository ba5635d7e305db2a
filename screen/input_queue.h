#pragma once

#include <cstddef>
#include <vector>

#include "screen/host_port.h"
#include "screen/keys.h"

// The queue between a host and the lesson: keys the host pushed, and the
// places among them where the host asked for a picture. It only keeps them in
// order; when a picture is due, and what a key does, is the runtime's call.

namespace screen {

// The core's side of InputSink. A vector read from a moving head, emptied
// whenever everything has been taken: a headless host puts one key in and
// the lesson takes it on every press, which costs a store and a compare each
// way.
class InputQueue final : public InputSink {
 public:
  // Queues a key; the empty key is no key and is left out.
  void PushKey(Key key) override;
  // Queues the place of a picture after the keys pushed so far.
  void RequestPicture() override;
  // Whether anything is still waiting.
  bool pending() const override { return !empty(); }

  // Whether nothing waits.
  bool empty() const { return head_ == inputs_.size(); }
  // Whether the oldest entry is a picture rather than a key; the queue is
  // not empty.
  bool picture_first() const { return inputs_[head_].empty(); }
  // The oldest key; the queue is not empty.
  Key front() const { return inputs_[head_]; }
  // Lets go of the oldest entry; the queue is not empty.
  void Pop() {
    if (++head_ == inputs_.size()) {
      inputs_.clear();
      head_ = 0;
    }
  }

 private:
  // Taken entries are let go of once they are most of the vector, so that a
  // host that never lets the queue run dry does not make it grow.
  static constexpr std::size_t kMostTaken = 64;

  void Push(Key entry);

  std::vector<Key> inputs_;  // a key, or the empty key for a picture
  std::size_t head_ = 0;     // the oldest entry not yet taken
};

}  // namespace screen
