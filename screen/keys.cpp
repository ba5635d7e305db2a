#include "screen/keys.h"

namespace screen {

std::string KeyName(const Cp932String& key) {
  if (key.size() == 1) {
    switch (key[0]) {
      case kKeyEnter: return "enter";
      case kKeyUp: return "up";
      case kKeyDown: return "down";
      case kKeyLeft: return "left";
      case kKeyRight: return "right";
      case kKeyEscape: return "esc";
      case kKeyBackspace: return "bs";
      case kKeyTab: return "tab";
      default: break;
    }
  }
  std::string name = "\"";
  for (char ch : Utf8FromCp932(key)) {
    if (ch == '"' || ch == '\\') name += '\\';
    name += ch;
  }
  name += '"';
  return name;
}

}  // namespace screen
