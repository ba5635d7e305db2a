/*
 * Converts text between code page 932 bytes and UTF-8, with single Unicode code points as the
 * meeting point. Towards UTF-8, a byte or pair is looked up in the forward tables and then written
 * by the encoder; towards code page 932, each code point is decoded and then found by a search of
 * the reverse map. Conversion to code page 932 refuses the whole text at the first failure, while
 * conversion to UTF-8 puts U+FFFD in place of what it cannot read. The routines share only
 * constant tables.
 */
#include "picture/cp932.h"

#include <cstdio>
#include <cstdlib>

#include "picture/cp932_font_data.h"

namespace picture {

namespace {

namespace data = cp932_data;

constexpr char32_t kReplacement = U'\uFFFD';

// The marker 0xFFFFFF lies above U+10FFFF, the last code point, so it cannot hide a real
// character.
std::optional<char32_t> CodePointAt(const unsigned char* p) {
  const uint32_t cp = data::ReadCodePoint(p);
  if (cp == data::kNoCodePoint) return std::nullopt;
  return char32_t(cp);
}

bool IsContinuation(uint8_t b) { return (b & 0xC0) == 0x80; }

}  // namespace

std::optional<char32_t> Cp932ToUnicode(uint16_t code) {
  if (code < 0x100) return CodePointAt(data::kSingleByteCodePoints + code * data::kCodePointSize);
  // For code 0x82A0 the lead has index 1 and the trail 63 + 32 = 95, so with 188 trails to a lead
  // the index is 283 and the entry starts at byte 849. A code such as 0x0140, whose high byte is
  // no lead byte, gives -1 and must not reach the table.
  const int index = data::DoubleByteIndex(uint8_t(code >> 8), uint8_t(code));
  if (index < 0) return std::nullopt;
  return CodePointAt(data::kDoubleByteCodePoints + index * data::kCodePointSize);
}

std::optional<uint16_t> UnicodeToCp932(char32_t cp) {
  // The search keeps to the half-open range from low up to high, and relies on the records being
  // sorted by code point. A missing code point ends it with the two equal.
  std::size_t low = 0, high = data::kReverseMapRecords;
  while (low < high) {
    const std::size_t mid = low + (high - low) / 2;
    const unsigned char* record = data::kReverseMap + mid * data::kReverseRecordSize;
    const uint32_t key = data::ReadCodePoint(record);
    if (key == cp) return uint16_t(record[3] << 8 | record[4]);
    if (key < cp) {
      low = mid + 1;
    } else {
      high = mid;
    }
  }
  return std::nullopt;
}

std::optional<char32_t> DecodeUtf8(std::string_view s, std::size_t& pos) {
  // At the end of the text nothing is returned and pos stays put, so a caller's loop has to test
  // pos itself.
  if (pos >= s.size()) return std::nullopt;
  const uint8_t b0 = uint8_t(s[pos]);
  if (b0 < 0x80) {
    ++pos;
    return char32_t(b0);
  }
  // The lead byte fixes the length and the value range, which is how overlong
  // forms, surrogates and values above U+10FFFF are refused.
  int length = 0;
  char32_t cp = 0, min = 0;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    length = 2;
    cp = b0 & 0x1F;
    min = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    length = 3;
    cp = b0 & 0x0F;
    min = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    length = 4;
    cp = b0 & 0x07;
    min = 0x10000;
  } else {
    ++pos;
    return std::nullopt;
  }
  // This keeps the reads in the loop below within s. The subtraction cannot wrap, since pos is
  // known to be below the size.
  if (s.size() - pos < std::size_t(length)) {
    ++pos;
    return std::nullopt;
  }
  for (int i = 1; i < length; ++i) {
    const uint8_t b = uint8_t(s[pos + i]);
    if (!IsContinuation(b)) {
      ++pos;
      return std::nullopt;
    }
    cp = cp << 6 | (b & 0x3F);
  }
  // E0 80 AF, for example, decodes to 0x2F, which is below the three-byte minimum of 0x800 and is
  // refused.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++pos;
    return std::nullopt;
  }
  pos += length;
  return cp;
}

