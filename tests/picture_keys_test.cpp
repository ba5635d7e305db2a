// Every picture carries the keys that drew it: the runtime's key log, the
// script text made of it, the PNG chunk that holds it, and the picture drawn
// again from it.

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "hosts/headless/headless_host.h"
#include "io/key_script.h"
#include "io/png_chunks.h"
#include "io/png_writer.h"
#include "io/script_writer.h"
#include "lesson/lesson.h"
#include "screen/key_log.h"
#include "screen/runtime.h"

namespace {

using screen::Key;

std::vector<Key> KeysOf(const std::string& script) {
  io::ScriptError error;
  std::optional<io::KeyScript> keys = io::KeyScript::Parse(script, &error);
  EXPECT_TRUE(keys) << script << ": " << error.message;
  std::vector<Key> out;
  if (!keys) return out;
  while (const std::optional<Key> key = keys->Next()) out.push_back(*key);
  return out;
}

screen::KeyLog LogOf(const std::vector<Key>& keys) {
  screen::KeyLog log;
  for (const Key key : keys) log.Add(key);
  return log;
}

int DifferingPixels(const picture::Bitmap& a, const picture::Bitmap& b) {
  if (a.width() != b.width() || a.height() != b.height()) return -1;
  int n = 0;
  for (std::size_t i = 0; i < a.indices().size(); ++i) n += a.indices()[i] != b.indices()[i];
  return n;
}

// The screen gaikaku-replay ends on for a script: the lesson typed the keys
// until they ran out.
picture::Bitmap Replayed(const std::string& script) {
  io::ScriptError error;
  std::optional<io::KeyScript> keys = io::KeyScript::Parse(script, &error);
  EXPECT_TRUE(keys) << error.message;
  if (!keys) keys = io::KeyScript::FromKeys({});
  headless::HeadlessHost host(*keys);
  screen::Runtime runtime(host);
  lesson::Lesson lesson(runtime);
  runtime.Run([&] { lesson.RunLesson(); });
  picture::Bitmap picture(picture::kScreenWidth, picture::kScreenHeight);
  runtime.Compose(picture);
  return picture;
}

// A host that types the keys of a few scripts one after another and asks for
// a picture after each, the way F12 does in the window, keeping what comes
// back.
class PictureHost : public screen::HostPort {
 public:
  struct Taken {
    picture::Bitmap picture;
    std::optional<std::string> script;
  };

  explicit PictureHost(const std::vector<std::string>& parts) {
    for (const std::string& part : parts) {
      for (const Key key : KeysOf(part)) steps_.push_back(key);
      steps_.push_back(Key());  // the picture
    }
  }

  screen::ShowsFrames frames() const override { return screen::ShowsFrames::kNo; }
  screen::HostState Service(screen::Wait wait, screen::InputSink& input) override {
    if (!input.pending() && next_ < steps_.size()) {
      const Key step = steps_[next_++];
      step.empty() ? input.RequestPicture() : input.PushKey(step);
      return screen::HostState::kRunning;
    }
    if (!input.pending() && wait == screen::Wait::kForKey) return screen::HostState::kStop;
    return screen::HostState::kRunning;
  }
  void SetTextInput(screen::TextInput) override {}
  void ShowFrame(const picture::Bitmap&, picture::Rect) override {}
  void Beep() override {}
  void TakePicture(const picture::Bitmap& picture, const screen::KeyLog& typed) override {
    taken.push_back({picture, io::ScriptOfKeys(typed, nullptr)});
  }

  std::vector<Taken> taken;

