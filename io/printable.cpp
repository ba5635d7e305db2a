/*
 * Decodes bytes one character at a time and copies each visible one as it stands, while hidden
 * characters, undecodable bytes and backslashes become escapes that a terminal only displays.
 */
#include "io/printable.h"

#include <cstdio>

#include "picture/cp932.h"

namespace io {

namespace {

// Characters a terminal acts on or a reader cannot see: they are shown by
// their number instead.
bool IsHidden(char32_t cp) {
  return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) || cp == 0x200E || cp == 0x200F || cp == 0x2028 || cp == 0x2029 ||
         (cp >= 0x202A && cp <= 0x202E) || (cp >= 0x2066 && cp <= 0x2069) || cp == 0xFEFF;
}

void AppendHex(std::string& out, const char* format, unsigned value) {
  char buffer[12];
  std::snprintf(buffer, sizeof buffer, format, value);
  out += buffer;
}

}  // namespace

std::string Printable(std::string_view bytes, std::size_t limit) {
  std::string out;
  std::size_t pos = 0, shown = 0;
  while (pos < bytes.size()) {
    // Reached only while bytes remain, so limit 2 turns "abc" into "ab…" but leaves "ab" whole; an
    // escape counts as one.
    if (shown == limit) {
      out += "…";
      break;
    }
    const std::size_t start = pos;
    const std::optional<char32_t> cp = picture::DecodeUtf8(bytes, pos);
    if (!cp) {
      AppendHex(out, "\\x%02x", unsigned(static_cast<unsigned char>(bytes[start])));
      // Just one byte is passed over, so decoding resumes at the next, which may begin a valid
      // character.
      pos = start + 1;
    } else if (*cp < 0x80 && IsHidden(*cp)) {
      AppendHex(out, "\\x%02x", unsigned(*cp));
    } else if (IsHidden(*cp)) {
      AppendHex(out, "\\u%04x", unsigned(*cp));
    } else if (*cp == '\\') {
      out += "\\\\";
    } else {
      out.append(bytes.substr(start, pos - start));
    }
    ++shown;
  }
  return out;
}

}  // namespace io
