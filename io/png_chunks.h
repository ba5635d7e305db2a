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

// Why a file gives no keys, in kinds a person can be told apart in any
// language: the reasons of KeysOfPng are sentences in English for the log.
enum class PictureRefusal {
  kTooLarge,    // larger than any saved picture
  kNotPicture,  // not a PNG file at all
  kDamaged,     // a PNG file cut off or damaged, or keys that cannot be read
  kNoKeys,      // a sound PNG file that carries no keys
};

// The key script a PNG file carries. Every chunk must be whole and pass its
// check sum, the file and the keys must keep within their bounds, and the
// keys chunk must be the one iTXt chunk of kKeysKeyword, uncompressed and
// UTF-8. Nothing, with the reason in *why (and its kind in *refusal when
// asked), otherwise.
std::optional<std::string> KeysOfPng(std::string_view png, std::string* why, PictureRefusal* refusal = nullptr);

// The CRC-32 of the PNG format (that of zlib) over bytes.
uint32_t Crc32(std::string_view bytes, uint32_t crc = 0);

}  // namespace io