 private:
  std::vector<Key> steps_;
  std::size_t next_ = 0;
};

TEST(PictureKeys, EveryPictureIsDrawnAgainFromItsKeys) {
  // Where a picture is asked for: before any key, midway through a side, at
  // the angle prompt, midway through typing an angle, right after the press
  // that closes the path (while the lesson still pauses over it), and in a
  // new attempt after answering 9.
  const std::vector<std::string> parts = {
      "",
      "space \"90\" enter up*20",
      "up*30 enter",
      "\"9\"",
      "\"0\" enter up*50 enter \"90\" enter up*50 enter \"90\" enter up*50",
      "\"9\"",
      "\"4５\" bs \"5\" enter up*10 down*3",
  };
  PictureHost host(parts);
  screen::Runtime runtime(host);
  lesson::Lesson lesson(runtime);
  runtime.Run([&] { lesson.RunLesson(); });
  ASSERT_EQ(host.taken.size(), parts.size());

  std::string typed_so_far;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    SCOPED_TRACE("picture " + std::to_string(i) + " after: " + parts[i]);
    typed_so_far += parts[i] + "\n";
    const PictureHost::Taken& taken = host.taken[i];
    ASSERT_TRUE(taken.script);
    // The keys are the ones typed, and they draw the very picture.
    EXPECT_EQ(KeysOf(*taken.script), KeysOf(typed_so_far)) << *taken.script;
    EXPECT_EQ(DifferingPixels(Replayed(*taken.script), taken.picture), 0);
  }
  // The pictures differ from one another: each shows its own moment.
  for (std::size_t i = 1; i < parts.size(); ++i) {
    EXPECT_GT(DifferingPixels(host.taken[i - 1].picture, host.taken[i].picture), 0) << i;
  }
}

TEST(PictureKeys, ScriptTextIsReadableAndReadsBack) {
  const std::string square =
      "space \"90\" enter up*50 enter \"90\" enter up*50 enter \"90\" enter up*50 enter \"90\" enter up*50";
  std::string why;
  const std::optional<std::string> text = io::ScriptOfKeys(LogOf(KeysOf(square)), &why);
  ASSERT_TRUE(text) << why;
  EXPECT_EQ(*text,
            "space \"90\" enter\n"
            "up*50 enter\n"
            "\"90\" enter\n"
            "up*50 enter\n"
            "\"90\" enter\n"
            "up*50 enter\n"
            "\"90\" enter\n"
            "up*50\n");

  // Runs, quotes, full-width characters, long texts and lines read back as
  // the same keys.
  const char* const scripts[] = {
      "\"100\" \"0\"*4 \"\\\"\\\\\"",
      "\"１２０\" enter \"-1\" enter tab esc left right",
      "\"abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJ\"",
      "up*3 down*4 bs*1000",
      "",
  };
  for (const char* script : scripts) {
    const std::vector<Key> keys = KeysOf(script);
    const std::optional<std::string> again = io::ScriptOfKeys(LogOf(keys), &why);
    ASSERT_TRUE(again) << script << ": " << why;
    EXPECT_EQ(KeysOf(*again), keys) << script << "\n" << *again;
  }
}

// Every key a lesson can be given either reads back from its script as that
// very key, or is refused with a reason: never a script that types another.
TEST(PictureKeys, EveryKeyReadsBackOrIsRefused) {
  int refused = 0;
  for (uint32_t code = 0; code <= 0xFFFF; ++code) {
    for (const Key key : {Key::FromCode(uint16_t(code)), Key::Pair(uint8_t(code >> 8), uint8_t(code))}) {
      std::string why;
      const std::optional<std::string> text = io::ScriptOfKeys(LogOf({key, key}), &why);
      if (!text) {
        EXPECT_FALSE(why.empty());
        ++refused;
        continue;
      }
      ASSERT_EQ(KeysOf(*text), (std::vector<Key>{key, key})) << code << ": " << *text;
    }
  }
  // Control bytes, lone lead bytes and codes that read back as others.
  EXPECT_GT(refused, 0);
}

