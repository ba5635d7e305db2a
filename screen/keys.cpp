/*
 * Finds a key's table entry, then names the key by its word or as a quoted character.
 */
#include "screen/keys.h"

namespace screen {

const KeyWord* WordOfKey(const Cp932String& key) {
  if (key.size() != 1) return nullptr;
  for (const KeyWord& entry : kKeyWords) {
    if (entry.code == uint8_t(key[0])) return &entry;
  }
  return nullptr;
}

std::string KeyName(const Cp932String& key) {
  if (const KeyWord* entry = WordOfKey(key); entry != nullptr && entry->trace == TraceName::kWord) {
    return std::string(entry->word);
  }
  std::string name = "\"";
  // Escaping must follow the conversion: a code page 932 trail byte can equal a backslash (0x5C),
  // a UTF-8 continuation byte cannot.
  for (char ch : Utf8FromCp932(key)) {
    if (ch == '"' || ch == '\\') name += '\\';
    name += ch;
  }
  name += '"';
  return name;
}

}  // namespace screen
