#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "screen/keys.h"

namespace screen {

// Every key the lesson has taken since the program started, in order, as runs
// of one key repeated: a saved picture carries it, so that the picture can be
// drawn again from its keys. Holding a run, not a key, keeps a side stretched
// by a thousand presses of the up arrow one entry long.
class KeyLog {
 public:
  // One key and how many times in a row it was taken.
  struct Run {
    Key key;
    uint64_t count = 0;
  };

  // A lesson of a hundred polygons takes a few thousand runs; past this many
  // the log stops growing and is no longer complete, so that a program fed
  // keys for days keeps its memory bounded (16 bytes a run).
  static constexpr std::size_t kMaxRuns = 100'000;

  // Records a key the lesson has just taken. A key like the one before only
  // counts up the last run, inline: the lesson takes one on every press.
  void Add(Key key) {
    if (complete_ && !runs_.empty() && runs_.back().key == key) {
      ++runs_.back().count;
      ++key_count_;
      return;
    }
    StartRun(key);
  }

  // The runs, oldest first.
  const std::vector<Run>& runs() const { return runs_; }

  // Whether every key taken is in the log: false once kMaxRuns was passed.
  bool complete() const { return complete_; }

  // How many keys the log holds.
  uint64_t key_count() const { return key_count_; }

 private:
  // Adds a run for a key unlike the last one, or marks the log incomplete.
  void StartRun(Key key);

  std::vector<Run> runs_;
  uint64_t key_count_ = 0;
  bool complete_ = true;
};

}  // namespace screen
