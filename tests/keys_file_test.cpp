// The keys of a file, whichever program reads them: a key script or a saved
// picture told apart by the first bytes, read whole or as the keys are
// wanted, from a path, a pipe or memory, and one line for what is wrong.

#include "io/keys_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "io/png_chunks.h"
#include "io/png_writer.h"
#include "picture/bitmap.h"
#include "picture/geometry.h"
#include "screen/keys.h"
#include "tests/child_process.h"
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
  const picture::Bitmap blank(picture::kScreenWidth, picture::kScreenHeight);
  std::string why;
  const std::optional<std::string> png = io::EncodePng(blank, keys, &why);
  EXPECT_TRUE(png) << why;
  return png.value_or("");
}

std::string BigEndian(uint32_t v) { return {char(v >> 24), char(v >> 16 & 0xFF), char(v >> 8 & 0xFF), char(v & 0xFF)}; }

// The picture png with, right after its header, an iTXt chunk of the keys'
// keyword whose text is given as it stands, past any check of the writer.
std::string WithKeysText(const std::string& png, const std::string& text) {
  const std::size_t header_end = 8 + 12 + 13;
  const std::string data = std::string(io::kKeysKeyword) + std::string(5, '\0') + text;
  return png.substr(0, header_end) + BigEndian(uint32_t(data.size())) + "iTXt" + data +
         BigEndian(io::Crc32("iTXt" + data)) + png.substr(header_end);
}

// The picture with its last byte, a check sum, changed.
std::string Damaged(std::string png) {
  png.back() = char(png.back() ^ 1);
  return png;
}

// The keys a file gives, and the error that ended them early.
struct Drained {
  int keys = 0;
  std::optional<io::KeysFault> error;
};

Drained Drain(io::KeysFile& file) {
  Drained out;
  while (file.keys->Next()) ++out.keys;
  if (file.keys->error()) out.error = io::FaultOf(*file.keys->error(), file.origin);
  return out;
}

using Cause = io::KeysFault::Cause;

struct Case {
  const char* what;
  std::string bytes;
  io::KeysOrigin origin;
  int keys;               // the keys given when the file is read whole
  std::string whole;      // the start of its fault then, or empty
  int keys_as_needed;     // the keys given when it is read as they are wanted
  std::string as_needed;  // the start of its fault, or the error that ends the keys
  // What the fault or the error is, whichever route meets it, and its line
  // in Japanese.
  Cause cause = Cause::kUnreadable;
  std::string japanese = "";
};

std::vector<Case> Cases() {
  using io::KeysOrigin;
  const std::string script = "space \"90\" enter up*3";
  const std::string jump = "f:1:7: unknown key 'jump'";
  const std::string picture_jump = "f: in its keys at 1:7: unknown key 'jump'";
  const std::string no_keys = "f: the picture carries no keys";
  const std::string cut = "f: the picture is cut off";
  const std::string damaged = "f: the picture is damaged";
  const std::string not_utf8 = "f: the keys chunk is not UTF-8 text";
  const std::string nul = "f:2:1: a NUL byte: this is not a key script";
  const std::string two = "f: the picture carries two gaikaku-keys chunks";
  return {
      {"a script", script, KeysOrigin::kScript, 7, "", 7, ""},
      {"an empty script", "", KeysOrigin::kScript, 0, "", 0, ""},
      {"a picture", Picture(script), KeysOrigin::kPicture, 7, "", 7, ""},
      {"a picture of no key at all", Picture(""), KeysOrigin::kPicture, 0, "", 0, ""},
      {"a wrong script", "space jump", KeysOrigin::kScript, 0, jump, 1, jump, Cause::kNeitherPictureNorScript,
       "保存した画像でもキーの記録でもありません（1 行 7 文字目で読めなくなります）"},
      {"a file of binary bytes", std::string("space\n\0", 7), KeysOrigin::kScript, 0, nul, 1, nul,
       Cause::kNeitherPictureNorScript, "保存した画像でもキーの記録でもありません（2 行 1 文字目で読めなくなります）"},
      {"a picture of a wrong script", Picture("space\n  jump"), KeysOrigin::kPicture, 0,
       "f: in its keys at 2:3: unknown key 'jump'", 0, "f: in its keys at 2:3: unknown key 'jump'",
       Cause::kKeysNotAScript, "画像の中のキーの記録が読めません（2 行 3 文字目）"},
      {"a picture without keys", Picture(std::nullopt), KeysOrigin::kPicture, 0, no_keys, 0, no_keys, Cause::kNoKeys,
       "キーの記録が入っていない画像です（この授業のプログラムで保存した画像ではありません）"},
      {"the first bytes of a picture", Picture(script).substr(0, 8), KeysOrigin::kPicture, 0, cut, 0, cut,
       Cause::kCutOff, "画像が途中で切れています"},
      {"a picture cut inside a chunk", Picture(script).substr(0, 45), KeysOrigin::kPicture, 0, cut, 0, cut,
       Cause::kCutOff, "画像が途中で切れています"},
      {"a picture that fails a check sum", Damaged(Picture(script)), KeysOrigin::kPicture, 0, damaged, 0, damaged,
       Cause::kDamagedPicture, "画像が壊れています"},
      {"a picture whose keys are not UTF-8", WithKeysText(Picture(std::nullopt), "space \xFF"), KeysOrigin::kPicture, 0,
       not_utf8, 0, not_utf8, Cause::kDamagedKeys, "画像の中のキーの記録が壊れています"},
      {"a picture with two keys chunks", WithKeysText(Picture(script), "up"), KeysOrigin::kPicture, 0, two, 0, two,
       Cause::kDamagedKeys, "画像の中のキーの記録が壊れています"},
  };
}

