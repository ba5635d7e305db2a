// Replays the fuzz corpus kept in tests/data/fuzz-corpus through the same
// decoding and oracles as the fuzz target, and pins the decoding itself so
// that the kept inputs go on meaning the keys they were found with.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/byte_keys.h"
#include "fuzz/lesson_run.h"
#include "hosts/headless/headless_host.h"
#include "io/key_script.h"
#include "lesson/lesson.h"
#include "screen/runtime.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

std::vector<std::string> Decode(const Bytes& bytes) {
  fuzz::ByteKeyStream stream(bytes.data(), bytes.size());
  std::vector<std::string> keys;
  while (const std::optional<screen::Key> key = stream.Next()) keys.push_back(key->text().bytes());
  return keys;
}

TEST(FuzzKeyStream, DecodesEachKindOfOperation) {
  struct Case {
    Bytes bytes;
    std::vector<std::string> keys;
  };
  const Case cases[] = {
      {{0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08},
       {"\r", "\x1e", "\x1f", "\x1d", "\x1c", "\x1b", "\b", "\t", " "}},
      {{0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F}, {"-", ".", "e", "\x81\x7c", "\x81\x5b", "\x81\x44", "\x81\x7b"}},
      {{0x10, 0x19}, {"\x82\x4f", "\x82\x58"}},
      {{0x1A, 0x02, 0x00, 0x02}, {"\x1f", "\x1f", "\x1f"}},
      {{0x1A, 0x00, 0x00, 0x1A, 0x31}, {"\x1e", "1"}},  // a repeat inside a repeat is the up arrow
      {{0x1A, 0x01, 0x00, 0x1D, 0x07}, {"7", "\r", "\r"}},
      {{0x1B, 0x82, 0x1B, 0x00}, {"\x82", std::string(1, '\0')}},
      {{0x1C, 0x82, 0x20}, {"\x82\x20"}},
      {{0x1D, 0xB4}, {"1", "8", "0", "\r"}},
      {{0x1E, 0x1F, 0x41, 0x7F}, {"\x1e", "\x1f", "A", "\x7f"}},
      {{0x82, 0x4F, 0xA0, 0xFD}, {"\x82\x4f", "\xa0", "\xfd"}},
      // Cut short by the end of the bytes: nothing.
      {{0x31, 0x82}, {"1"}},
      {{0x31, 0x1C, 0x82}, {"1"}},
      {{0x31, 0x1A, 0x05}, {"1"}},
      {{0x31, 0x1A, 0x05, 0x00}, {"1"}},
      {{0x1D}, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Decode(c.bytes), c.keys) << "first byte " << int(c.bytes.empty() ? -1 : c.bytes[0]);
  }
}

TEST(FuzzKeyStream, LongRunsAreCompactAndCapped) {
  const std::vector<std::string> run = Decode({0x1A, 0xE7, 0x03, 0x01});
  EXPECT_EQ(run.size(), 1000u);
  EXPECT_TRUE(std::all_of(run.begin(), run.end(), [](const std::string& k) { return k == "\x1e"; }));

  Bytes many;
  for (int i = 0; i < 8; ++i) many.insert(many.end(), {0x1A, 0xFF, 0xFF, 0x02});
  EXPECT_EQ(Decode(many).size(), fuzz::ByteKeyStream::kMaxKeys);
}

// A source that never runs dry, for driving the host without a lesson.
class Endless : public screen::KeySource {
 public:
  std::optional<screen::Key> Next() override { return screen::Key::Byte('x'); }
};

TEST(HeadlessBound, StopsAWaitThatNeverTakesItsKey) {
  Endless source;
  headless::HeadlessHost host(source, 50);
  screen::Runtime runtime(host);
  int calls = 0;
  // Services events forever without taking the key that arrives.
  const screen::Ending ending = runtime.Run([&] {
    for (; calls < 1000; ++calls) runtime.PbCheckTrapMsg();
  });
  EXPECT_EQ(ending, screen::Ending::kStopped);
  EXPECT_TRUE(host.bound_exceeded());
  EXPECT_EQ(calls, 51);
  EXPECT_EQ(host.keys_given(), 1u);
}

