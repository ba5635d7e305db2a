#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "picture/bitmap.h"
#include "screen/key_log.h"

namespace io {

// The PNG file of an indexed picture, as RGB through the palette. A key
// script, if given, goes with it in the keys chunk (png_chunks.h), even an
// empty one: the picture of the screen before any key. The pixels are the
// same either way. Nothing, with the reason in *error, when the picture
// cannot be encoded.
std::optional<std::string> EncodePng(const picture::Bitmap& picture, std::optional<std::string_view> keys_script,
                                     std::string* error);

// The PNG file of a picture that carries the key script of typed, the keys
// that drew it (script_writer.h). When the keys cannot go with it (a log
// that is not complete, a key no script can type, more than a picture may
// carry) the picture is made without them and *left_out says why; else
// *left_out is empty. Nothing, with the reason in *error, when the picture
// cannot be encoded.
std::optional<std::string> EncodePngWithKeys(const picture::Bitmap& picture, const screen::KeyLog& typed,
                                             std::string* left_out, std::string* error);

// Writes the picture as a PNG file at path the way WriteOutputFile writes a
// file: a failure leaves what was there as it was. Returns false with the
// reason in *error.
bool WritePng(const std::string& path, const picture::Bitmap& picture, std::string* error);

// The same, without keys, into a file the caller has opened for writing and
// still owns.
bool WritePng(std::FILE* file, const picture::Bitmap& picture, std::string* error);

}  // namespace io