// Files past the bound of what is read whole, and keys past the bound of a
// picture's keys.
std::vector<Case> OverLongCases() {
  using io::KeysOrigin;
  const std::string too_long(io::kMaxPictureFileBytes + 1, ' ');
  const std::string large = "大きすぎて、保存した画像でもキーの記録でもありません";
  const std::string over_long_keys = "f: the keys chunk is too long";
  return {
      {"an over-long script", too_long, KeysOrigin::kScript, 0, "f: longer than any script", 0, "", Cause::kTooLarge,
       large},
      {"an over-long picture", Picture("space") + too_long, KeysOrigin::kPicture, 0, "f: longer than any script", 0,
       "f: larger than 16 MiB", Cause::kTooLarge, large},
      {"a picture of over-long keys", WithKeysText(Picture(std::nullopt), std::string(io::kMaxKeysTextBytes + 1, ' ')),
       KeysOrigin::kPicture, 0, over_long_keys, 0, over_long_keys, Cause::kDamagedKeys,
       "画像の中のキーの記録が壊れています"},
  };
}

// Checks what a route gave against what was expected of it.
void Expect(io::KeysFile& file, const Case& c, int keys, const std::string& fault, const std::string& route) {
  SCOPED_TRACE(std::string(c.what) + ", " + route);
  EXPECT_EQ(file.origin, c.origin);
  std::optional<io::KeysFault> found = file.fault;
  std::string line;
  if (file.fault) {
    line = file.fault->Line("f");
    EXPECT_FALSE(fault.empty()) << line;
    EXPECT_EQ(line.rfind(fault, 0), 0u) << line;
    EXPECT_EQ(line.find('\n'), std::string::npos);
    EXPECT_FALSE(file.keys);
  } else {
    ASSERT_TRUE(file.keys);
    const Drained drained = Drain(file);
    EXPECT_EQ(drained.keys, keys);
    found = drained.error;
    if (found) line = found->Line("f");
    EXPECT_EQ(line, fault);
  }
  if (!found) return;
  EXPECT_EQ(found->cause, c.cause) << line;
  EXPECT_EQ(found->JapaneseLine(), c.japanese) << line;
}