Bytes ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::vector<fs::path> CorpusFiles() {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(fs::path(GAIKAKU_TEST_DATA) / "fuzz-corpus")) {
    if (entry.is_regular_file()) files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

// Each kept input is named after how its run must stop: "ends-" when the
// lesson ends through its own end, "waits-" when the keys run out first.
TEST(FuzzCorpus, EveryInputRunsWithinItsBoundsAndStopsAsNamed) {
  const std::vector<fs::path> files = CorpusFiles();
  ASSERT_GE(files.size(), 15u);
  for (const fs::path& file : files) {
    SCOPED_TRACE(file.filename().string());
    const std::string name = file.filename().string();
    const Bytes bytes = ReadBytes(file);
    const fuzz::RunResult result = fuzz::RunLessonOnBytes(bytes.data(), bytes.size());
    ASSERT_NE(result.stop, fuzz::RunResult::Stop::kStepBound) << "the core looped without taking a key";
    EXPECT_EQ(result.broken_invariant, "");
    if (name.rfind("ends-", 0) == 0) {
      EXPECT_EQ(result.stop, fuzz::RunResult::Stop::kEnded);
    } else {
      ASSERT_EQ(name.rfind("waits-", 0), 0u) << "a corpus file must be named ends-* or waits-*";
      EXPECT_EQ(result.stop, fuzz::RunResult::Stop::kInputExhausted);
    }
  }
}

// The step bound is only worth something if the longest legitimate stretch,
// the closure pause, stays well inside it.
TEST(FuzzCorpus, ClosurePauseFitsTheStepBound) {
  const Bytes bytes = ReadBytes(fs::path(GAIKAKU_TEST_DATA) / "fuzz-corpus" / "ends-closed-square.bin");
  const fuzz::RunResult result = fuzz::RunLessonOnBytes(bytes.data(), bytes.size());
  // The pause's 2000 calls, less the first, which takes the next key in.
  EXPECT_GE(result.longest_gap, 1999u);
  EXPECT_LE(result.longest_gap * 2, fuzz::kMaxCallsBetweenKeys);
}

// A reproducer is handed over as a key script; for every kept input that a
// script can type, the script must make the lesson stop in the same way after
// the same number of keys.
TEST(FuzzCorpus, KeyScriptsReproduceTheRuns) {
  int typed = 0;
  for (const fs::path& file : CorpusFiles()) {
    SCOPED_TRACE(file.filename().string());
    const Bytes bytes = ReadBytes(file);
    const std::string text = fuzz::KeyScriptFromBytes(bytes.data(), bytes.size());
    if (text.find("cannot be typed") != std::string::npos) continue;
    ++typed;
    io::ScriptError error;
    std::optional<io::KeyScript> script = io::KeyScript::Parse(text, &error);
    ASSERT_TRUE(script.has_value()) << error.line << ":" << error.column << ": " << error.message << "\n" << text;
    const uint64_t script_keys = script->KeyCount();
    headless::HeadlessHost host(*script);
    screen::Runtime runtime(host);
    lesson::Lesson lesson(runtime);
    const fuzz::RunResult::Stop stop = runtime.Run([&] { lesson.RunLesson(); }) == screen::Ending::kEnded
                                           ? fuzz::RunResult::Stop::kEnded
                                           : fuzz::RunResult::Stop::kInputExhausted;
    const fuzz::RunResult direct = fuzz::RunLessonOnBytes(bytes.data(), bytes.size());
    EXPECT_EQ(stop, direct.stop);
    if (direct.stop == fuzz::RunResult::Stop::kInputExhausted) {
      EXPECT_EQ(script_keys, direct.keys);
    }
  }
  EXPECT_GE(typed, 5);
}

}  // namespace
