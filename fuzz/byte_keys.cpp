#include "fuzz/byte_keys.h"

#include <cstdio>
#include <string_view>

#include "picture/cp932.h"
#include "screen/keys.h"

namespace fuzz {

namespace {

using screen::Key;

// The keys of operations 0x00-0x0F: the named keys and the characters a
// number is made of, ASCII and full-width.
Key NamedKey(uint8_t op) {
  static constexpr uint16_t kCodes[16] = {
      screen::kKeyEnter,
      screen::kKeyUp,
      screen::kKeyDown,
      screen::kKeyLeft,
      screen::kKeyRight,
      screen::kKeyEscape,
      screen::kKeyBackspace,
      screen::kKeyTab,
      ' ',
      '-',
      '.',
      'e',
      0x817C,  // －
      0x815B,  // ー
      0x8144,  // ．
      0x817B,  // ＋
  };
  return Key::FromCode(kCodes[op & 0x0F]);
}

// The script form of a key, or nothing when a script cannot type it: the
// key's word, else the trace's quoting, which the script reader takes back.
std::optional<std::string> ScriptToken(Key key) {
  if (const screen::KeyWord* word = screen::WordOfKey(key.text())) return std::string(word->word);
  const std::string name = screen::KeyName(key.text());
  // A text token types code page 932 characters from 0x20 up: the key must be
  // one whole character that reads back to itself.
  const uint16_t code = key.code();
  if (code < 0x20 || code == 0x7F) return std::nullopt;
  const std::optional<char32_t> cp = picture::Cp932ToUnicode(code);
  if (!cp) return std::nullopt;
  const std::optional<uint16_t> back = picture::UnicodeToCp932(*cp);
  if (!back || *back != code) return std::nullopt;
  return name;
}

std::string HexKey(Key key) {
  std::string out;
  char buffer[8];
  for (std::size_t i = 0; i < key.size(); ++i) {
    std::snprintf(buffer, sizeof buffer, "%s%02X", i == 0 ? "" : " ", key[i]);
    out += buffer;
  }
  return out;
}

}  // namespace

bool ByteKeyStream::Take(uint8_t& byte) {
  if (pos_ >= size_) return false;
  byte = data_[pos_++];
  return true;
}

// NOLINTNEXTLINE(misc-no-recursion): a repeat decodes one operation that cannot repeat again, so two deep at most
void ByteKeyStream::DecodeOperation(bool inside_repeat) {
  uint8_t op = 0;
  if (!Take(op)) return;
  if (op <= 0x0F) {
    pending_.push_back(NamedKey(op));
  } else if (op <= 0x19) {
    pending_.push_back(Key::FromCode(uint16_t(0x824F + (op - 0x10))));
  } else if (op == kRepeat) {
    if (inside_repeat) {
      pending_.push_back(Key::Byte(screen::kKeyUp));
      return;
    }
    uint8_t low = 0, high = 0;
    if (!Take(low) || !Take(high)) return;
    DecodeOperation(true);
    if (pending_.empty()) return;
    // The repeated key is the last one decoded; the others of a number
    // operation go out once, before the run.
    repeat_key_ = pending_.back();
    pending_.pop_back();
    repeat_left_ = uint64_t(low | high << 8) + 1;
  } else if (op == kRawByte) {
    uint8_t b = 0;
    if (Take(b)) pending_.push_back(Key::Byte(b));
  } else if (op == kRawPair) {
    uint8_t lead = 0, trail = 0;
    if (Take(lead) && Take(trail)) pending_.push_back(Key::Pair(lead, trail));
  } else if (op == kNumber) {
    uint8_t v = 0;
    if (!Take(v)) return;
    for (char ch : std::to_string(v)) pending_.push_back(Key::Byte(uint8_t(ch)));
    pending_.push_back(Key::Byte(screen::kKeyEnter));
  } else if (op == 0x1E) {
    pending_.push_back(Key::Byte(screen::kKeyUp));
  } else if (op == 0x1F) {
    pending_.push_back(Key::Byte(screen::kKeyDown));
  } else if (op <= 0x7F) {
    pending_.push_back(Key::Byte(op));
  } else {
    uint8_t trail = 0;
    if (picture::IsLeadByte(op) && Take(trail)) {
      pending_.push_back(Key::Pair(op, trail));
    } else if (!picture::IsLeadByte(op)) {
      pending_.push_back(Key::Byte(op));
    }
  }
}

std::optional<Key> ByteKeyStream::Next() {
  while (given_ < kMaxKeys) {
    if (!pending_.empty()) {
      const Key key = pending_.front();
      pending_.pop_front();
      ++given_;
      return key;
    }
    if (repeat_left_ > 0) {
      --repeat_left_;
      ++given_;
      return repeat_key_;
    }
    if (pos_ >= size_) break;
    DecodeOperation(false);
  }
  return std::nullopt;
}

std::string KeyScriptFromBytes(const uint8_t* data, std::size_t size) {
  ByteKeyStream stream(data, size);
  std::string script;
  std::optional<Key> run_key;
  uint64_t run_count = 0;
  int on_line = 0;
  auto flush = [&] {
    if (!run_key) return;
    const std::optional<std::string> token = ScriptToken(*run_key);
    if (token) {
      script += *token;
      if (run_count > 1) script += "*" + std::to_string(run_count);
      script += ++on_line == 12 ? "\n" : " ";
      if (on_line == 12) on_line = 0;
    } else {
      // The lesson sees this key, a script cannot type it: the reproducer
      // must be checked without it, or replayed from the bytes.
      if (on_line != 0) script += "\n";
      script += "# key " + HexKey(*run_key) + " x" + std::to_string(run_count) + " cannot be typed in a script\n";
      on_line = 0;
    }
    run_key.reset();
    run_count = 0;
  };
  while (const std::optional<Key> key = stream.Next()) {
    if (run_key && *run_key == *key) {
      ++run_count;
      continue;
    }
    flush();
    run_key = key;
    run_count = 1;
  }
  flush();
  if (!script.empty() && script.back() != '\n') script += '\n';
  return script;
}

}  // namespace fuzz
