#pragma once

#include <optional>
#include <string>

#include "screen/key_log.h"

namespace io {

// The key script that types the keys of a log, in the syntax KeyScript reads:
// a word for each key of screen::kKeyWords, characters gathered into "text"
// tokens, a run of one key as KEY*N, a few tokens a line and a new line after
// each enter, so that a person can follow it side by side.
//
// Nothing, with the reason in *why, when the log is not complete or holds a
// key no script can type (a control byte without a word, half of a
// two-byte character, a code whose character reads back as another code):
// a script that typed other keys would draw another picture, and no script
// is better than a wrong one.
std::optional<std::string> ScriptOfKeys(const screen::KeyLog& log, std::string* why);

}  // namespace io
