/*
 * Turns a path or a block of bytes into the checked key script the class table runs, or into one
 * Japanese line saying why there is none. Control narrows from KeysOfFile, which opens and reads,
 * through KeysOfReadBytes, which bounds the size, to KeysOfBytes, which parses and counts. A
 * refusal at any stage ends the work there and goes back to the caller unchanged.
 */
#include "app/keys_of_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "io/byte_input.h"
#include "io/png_chunks.h"

namespace app {

namespace {

// Leaves keys empty, which is how a caller tells a refusal from a result.
FileKeys Refused(std::string why) {
  FileKeys refused;
  refused.refusal = std::move(why);
  return refused;
}

// Where a script stops being one, in the words of the table.
std::string Place(const io::ScriptError& error) {
  return std::to_string(error.line) + " 行 " + std::to_string(error.column) + " 文字目";
}

// The picture reader says why in English for the replay's messages; the
// table tells a teacher in Japanese which of a few things went wrong.
std::string PictureRefusal(const std::string& why) {
  // The tests match the reader's English wording, so a reworded message there falls through to a
  // vaguer answer here.
  auto says = [&](std::string_view words) { return why.find(words) != std::string::npos; };
  if (says("carries no keys")) return "キーの記録が入っていない画像です（gaikaku で保存した画像ではありません）";
  if (says("larger than")) return "大きすぎて、保存した画像ではありません";
  if (says("cut off")) return "画像が途中で切れています";
  // Must come after "carries no keys", which also contains this word and would otherwise be
  // reported as a damaged record.
  if (says("keys")) return "画像の中のキーの記録が壊れています";
  return "画像が壊れています";
}

// Why a file cannot be opened or read.
std::string ReadRefusal(int error) {
  switch (error) {
    case ENOENT:
      return "ファイルが見つかりません";
    case EACCES:
    case EPERM:
      return "ファイルを読む許可がありません";
    case EISDIR:
      return "フォルダなので読めません";
    default:
      return "ファイルを読めません";
  }
}

}  // namespace

FileKeys KeysOfBytes(std::string_view bytes) {
  // The signature alone decides: a damaged picture is refused as a picture, never retried as a
  // script.
  const bool picture = io::StartsWithPngSignature(bytes);
  std::string text;
  if (picture) {
    std::string why;
    std::optional<std::string> keys = io::KeysOfPng(bytes, &why);
    if (!keys) return Refused(PictureRefusal(why));
    text = std::move(*keys);
  }
  io::ScriptError error;
  std::optional<io::KeyScript> script = io::KeyScript::Parse(picture ? std::string_view(text) : bytes, &error);
  if (!script) {
    if (picture) return Refused("画像の中のキーの記録が読めません（" + Place(error) + "）");
    return Refused("保存した画像でもキーの記録でもありません（" + Place(error) + "で読めなくなります）");
  }
  if (script->KeyCount() == 0) return Refused("キーが一つも記録されていません");
  if (script->KeyCount() > kMostKeysOfFile) {
    // 10,000,000 / 10,000 gives 1000, shown as "1000 万".
    return Refused("キーが多すぎます（" + std::to_string(kMostKeysOfFile / 10'000) + " 万キーまで）");
  }
  FileKeys found;
  found.keys = std::move(script);
  return found;
}

FileKeys KeysOfReadBytes(std::string_view bytes) {
  // A file of exactly the bound still passes.
  if (bytes.size() > io::kMaxPictureFileBytes) return Refused("大きすぎて、保存した画像でもキーの記録でもありません");
  return KeysOfBytes(bytes);
}

FileKeys KeysOfFile(const std::string& path) {
  const bool standard_input = path == "-";
  const int fd = standard_input ? STDIN_FILENO : open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Refused(ReadRefusal(errno));
  io::DescriptorInput input(fd);
  std::string why;
  const std::optional<std::string> bytes = io::ReadAtMost(input, io::kMaxPictureFileBytes, &why);
  // Kept before close, which may overwrite errno.
  const int read_error = errno;
  if (!standard_input) close(fd);
  if (!bytes) return Refused(ReadRefusal(read_error));
  return KeysOfReadBytes(*bytes);
}

}  // namespace app
