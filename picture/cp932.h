#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "picture/cp932_bytes.h"

namespace picture {

// A byte string in code page 932. It is never UTF-8: the type keeps the two
// apart, and the only ways across are the converters below.
class Cp932String {
 public:
  Cp932String() = default;
  explicit Cp932String(std::string bytes) : bytes_(std::move(bytes)) {}

  const std::string& bytes() const { return bytes_; }
  std::size_t size() const { return bytes_.size(); }
  bool empty() const { return bytes_.empty(); }
  uint8_t operator[](std::size_t i) const { return static_cast<uint8_t>(bytes_[i]); }

  void Append(const Cp932String& other) { bytes_ += other.bytes_; }
  void PushByte(uint8_t b) { bytes_.push_back(static_cast<char>(b)); }
  void PopBack(std::size_t n) { bytes_.resize(n < bytes_.size() ? bytes_.size() - n : 0); }

  friend bool operator==(const Cp932String& a, const Cp932String& b) { return a.bytes_ == b.bytes_; }

 private:
  std::string bytes_;
};

// Whether a two-byte character starts at text[i]: a lead byte with a byte
// that may follow it after it. Anything else there is one byte on its own.
inline bool PairAt(const Cp932String& text, std::size_t i) {
  return IsLeadByte(text[i]) && i + 1 < text.size() && IsTrailByte(text[i + 1]);
}

// The Unicode code point of a one- or two-byte code (two-byte codes as
// lead * 256 + trail), or nothing where code page 932 assigns none.
std::optional<char32_t> Cp932ToUnicode(uint16_t code);

// The code page 932 code of a code point, including the one-way mappings
// (U+2212 MINUS SIGN gives 0x817C), or nothing where it has none.
std::optional<uint16_t> UnicodeToCp932(char32_t cp);

// Converts UTF-8 text. Returns nothing if the text is not valid UTF-8 or holds
// a character that code page 932 cannot encode.
std::optional<Cp932String> Cp932FromUtf8(std::string_view utf8);

// Converts UTF-8 text that the program itself carries and knows to be encodable.
// A caller must only pass such constants; anything else aborts.
Cp932String Cp932Literal(std::string_view utf8);

// Converts to UTF-8. A lone or broken byte becomes U+FFFD.
std::string Utf8FromCp932(const Cp932String& text);

// Converts bytes that name a file in code page 932 (a ZIP archive's names
// from Japanese Windows) to UTF-8, exactly as the browsers' Shift_JIS decoder
// reads them (the WHATWG Encoding Standard), so that the page and the
// programs name a file alike: every ASCII byte and 0x80 stand for themselves,
// a pair without a character is one U+FFFD, and a byte that cannot follow a
// lead byte is one U+FFFD with the lead, or, when it is ASCII, read afresh.
std::string Utf8FromCp932Name(std::string_view bytes);

// Decodes one UTF-8 code point at s[pos]; advances pos. Returns nothing on a
// malformed sequence (pos then moves past one byte).
std::optional<char32_t> DecodeUtf8(std::string_view s, std::size_t& pos);

// The most bytes of one code point in UTF-8.
inline constexpr std::size_t kMaxUtf8Bytes = 4;

// Writes the UTF-8 form of a code point at out (room for kMaxUtf8Bytes);
// returns the bytes written. A value that is no character at all is written
// as the replacement character, so the output is always valid UTF-8.
std::size_t EncodeUtf8(char32_t cp, char* out) noexcept;

// Appends the UTF-8 form of a code point, as EncodeUtf8 writes it.
void AppendUtf8(std::string& out, char32_t cp);

// The bytes of one code: one byte below 0x100, else lead then trail.
Cp932String Cp932FromCode(uint16_t code);

}  // namespace picture
