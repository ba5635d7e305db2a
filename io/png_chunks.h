#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace io {

// The PNG chunk layer under the keys a saved picture carries: the keys go in
// an iTXt chunk (UTF-8 text, uncompressed) of a keyword of their own, which
// picture viewers skip. Nothing here needs a PNG library, so that every
// program that saves or reads pictures, whatever it runs on, shares it.

// The keyword of the chunk that holds the key script.
inline constexpr std::string_view kKeysKeyword = "gaikaku-keys";
// The longest key script a picture may carry: far beyond the script of
// screen::KeyLog::kMaxRuns runs, and small enough to read at once.
inline constexpr std::size_t kMaxKeysTextBytes = std::size_t(4) << 20;
// The largest file read as a saved picture. A 640 x 400 picture of this
// program is some kilobytes, at worst under a megabyte, plus its keys.
inline constexpr std::size_t kMaxPictureFileBytes = std::size_t(16) << 20;

// Whether bytes start with the eight bytes every PNG file starts with.
bool StartsWithPngSignature(std::string_view bytes);

// The PNG file png with the key script in a chunk of kKeysKeyword right after
// its header chunk, the pixels untouched. Nothing, with the reason in *why,
// when png does not start with a header chunk or the script is too long or
// not UTF-8.
std::optional<std::string> WithKeysChunk(std::string_view png, std::string_view script, std::string* why);

// What is wrong with a PNG file that gives no keys, told apart where the
// reader finds it so that each program can say it in its own words.
enum class PictureFault {
  kTooLarge,     // larger than any picture the program saves
  kNotPng,       // it does not start as a PNG file does
  kCutOff,       // the file ends inside a chunk
  kDamaged,      // a chunk has no valid type or fails its check sum, or the header is not first
  kKeysDamaged,  // the keys chunk cannot be read, is over-long, or comes twice
  kNoKeys,       // a whole picture without the keys chunk: not saved by this program
};

// The key script a PNG file carries. Every chunk must be whole and pass its
// check sum, the file and the keys must keep within their bounds, and the
// keys chunk must be the one iTXt chunk of kKeysKeyword, uncompressed and
// UTF-8. Nothing, with the reason in *why and what kind of fault it is in
// *fault (unless null), otherwise.
std::optional<std::string> KeysOfPng(std::string_view png, std::string* why, PictureFault* fault = nullptr);

// The CRC-32 of the PNG format (that of zlib) over bytes.
uint32_t Crc32(std::string_view bytes, uint32_t crc = 0);

}  // namespace io
