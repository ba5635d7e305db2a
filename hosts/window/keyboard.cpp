#include "hosts/window/keyboard.h"

#include <SDL.h>

#include <optional>

#include "picture/cp932.h"

namespace window {

using screen::Key;

namespace {

// The keys the lesson knows by code rather than by character; they mean the
// same on every layout and whether or not text input is on.
std::optional<Key> ControlKey(int32_t sym) {
  switch (sym) {
    case SDLK_UP:
      return Key::Byte(screen::kKeyUp);
    case SDLK_DOWN:
      return Key::Byte(screen::kKeyDown);
    case SDLK_LEFT:
      return Key::Byte(screen::kKeyLeft);
    case SDLK_RIGHT:
      return Key::Byte(screen::kKeyRight);
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return Key::Byte(screen::kKeyEnter);
    case SDLK_BACKSPACE:
      return Key::Byte(screen::kKeyBackspace);
    case SDLK_ESCAPE:
      return Key::Byte(screen::kKeyEscape);
    case SDLK_TAB:
      return Key::Byte(screen::kKeyTab);
    default:
      return std::nullopt;
  }
}

// A key of the keypad's block of digits: the character it types with Num
// Lock on, and the arrow it is with Num Lock off (0: a key the lesson has no
// use for, such as Home or Page Up).
struct KeypadKey {
  int32_t sym;
  char digit;
  uint8_t arrow;
};

constexpr KeypadKey kKeypadKeys[] = {
    {SDLK_KP_0, '0', 0},
    {SDLK_KP_1, '1', 0},
    {SDLK_KP_2, '2', screen::kKeyDown},
    {SDLK_KP_3, '3', 0},
    {SDLK_KP_4, '4', screen::kKeyLeft},
    {SDLK_KP_5, '5', 0},
    {SDLK_KP_6, '6', screen::kKeyRight},
    {SDLK_KP_7, '7', 0},
    {SDLK_KP_8, '8', screen::kKeyUp},
    {SDLK_KP_9, '9', 0},
    {SDLK_KP_PERIOD, '.', 0},
};

const KeypadKey* FindKeypadKey(int32_t sym) {
  for (const KeypadKey& key : kKeypadKeys) {
    if (key.sym == sym) return &key;
  }
  return nullptr;
}

// The keypad's signs, which type the same whatever Num Lock says.
std::optional<char> KeypadSign(int32_t sym) {
  switch (sym) {
    case SDLK_KP_PLUS:
      return '+';
    case SDLK_KP_MINUS:
      return '-';
    case SDLK_KP_MULTIPLY:
      return '*';
    case SDLK_KP_DIVIDE:
      return '/';
    default:
      return std::nullopt;
  }
}

// A shortcut held with Ctrl, Alt or the system key is not typing.
bool IsShortcut(uint16_t mod) { return (mod & (KMOD_CTRL | KMOD_ALT | KMOD_GUI)) != 0; }

}  // namespace

Key KeyFromKeyDown(int32_t sym, uint16_t mod, screen::TextInput text_input) {
  if (const std::optional<Key> control = ControlKey(sym)) return *control;
  const bool text_events = text_input == screen::TextInput::kOn;
  if (const KeypadKey* pad = FindKeypadKey(sym)) {
    // Shift turns Num Lock the other way while it is held, as the keyboard
    // does everywhere else on the desktop.
    const bool digits = ((mod & KMOD_NUM) != 0) != ((mod & KMOD_SHIFT) != 0);
    if (!digits) return pad->arrow != 0 ? Key::Byte(pad->arrow) : Key();
    // While text input is on the digit also arrives as text; taking it here
    // too would type it twice.
    if (text_events || IsShortcut(mod)) return {};
    return Key::Byte(uint8_t(pad->digit));
  }
  if (text_events || IsShortcut(mod)) return {};
  if (const std::optional<char> sign = KeypadSign(sym)) return Key::Byte(uint8_t(*sign));
  if (sym < 0x20 || sym > 0x7E) return {};
  // AltGr picks a third character of the key that only the layout knows.
  if ((mod & KMOD_MODE) != 0) return {};
  const char c = char(sym);
  if (c >= 'a' && c <= 'z') {
    const bool shift = (mod & KMOD_SHIFT) != 0;
    const bool caps = (mod & KMOD_CAPS) != 0;
    return Key::Byte(uint8_t(shift != caps ? c - 'a' + 'A' : c));
  }
  // The key code names what the key types without Shift; what it types with
  // Shift ("!" or "&" or "%" on the key of "1") depends on the layout, and
  // another character in its place could answer a prompt ("1" ends the
  // lesson), so the key gives nothing. The space bar is a space either way.
  if ((mod & KMOD_SHIFT) != 0 && c != ' ') return {};
  return Key::Byte(uint8_t(c));
}

WindowKey WindowKeyFromKeyDown(int32_t sym, uint16_t mod) {
  switch (sym) {
    case SDLK_F11:
      return WindowKey::kFullScreen;
    case SDLK_F12:
      return WindowKey::kPicture;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return (mod & KMOD_ALT) != 0 ? WindowKey::kFullScreen : WindowKey::kNone;
    default:
      return WindowKey::kNone;
  }
}

std::vector<Key> KeysFromText(std::string_view utf8) {
  std::vector<Key> keys;
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    const std::optional<char32_t> cp = picture::DecodeUtf8(utf8, pos);
    if (!cp) continue;
    if (const std::optional<Key> key = screen::TypedKey(*cp)) keys.push_back(*key);
  }
  return keys;
}

}  // namespace window