// Reads every case through every route.
void CheckEveryRoute(const std::vector<Case>& cases) {
  const test_files::ScratchFolder folder("gaikaku-keys-file");
  const std::filesystem::path& dir = folder.path();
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

// A name that gives no bytes at all says why in the words of the reader's
// own failure, and tells which of these it is.
TEST(KeysFile, AFileThatCannotBeOpenedSaysWhy) {
  const test_files::ScratchFolder folder("gaikaku-keys-file");
  const std::filesystem::path& dir = folder.path();
  std::ofstream(dir / "locked", std::ios::binary) << "space";
  std::filesystem::permissions(dir / "locked", std::filesystem::perms::none);
  std::ofstream(dir / "plain", std::ios::binary) << "space";
  // Read, a device gives what it makes (/dev/zero for ever), a socket
  // nothing, and a pipe that no program writes to would wait for ever.
  const child_process::SafetyNet safety_net;
  ASSERT_EQ(mkfifo((dir / "lone-pipe").c_str(), 0600), 0);
  const child_process::SocketFile socket(dir / "socket");
  ASSERT_TRUE(socket.made());
  struct {
    std::filesystem::path path;
    std::string line;
    Cause cause;
    std::string japanese;
  } cases[] = {
      {dir / "none", "cannot read f: No such file or directory", Cause::kMissing, "ファイルが見つかりません"},
      {dir / "plain" / "inside", "cannot read f: Not a directory", Cause::kMissing, "ファイルが見つかりません"},
      {dir, "cannot read f: Is a directory", Cause::kFolder, "フォルダなので読めません"},
      {dir / "locked", "cannot read f: Permission denied", Cause::kNotPermitted, "ファイルを読む許可がありません"},
      {"/dev/zero", "cannot read f: it is a device, not a file", Cause::kDevice,
       "ファイルではなく装置（デバイス）なので読めません"},
      {"/dev/null", "cannot read f: it is a device, not a file", Cause::kDevice,
       "ファイルではなく装置（デバイス）なので読めません"},
      {dir / "socket", "cannot read f: it is a socket, not a file", Cause::kSocket,
       "ファイルではなくソケットなので読めません"},
      {dir / "lone-pipe", "cannot read f: it is a pipe that no program writes to", Cause::kPipeWithoutWriter,
       "書き込むプログラムのないパイプなので読めません"},
  };
  // The superuser reads a file whatever its permissions say.
  const bool superuser = geteuid() == 0;
  for (const auto& c : cases) {
    if (superuser && c.cause == Cause::kNotPermitted) continue;
    for (const io::ScriptReading reading : {io::ScriptReading::kWhole, io::ScriptReading::kAsNeeded}) {
      SCOPED_TRACE(c.path.string());
      const io::KeysFile file = io::ReadKeysFile(c.path, reading);
      ASSERT_TRUE(file.fault);
      EXPECT_FALSE(file.keys);
      EXPECT_EQ(file.fault->Line("f"), c.line);
      EXPECT_EQ(file.fault->cause, c.cause);
      EXPECT_EQ(file.fault->JapaneseLine(), c.japanese);
    }
  }
}

// A named pipe that a program writes to is read like standard input: what
// was written before it was opened and what comes after, to the writer's end.
// (The picture's signature, which the reader waits for, is written first
// here, since the test itself is the writer; a pipe whose writer has written
// nothing yet is waited on too, as the class table's test shows.)
TEST(KeysFile, APipeWithAWriterIsReadLikeStandardInput) {
  const test_files::ScratchFolder folder("gaikaku-keys-file");
  const std::filesystem::path& dir = folder.path();
  const child_process::SafetyNet safety_net;
  const struct {
    const char* what;
    std::string before;  // written before the pipe is opened: 8 bytes at least
    std::string after;   // written once it is
    int keys;
  } cases[] = {
      {"a script written in two parts", "space \"9", "0\" enter up*3\n", 7},
      {"a script written whole first", "space \"90\" enter up*3\n", "", 7},
      {"a script with a long gap", "space   " + std::string(40000, ' '), "up\n", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::filesystem::path path = dir / "pipe";
    std::filesystem::remove(path);
    child_process::HeldPipe pipe(path);
    ASSERT_TRUE(pipe.open_now());
    ASSERT_TRUE(pipe.Write(c.before.substr(0, 8)));
    // Read as the keys are wanted, the pipe is held open by the reader, and
    // the test can write the rest and leave it.
    io::KeysFile file = io::ReadKeysFile(path, io::ScriptReading::kAsNeeded);
    ASSERT_FALSE(file.fault) << file.fault->Line("pipe");
    ASSERT_TRUE(pipe.Write(c.before.substr(8) + c.after));
    pipe.Close();
    const Drained drained = Drain(file);
    EXPECT_EQ(drained.keys, c.keys);
    EXPECT_FALSE(drained.error) << drained.error->Line("pipe");
  }
}

}  // namespace
