#include "hosts/headless/headless_host.h"

namespace headless {

screen::HostState HeadlessHost::Service(screen::Wait wait, screen::InputSink& input) {
  if (!input.pending() && !source_used_up_) {
    // The next key arrives only once the lesson has taken the last one, so
    // keys never pile up ahead of it and memory stays flat for any source.
    if (const std::optional<screen::Key> key = source_.Next()) {
      input.PushKey(*key);
      ++keys_given_;
      calls_since_key_ = 0;
      return screen::HostState::kRunning;
    }
    source_used_up_ = true;
  }
  ++calls_since_key_;
  if (calls_since_key_ > longest_gap_) longest_gap_ = calls_since_key_;
  if (calls_since_key_ > bound_) {
    bound_exceeded_ = true;
    return screen::HostState::kStop;
  }
  if (!input.pending() && wait == screen::Wait::kForKey) {
    stopped_ = true;
    return screen::HostState::kStop;
  }
  return screen::HostState::kRunning;
}

}  // namespace headless