TEST(PictureKeys, AFullLogIsNotSaid) {
  screen::KeyLog log;
  for (std::size_t i = 0; i <= screen::KeyLog::kMaxRuns; ++i) log.Add(Key::Byte(i % 2 == 0 ? '1' : '2'));
  EXPECT_FALSE(log.complete());
  EXPECT_EQ(log.runs().size(), screen::KeyLog::kMaxRuns);
  std::string why;
  EXPECT_FALSE(io::ScriptOfKeys(log, &why));
  EXPECT_NE(why.find("more than 100000 runs"), std::string::npos) << why;
  // A picture of such a log is still made, without the keys, and says so.
  std::string left_out, error;
  const std::optional<std::string> png =
      io::EncodePngWithKeys(picture::Bitmap(picture::kScreenWidth, picture::kScreenHeight), log, &left_out, &error);
  ASSERT_TRUE(png) << error;
  EXPECT_EQ(left_out, why);
  EXPECT_FALSE(io::KeysOfPng(*png, &why));
}

// The chunks of a PNG file, read here apart from the program's reader.
struct Chunk {
  std::string type;
  std::string data;
};

std::vector<Chunk> ChunksOf(const std::string& png) {
  std::vector<Chunk> out;
  std::size_t pos = 8;
  while (pos + 12 <= png.size()) {
    const uint32_t n = uint32_t(uint8_t(png[pos])) << 24 | uint32_t(uint8_t(png[pos + 1])) << 16 |
                       uint32_t(uint8_t(png[pos + 2])) << 8 | uint8_t(png[pos + 3]);
    out.push_back({png.substr(pos + 4, 4), png.substr(pos + 8, n)});
    pos += 12 + n;
  }
  return out;
}

std::string BigEndian(uint32_t v) { return {char(v >> 24), char(v >> 16 & 0xFF), char(v >> 8 & 0xFF), char(v & 0xFF)}; }

std::string PngOf(const std::vector<Chunk>& chunks) {
  std::string out("\x89PNG\r\n\x1a\n", 8);
  for (const Chunk& c : chunks) {
    out += BigEndian(uint32_t(c.data.size())) + c.type + c.data + BigEndian(io::Crc32(c.type + c.data));
  }
  return out;
}

std::string KeysData(const std::string& keyword, const std::string& flags, const std::string& text) {
  return keyword + std::string(1, '\0') + flags + std::string("\0\0", 2) + text;
}

TEST(PictureKeys, ChunkCarriesTheKeysAndLeavesThePixels) {
  EXPECT_EQ(io::Crc32("IEND"), 0xAE426082u);  // the check sum every PNG file ends with
  picture::Bitmap picture(picture::kScreenWidth, picture::kScreenHeight);
  for (int y = 0; y < picture.height(); ++y) {
    for (int x = 0; x < picture.width(); ++x) picture.SetPixel({x, y}, picture::Color((x / 7 + y / 5) % 16));
  }
  std::string error, why;
  const std::optional<std::string> plain = io::EncodePng(picture, std::nullopt, &error);
  ASSERT_TRUE(plain) << error;
  for (const std::string script : {"", "space \"１２０\" enter\nup*50\n"}) {
    const std::optional<std::string> with_keys = io::EncodePng(picture, script, &error);
    ASSERT_TRUE(with_keys) << error;
    const std::optional<std::string> read = io::KeysOfPng(*with_keys, &why);
    ASSERT_TRUE(read) << why;
    EXPECT_EQ(*read, script);
    // One chunk more, and every other chunk, the pixels among them, as it was.
    std::vector<Chunk> chunks = ChunksOf(*with_keys);
    ASSERT_EQ(chunks.size(), ChunksOf(*plain).size() + 1);
    EXPECT_EQ(chunks[1].type, "iTXt");
    EXPECT_EQ(chunks[1].data, KeysData("gaikaku-keys", std::string(2, '\0'), script));
    chunks.erase(chunks.begin() + 1);
    EXPECT_EQ(PngOf(chunks), *plain);
  }
}