std::size_t EncodeUtf8(char32_t cp, char* out) noexcept {
  // The replacement happens before the length is chosen, so a surrogate comes out as the three
  // bytes of U+FFFD.
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = kReplacement;
  if (cp < 0x80) {
    out[0] = char(cp);
    return 1;
  }
  if (cp < 0x800) {
    out[0] = char(0xC0 | cp >> 6);
    out[1] = char(0x80 | (cp & 0x3F));
    return 2;
  }
  if (cp < 0x10000) {
    out[0] = char(0xE0 | cp >> 12);
    out[1] = char(0x80 | (cp >> 6 & 0x3F));
    out[2] = char(0x80 | (cp & 0x3F));
    return 3;
  }
  out[0] = char(0xF0 | cp >> 18);
  out[1] = char(0x80 | (cp >> 12 & 0x3F));
  out[2] = char(0x80 | (cp >> 6 & 0x3F));
  out[3] = char(0x80 | (cp & 0x3F));
  return 4;
}

void AppendUtf8(std::string& out, char32_t cp) {
  char bytes[kMaxUtf8Bytes];
  out.append(bytes, EncodeUtf8(cp, bytes));
}

Cp932String Cp932FromCode(uint16_t code) {
  Cp932String out;
  if (code >= 0x100) out.PushByte(uint8_t(code >> 8));
  out.PushByte(uint8_t(code));
  return out;
}

// Empty input succeeds with an empty string, which differs from the empty optional of a failure.
std::optional<Cp932String> Cp932FromUtf8(std::string_view utf8) {
  Cp932String out;
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    const std::optional<char32_t> cp = DecodeUtf8(utf8, pos);
    if (!cp) return std::nullopt;
    const std::optional<uint16_t> code = UnicodeToCp932(*cp);
    if (!code) return std::nullopt;
    out.Append(Cp932FromCode(*code));
  }
  return out;
}

Cp932String Cp932Literal(std::string_view utf8) {
  std::optional<Cp932String> text = Cp932FromUtf8(utf8);
  if (!text) {
    // A program constant that code page 932 cannot hold is a bug in the
    // program; stopping here names it instead of showing a wrong text.
    std::fprintf(stderr, "Cp932Literal: \"%.*s\" is not UTF-8 that code page 932 can encode\n", int(utf8.size()),
                 utf8.data());
    std::abort();
  }
  return *std::move(text);
}

std::string Utf8FromCp932(const Cp932String& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const uint8_t b = text[i];
    // Control bytes skip the table and are copied as they are, being valid one-byte UTF-8 already.
    if (b < 0x20) {
      out += char(b);
    } else if (IsLeadByte(b)) {
      // An assigned or unassigned pair is one character; a lead byte without
      // a trail is one broken byte, and what follows it is read afresh.
      if (i + 1 < text.size() && IsTrailByte(text[i + 1])) {
        AppendUtf8(out, Cp932ToUnicode(uint16_t(b << 8 | text[i + 1])).value_or(kReplacement));
        ++i;
      } else {
        AppendUtf8(out, kReplacement);
      }
    } else {
      AppendUtf8(out, Cp932ToUnicode(b).value_or(kReplacement));
    }
  }
  return out;
}

std::string Utf8FromCp932Name(std::string_view bytes) {
  // The first byte beyond ASCII, which alone of them stands for itself.
  constexpr uint8_t kFirstBeyondAscii = 0x80;
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const uint8_t b = uint8_t(bytes[i]);
    // 0x80 leaves as U+0080, which takes two bytes in UTF-8.
    if (b <= kFirstBeyondAscii) {
      AppendUtf8(out, b);
    } else if (!IsLeadByte(b)) {
      AppendUtf8(out, Cp932ToUnicode(b).value_or(kReplacement));
    } else if (i + 1 == bytes.size()) {
      AppendUtf8(out, kReplacement);
    } else {
      const uint8_t trail = uint8_t(bytes[i + 1]);
      // Stays empty both for a byte that cannot be a trail and for a pair with no character, so
      // the step below treats them alike: 81 20 gives U+FFFD and then a space, 81 FF gives a
      // single U+FFFD.
      std::optional<char32_t> cp;
      if (IsTrailByte(trail)) cp = Cp932ToUnicode(uint16_t(b << 8 | trail));
      AppendUtf8(out, cp.value_or(kReplacement));
      // An ASCII byte that ends no pair is a character of its own.
      if (cp || trail >= kFirstBeyondAscii) ++i;
    }
  }
  return out;
}

}  // namespace picture
