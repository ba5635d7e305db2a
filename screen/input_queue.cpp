/*
 * Keys and picture requests share one vector, so their order survives.
 */
#include "screen/input_queue.h"

namespace screen {

void InputQueue::PushKey(Key key) {
  if (!key.empty()) Push(key);
}

void InputQueue::RequestPicture() { Push(Key()); }

void InputQueue::Push(Key entry) {
  // Erasing moves fewer entries than it drops: 64 against 65 at size 129.
  if (head_ > kMostTaken && 2 * head_ > inputs_.size()) {
    inputs_.erase(inputs_.begin(), inputs_.begin() + std::ptrdiff_t(head_));
    head_ = 0;
  }
  inputs_.push_back(entry);
}

}  // namespace screen
