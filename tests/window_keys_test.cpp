/*
 * Checks how SDL key codes, modifiers and typed text become the keys the lesson reads, using
 * tables of inputs and expected results. A key press goes through KeyFromKeyDown and typed text
 * through KeysFromText, and the two must divide the keyboard between them. While text input is on,
 * a press that types a character gives no key, because the character arrives as text and would
 * otherwise count twice. Arrows, enter and backspace bring no such text, so their presses count in
 * both modes. WindowKeyFromKeyDown is asked separately for the shortcuts that belong to the window
 * itself.
 */
#include "hosts/window/keyboard.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace window {
namespace {

using screen::Key;
using screen::TextInput;

constexpr TextInput kOff = TextInput::kOff;
constexpr TextInput kOn = TextInput::kOn;

// One press and its result. The modifiers are a set of KMOD_ bits, lock keys included, so a row
// can combine Num Lock with Shift. An expected kNone means that the press gives the lesson
// nothing.
struct KeyDownCase {
  const char* what;
  int32_t sym;
  uint16_t mod;
  TextInput text_input;
  Key expected;
};

// GoogleTest finds this by the argument's type and uses it to show a parameter; without it a
// failing case would be listed as the raw bytes of the struct.
void PrintTo(const KeyDownCase& c, std::ostream* out) { *out << c.what; }

// Needs no state of its own: it only ties the one test body below to the tables, and every row of
// a table runs as a separate test.
class KeyDown : public ::testing::TestWithParam<KeyDownCase> {};

TEST_P(KeyDown, GivesTheKeyTheLessonShouldSee) {
  const KeyDownCase& c = GetParam();
  EXPECT_EQ(KeyFromKeyDown(c.sym, c.mod, c.text_input), c.expected) << c.what;
}

// A default Key stands for no key at all, so it must compare unequal to every key made from a byte
// in these tables.
const Key kNone{};
const Key kUp = Key::Byte(screen::kKeyUp);
const Key kDown = Key::Byte(screen::kKeyDown);
const Key kLeft = Key::Byte(screen::kKeyLeft);
const Key kRight = Key::Byte(screen::kKeyRight);
const Key kEnter = Key::Byte(screen::kKeyEnter);
// The cast goes through an unsigned byte because char may be signed: 0xB1 must stay 177 and not
// become -79, or the half-width katakana case would compare against another value.
Key Char(char c) { return Key::Byte(uint8_t(c)); }

// Keys that type no character. Text input makes no difference to them, and neither Ctrl nor Shift
// takes an arrow away. A modifier pressed alone or a function key gives nothing.
INSTANTIATE_TEST_SUITE_P(
    ControlKeys, KeyDown,
    ::testing::Values(KeyDownCase{"up", SDLK_UP, KMOD_NONE, kOff, kUp},
                      KeyDownCase{"down during line input", SDLK_DOWN, KMOD_NONE, kOn, kDown},
                      KeyDownCase{"enter", SDLK_RETURN, KMOD_NONE, kOff, kEnter},
                      KeyDownCase{"the keypad's enter during line input", SDLK_KP_ENTER, KMOD_NUM, kOn, kEnter},
                      KeyDownCase{"backspace during line input", SDLK_BACKSPACE, KMOD_NONE, kOn,
                                  Key::Byte(screen::kKeyBackspace)},
                      KeyDownCase{"escape", SDLK_ESCAPE, KMOD_NONE, kOff, Key::Byte(screen::kKeyEscape)},
                      KeyDownCase{"tab", SDLK_TAB, KMOD_NONE, kOff, Key::Byte(screen::kKeyTab)},
                      KeyDownCase{"ctrl+up is still up", SDLK_UP, KMOD_LCTRL, kOff, kUp},
                      KeyDownCase{"shift+left is still left", SDLK_LEFT, KMOD_LSHIFT, kOff, kLeft},
                      KeyDownCase{"a function key", SDLK_F1, KMOD_NONE, kOff, kNone},
                      KeyDownCase{"shift alone", SDLK_LSHIFT, KMOD_LSHIFT, kOff, kNone}));

// The keypad is digits with Num Lock on and arrows with it off; Shift held
// turns it the other way, as everywhere else on the desktop (and as xdotool
// types KP_8 with Num Lock off: Shift and the key).
INSTANTIATE_TEST_SUITE_P(
    Keypad, KeyDown,
    ::testing::Values(KeyDownCase{"8 with num lock", SDLK_KP_8, KMOD_NUM, kOff, Char('8')},
                      KeyDownCase{"8 without num lock is up", SDLK_KP_8, KMOD_NONE, kOff, kUp},
                      KeyDownCase{"2 without num lock is down", SDLK_KP_2, KMOD_NONE, kOff, kDown},
                      KeyDownCase{"4 without num lock is left", SDLK_KP_4, KMOD_NONE, kOff, kLeft},
                      KeyDownCase{"6 without num lock is right", SDLK_KP_6, KMOD_NONE, kOff, kRight},
                      KeyDownCase{"5 without num lock is nothing", SDLK_KP_5, KMOD_NONE, kOff, kNone},
                      KeyDownCase{"1 without num lock (end) is nothing", SDLK_KP_1, KMOD_NONE, kOff, kNone},
                      KeyDownCase{"9 without num lock (page up) is nothing", SDLK_KP_9, KMOD_NONE, kOff, kNone},
                      KeyDownCase{"shift+8 with num lock is up", SDLK_KP_8, KMOD_NUM | KMOD_LSHIFT, kOff, kUp},
                      KeyDownCase{"shift+8 without num lock is 8", SDLK_KP_8, KMOD_RSHIFT, kOff, Char('8')},
                      KeyDownCase{"1 with num lock ends the lesson at its prompt", SDLK_KP_1, KMOD_NUM, kOff,
                                  Char('1')},
                      KeyDownCase{"9 with num lock and caps lock", SDLK_KP_9, KMOD_NUM | KMOD_CAPS, kOff, Char('9')},
                      KeyDownCase{"0 with num lock", SDLK_KP_0, KMOD_NUM, kOff, Char('0')},
                      KeyDownCase{"point with num lock", SDLK_KP_PERIOD, KMOD_NUM, kOff, Char('.')},
                      KeyDownCase{"point without num lock (delete)", SDLK_KP_PERIOD, KMOD_NONE, kOff, kNone},
                      KeyDownCase{"a digit during line input comes as text", SDLK_KP_8, KMOD_NUM, kOn, kNone},
                      KeyDownCase{"an arrow during line input", SDLK_KP_8, KMOD_NONE, kOn, kUp},
                      KeyDownCase{"ctrl+8 with num lock is a shortcut", SDLK_KP_8, KMOD_NUM | KMOD_LCTRL, kOff, kNone},
                      KeyDownCase{"plus", SDLK_KP_PLUS, KMOD_NONE, kOff, Char('+')},
                      KeyDownCase{"minus with num lock", SDLK_KP_MINUS, KMOD_NUM, kOff, Char('-')},
                      KeyDownCase{"times", SDLK_KP_MULTIPLY, KMOD_NONE, kOff, Char('*')},
                      KeyDownCase{"divided by", SDLK_KP_DIVIDE, KMOD_NONE, kOff, Char('/')},
                      KeyDownCase{"minus during line input comes as text", SDLK_KP_MINUS, KMOD_NONE, kOn, kNone}));

// A key code names the key's unshifted character: only what that tells for
// sure is given.
INSTANTIATE_TEST_SUITE_P(
    Characters, KeyDown,
    ::testing::Values(KeyDownCase{"1", SDLK_1, KMOD_NONE, kOff, Char('1')},
                      KeyDownCase{"9 with caps lock", SDLK_9, KMOD_CAPS, kOff, Char('9')},
                      KeyDownCase{"shift+1 is not 1", SDLK_1, KMOD_LSHIFT, kOff, kNone},
                      KeyDownCase{"shift+9 is not 9", SDLK_9, KMOD_RSHIFT, kOff, kNone},
                      KeyDownCase{"shift+minus", SDLK_MINUS, KMOD_LSHIFT, kOff, kNone},
                      KeyDownCase{"altgr+e is not e", SDLK_e, KMOD_MODE, kOff, kNone},
                      KeyDownCase{"a", SDLK_a, KMOD_NONE, kOff, Char('a')},
                      KeyDownCase{"shift+a", SDLK_a, KMOD_LSHIFT, kOff, Char('A')},
                      KeyDownCase{"a with caps lock", SDLK_a, KMOD_CAPS, kOff, Char('A')},
                      KeyDownCase{"shift+a with caps lock", SDLK_a, KMOD_CAPS | KMOD_RSHIFT, kOff, Char('a')},
                      KeyDownCase{"z with num lock", SDLK_z, KMOD_NUM, kOff, Char('z')},
                      KeyDownCase{"space", SDLK_SPACE, KMOD_NONE, kOff, Char(' ')},
                      KeyDownCase{"shift+space is a space", SDLK_SPACE, KMOD_LSHIFT, kOff, Char(' ')},
                      KeyDownCase{"period", SDLK_PERIOD, KMOD_NONE, kOff, Char('.')},
                      KeyDownCase{"ctrl+a", SDLK_a, KMOD_LCTRL, kOff, kNone},
                      KeyDownCase{"alt+1", SDLK_1, KMOD_LALT, kOff, kNone},
                      KeyDownCase{"the system key and 9", SDLK_9, KMOD_LGUI, kOff, kNone},
                      KeyDownCase{"a character beyond ASCII", 0xE9, KMOD_NONE, kOff, kNone},
                      KeyDownCase{"delete", SDLK_DELETE, KMOD_NONE, kOff, kNone},
                      KeyDownCase{"1 during line input comes as text", SDLK_1, KMOD_NONE, kOn, kNone},
                      KeyDownCase{"a during line input comes as text", SDLK_a, KMOD_LSHIFT, kOn, kNone}));

// The expected list holds one Key per character kept, in the order of the text; a dropped
// character leaves no gap or placeholder in it.
struct TextCase {
  const char* what;
  const char* utf8;
  std::vector<Key> expected;
};

// A character of two bytes in code page 932 is still one Key: the full-width digit one is the pair
// 0x82, 0x50, while a half-width katakana is the single byte 0xB1. Characters that cannot be given
// are left out, and the rest of the text still comes through.
TEST(KeysFromText, GivesOneKeyForEveryCharacterCodePage932Has) {
  // Some literals are split because a hex escape takes in every hex digit that follows: written
  // together, \x7F and b would be read as one number. The broken UTF-8 case has a byte that can
  // never start a character, then a digit that must survive, then a three-byte character cut off
  // after two.
  const TextCase cases[] = {
      {"digits", "12", {Char('1'), Char('2')}},
      {"the shifted characters of a layout", "!(", {Char('!'), Char('(')}},
      {"a full-width digit", "１", {Key::Pair(0x82, 0x50)}},
      {"hiragana", "あい", {Key::Pair(0x82, 0xA0), Key::Pair(0x82, 0xA2)}},
      {"a half-width katakana", "ｱ", {Char(char(0xB1))}},
      {"control characters are dropped",
       "a\x01\x7F"
       "b",
       {Char('a'), Char('b')}},
      {"a C1 control is dropped",
       "\xC2\x85"
       "5",
       {Char('5')}},
      {"a character code page 932 lacks", "é7", {Char('7')}},
      {"broken UTF-8 is skipped",
       "\xFF"
       "3\xE3\x81",
       {Char('3')}},
      {"nothing", "", {}},
  };
  // Comparing whole lists checks the number and the order of the keys as well as their values.
  for (const TextCase& c : cases) EXPECT_EQ(KeysFromText(c.utf8), c.expected) << c.what;
}

// Enter is shared with the lesson: only with Alt held is it the window's, while plain enter and
// Ctrl+enter give kNone here. F11 works with Shift too, and Num Lock does not spoil Alt with the
// keypad's enter. Alt alone claims nothing, as Alt+1 shows.
TEST(WindowKeyFromKeyDown, TakesTheWindowsOwnKeys) {
  struct Case {
    const char* what;
    int32_t sym;
    uint16_t mod;
    WindowKey expected;
  };
  const Case cases[] = {
      {"F11", SDLK_F11, KMOD_NONE, WindowKey::kFullScreen},
      {"shift+F11", SDLK_F11, KMOD_LSHIFT, WindowKey::kFullScreen},
      {"alt+enter", SDLK_RETURN, KMOD_LALT, WindowKey::kFullScreen},
      {"right alt+the keypad's enter", SDLK_KP_ENTER, KMOD_RALT | KMOD_NUM, WindowKey::kFullScreen},
      {"F12", SDLK_F12, KMOD_NONE, WindowKey::kPicture},
      {"enter", SDLK_RETURN, KMOD_NONE, WindowKey::kNone},
      {"ctrl+enter", SDLK_RETURN, KMOD_LCTRL, WindowKey::kNone},
      {"F10", SDLK_F10, KMOD_NONE, WindowKey::kNone},
      {"alt+1", SDLK_1, KMOD_LALT, WindowKey::kNone},
  };
  for (const Case& c : cases) EXPECT_EQ(WindowKeyFromKeyDown(c.sym, c.mod), c.expected) << c.what;
}

}  // namespace
}  // namespace window