TEST(PictureKeys, DamagedOrStrangePicturesAreRefusedWithAReason) {
  std::string error;
  const std::optional<std::string> plain =
      io::EncodePng(picture::Bitmap(picture::kScreenWidth, picture::kScreenHeight), std::nullopt, &error);
  ASSERT_TRUE(plain) << error;
  const std::vector<Chunk> base = ChunksOf(*plain);
  auto with = [&](std::vector<Chunk> extra) {
    std::vector<Chunk> chunks = base;
    chunks.insert(chunks.begin() + 1, extra.begin(), extra.end());
    return PngOf(chunks);
  };
  const std::string good = with({{"iTXt", KeysData("gaikaku-keys", std::string(2, '\0'), "up")}});
  std::string bad_crc = good;
  bad_crc[good.find("up")] = 'U';
  std::string huge_length = good;
  huge_length.replace(33, 4, BigEndian(0xFFFFFFF0u));

  struct Case {
    const char* what;
    std::string png;
    const char* reason;
    io::PictureFault kind;
  };
  const Case cases[] = {
      {"no keys chunk", *plain, "carries no keys", io::PictureFault::kNoKeys},
      {"a keyword of another", with({{"iTXt", KeysData("gaikaku-key", std::string(2, '\0'), "up")}}), "carries no keys",
       io::PictureFault::kNoKeys},
      {"keys as plain text", with({{"tEXt", "gaikaku-keys" + std::string(1, '\0') + "up"}}), "carries no keys",
       io::PictureFault::kNoKeys},
      {"a damaged keys chunk", bad_crc, "iTXt chunk fails its check sum", io::PictureFault::kDamaged},
      {"a chunk longer than the file", huge_length, "cut off inside its iTXt chunk", io::PictureFault::kCutOff},
      {"cut off", good.substr(0, good.size() / 2), "cut off", io::PictureFault::kCutOff},
      {"no end", good.substr(0, good.size() - 12), "cut off before its end", io::PictureFault::kCutOff},
      {"compressed keys", with({{"iTXt", KeysData("gaikaku-keys", std::string("\1\0", 2), "x")}}), "compressed",
       io::PictureFault::kKeysDamaged},
      {"keys that are not UTF-8", with({{"iTXt", KeysData("gaikaku-keys", std::string(2, '\0'), "up \xff")}}),
       "not UTF-8", io::PictureFault::kKeysDamaged},
      {"over-long keys",
       with({{"iTXt", KeysData("gaikaku-keys", std::string(2, '\0'), std::string(io::kMaxKeysTextBytes + 1, ' '))}}),
       "too long", io::PictureFault::kKeysDamaged},
      {"two keys chunks",
       with({{"iTXt", KeysData("gaikaku-keys", std::string(2, '\0'), "up")},
             {"iTXt", KeysData("gaikaku-keys", std::string(2, '\0'), "down")}}),
       "two gaikaku-keys chunks", io::PictureFault::kKeysDamaged},
      {"a damaged field", with({{"iTXt", "gaikaku-keys" + std::string(3, '\0') + "no end"}}), "a field has no end",
       io::PictureFault::kKeysDamaged},
      {"not a PNG file", "space \"90\" enter", "not a PNG file", io::PictureFault::kNotPng},
      {"too large", good + std::string(io::kMaxPictureFileBytes, '\0'), "larger than 16 MiB",
       io::PictureFault::kTooLarge},
  };
  std::string why;
  ASSERT_TRUE(io::KeysOfPng(good, &why)) << why;
  for (const Case& c : cases) {
    why.clear();
    auto kind = io::PictureFault(-1);  // none of them: the call must say
    EXPECT_FALSE(io::KeysOfPng(c.png, &why, &kind)) << c.what;
    EXPECT_EQ(kind, c.kind) << c.what;
    EXPECT_NE(why.find(c.reason), std::string::npos) << c.what << ": " << why;
    EXPECT_EQ(why.find('\n'), std::string::npos) << c.what;
  }
}

}  // namespace
