// The keys of a file, whichever program reads them: a key script or a saved
// picture told apart by the first bytes, read whole or as the keys are
// wanted, from a path, a pipe or memory, and one line for what is wrong.

#include "io/keys_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "io/png_chunks.h"
#include "io/png_writer.h"
#include "screen/bitmap.h"
#include "screen/geometry.h"
#include "screen/keys.h"
#include "tests/test_files.h"

namespace {

// Gives its bytes one at a time, as a slow pipe may.
class TrickleInput : public io::ByteInput {
 public:
  explicit TrickleInput(std::string bytes) : bytes_(std::move(bytes)) {}
  std::optional<std::size_t> Read(char* buffer, std::size_t size, std::string*) override {
    if (pos_ == bytes_.size() || size == 0) return 0;
    *buffer = bytes_[pos_++];
    return 1;
  }

 private:
  std::string bytes_;
  std::size_t pos_ = 0;
};

std::string Picture(std::optional<std::string_view> keys) {
  const screen::Bitmap blank(screen::kScreenWidth, screen::kScreenHeight);
  std::string why;
  const std::optional<std::string> png = io::EncodePng(blank, keys, &why);
  EXPECT_TRUE(png) << why;
  return png.value_or("");
}

// The keys a file gives, and the line of the error that ended them early.
struct Drained {
  int keys = 0;
  std::string error;
};

Drained Drain(io::KeysFile& file) {
  Drained out;
  while (file.keys->Next()) ++out.keys;
  if (file.keys->error()) out.error = io::FaultOf(*file.keys->error(), file.origin).Line("f");
  return out;
}

struct Case {
  const char* what;
  std::string bytes;
  io::KeysOrigin origin;
  int keys;               // the keys given when the file is read whole
  std::string whole;      // the start of its fault then, or empty
  int keys_as_needed;     // the keys given when it is read as they are wanted
  std::string as_needed;  // the start of its fault, or the error that ends the keys
};

std::vector<Case> Cases() {
  using io::KeysOrigin;
  const std::string script = "space \"90\" enter up*3";
  const std::string jump = "f:1:7: unknown key 'jump'";
  return {
      {"a script", script, KeysOrigin::kScript, 7, "", 7, ""},
      {"an empty script", "", KeysOrigin::kScript, 0, "", 0, ""},
      {"a picture", Picture(script), KeysOrigin::kPicture, 7, "", 7, ""},
      {"a picture of no key at all", Picture(""), KeysOrigin::kPicture, 0, "", 0, ""},
      {"a wrong script", "space jump", KeysOrigin::kScript, 0, jump, 1, jump},
      {"a picture of a wrong script", Picture("space jump"), KeysOrigin::kPicture, 0,
       "f: in its keys at 1:7: unknown key 'jump'", 0, "f: in its keys at 1:7: unknown key 'jump'"},
      {"a picture without keys", Picture(std::nullopt), KeysOrigin::kPicture, 0, "f: the picture carries no keys", 0,
       "f: the picture carries no keys"},
      {"the first bytes of a picture", Picture(script).substr(0, 8), KeysOrigin::kPicture, 0, "f: ", 0, "f: "},
  };
}

// Files past the bound of what is read whole.
std::vector<Case> OverLongCases() {
  using io::KeysOrigin;
  const std::string too_long(io::kMaxPictureFileBytes + 1, ' ');
  return {
      {"an over-long script", too_long, KeysOrigin::kScript, 0, "f: longer than any script", 0, ""},
      {"an over-long picture", Picture("space") + too_long, KeysOrigin::kPicture, 0, "f: longer than any script", 0,
       "f: larger than 16 MiB"},
  };
}

// Checks what a route gave against what was expected of it.
void Expect(io::KeysFile& file, const Case& c, int keys, const std::string& fault, const std::string& route) {
  SCOPED_TRACE(std::string(c.what) + ", " + route);
  EXPECT_EQ(file.origin, c.origin);
  if (file.fault) {
    const std::string line = file.fault->Line("f");
    EXPECT_FALSE(fault.empty()) << line;
    EXPECT_EQ(line.rfind(fault, 0), 0u) << line;
    EXPECT_EQ(line.find('\n'), std::string::npos);
    EXPECT_FALSE(file.keys);
    return;
  }
  ASSERT_TRUE(file.keys);
  const Drained drained = Drain(file);
  EXPECT_EQ(drained.keys, keys);
  EXPECT_EQ(drained.error, fault);
}

// Reads every case through every route.
void CheckEveryRoute(const std::vector<Case>& cases) {
  const std::filesystem::path dir = test_files::FreshTestFolder("gaikaku-keys-file");
  for (const Case& c : cases) {
    const std::filesystem::path path = dir / "keys";
    std::ofstream(path, std::ios::binary) << c.bytes;
    io::KeysFile whole = io::ReadKeysFile(path, io::ScriptReading::kWhole);
    Expect(whole, c, c.keys, c.whole, "a path read whole");
    io::KeysFile piecewise = io::ReadKeys(std::make_unique<TrickleInput>(c.bytes), io::ScriptReading::kWhole);
    Expect(piecewise, c, c.keys, c.whole, "a pipe read whole");
    io::KeysFile wanted = io::ReadKeysFile(path, io::ScriptReading::kAsNeeded);
    Expect(wanted, c, c.keys_as_needed, c.as_needed, "a path read as needed");
    io::KeysFile trickled = io::ReadKeys(std::make_unique<TrickleInput>(c.bytes), io::ScriptReading::kAsNeeded);
    Expect(trickled, c, c.keys_as_needed, c.as_needed, "a pipe read as needed");
    // The page, which holds the bytes, bounds their size before it copies them.
    if (c.bytes.size() <= io::kMaxPictureFileBytes || c.origin == io::KeysOrigin::kScript) {
      io::KeysFile bytes = io::KeysOfBytes(c.bytes);
      Expect(bytes, c, c.keys, c.whole, "bytes in memory");
    }
  }
}

TEST(KeysFile, EveryRouteTellsScriptsFromPicturesAndSaysWhatIsWrong) { CheckEveryRoute(Cases()); }

// In a process of its own: the allocator keeps the memory of such files
// resident, and other tests measure the programs this one starts, which
// begin as a copy of it.
TEST(KeysFileDeathTest, FilesPastTheBoundAreRefusedOrStreamed) {
  EXPECT_EXIT(
      {
        CheckEveryRoute(OverLongCases());
        std::exit(::testing::Test::HasFailure() ? 1 : 0);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(KeysFile, AFileThatCannotBeOpenedSaysWhy) {
  const std::filesystem::path missing = test_files::FreshTestFolder("gaikaku-keys-file") / "none";
  for (const io::ScriptReading reading : {io::ScriptReading::kWhole, io::ScriptReading::kAsNeeded}) {
    const io::KeysFile file = io::ReadKeysFile(missing, reading);
    ASSERT_TRUE(file.fault);
    EXPECT_EQ(file.fault->Line("f"), "cannot read f: No such file or directory");
  }
}

}  // namespace
