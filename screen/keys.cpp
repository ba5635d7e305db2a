/*
 * Turns typed characters into keys, and key texts into trace names by way of the kKeyWords table,
 * falling back to the quoted character; no state is kept.
 */
#include "screen/keys.h"

namespace screen {

namespace {

// The control characters, which typing never gives: C0 below the space, DEL,
// and C1 after it.
constexpr char32_t kFirstPrintable = 0x20;
constexpr char32_t kDelete = 0x7F;
constexpr char32_t kLastC1 = 0x9F;

bool IsControl(char32_t character) {
  return character < kFirstPrintable || (character >= kDelete && character <= kLastC1);
}

}  // namespace

std::optional<Key> TypedKey(char32_t character) {
  if (IsControl(character)) return std::nullopt;
  const std::optional<uint16_t> code = picture::UnicodeToCp932(character);
  if (!code) return std::nullopt;
  return Key::FromCode(*code);
}

const KeyWord* WordOfKey(const picture::Cp932String& key) {
  // Keeps an empty text from being indexed and a two-byte character from matching by its lead
  // byte.
  if (key.size() != 1) return nullptr;
  for (const KeyWord& entry : kKeyWords) {
    if (entry.code == uint8_t(key[0])) return &entry;
  }
  return nullptr;
}

std::string KeyName(const picture::Cp932String& key) {
  if (const KeyWord* entry = WordOfKey(key); entry != nullptr && entry->trace == TraceName::kWord) {
    return std::string(entry->word);
  }
  std::string name = "\"";
  // Escaped after conversion to UTF-8, because a code page 932 trail byte can equal the backslash,
  // 0x5C, while UTF-8 multibyte sequences hold no ASCII bytes.
  for (char ch : picture::Utf8FromCp932(key)) {
    if (ch == '"' || ch == '\\') name += '\\';
    name += ch;
  }
  name += '"';
  return name;
}

}  // namespace screen
