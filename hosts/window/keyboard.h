#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "screen/host_port.h"
#include "screen/keys.h"

namespace window {

// The key a key press (SDL key code and modifiers) gives, or the empty key for
// none. While text input is on, characters come from the text events and only
// the control keys are taken from key presses. Outside text input a key code
// names the key's unshifted character, so a key is given only when its
// character is known without the keyboard layout: a letter in either case, a
// digit or punctuation typed without Shift or AltGr, and the keypad.
screen::Key KeyFromKeyDown(int32_t sym, uint16_t mod, screen::TextInput text_input);

// The keys that typed text (UTF-8) gives, one per character. Characters that
// code page 932 cannot encode, and control characters, give no key.
std::vector<screen::Key> KeysFromText(std::string_view utf8);

// Whether a key press belongs to the window rather than to the lesson: F11 and
// Alt+Enter switch full screen, F12 takes a picture of the screen.
enum class WindowKey {
  kNone,        // the lesson's key
  kFullScreen,  // F11, or Enter held with Alt
  kPicture,     // F12
};

// Which window key a key press (SDL key code and modifiers) is.
WindowKey WindowKeyFromKeyDown(int32_t sym, uint16_t mod);

}  // namespace window
