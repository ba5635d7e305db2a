#pragma once

#include <cstdio>
#include <string>

#include "screen/bitmap.h"

namespace io {

// Writes an indexed picture as an RGB PNG through the palette. Returns false
// with a reason in *error when the file cannot be written.
bool WritePng(const std::string& path, const screen::Bitmap& picture, std::string* error);

// The same into a file the caller has opened for writing and still owns.
bool WritePng(std::FILE* file, const screen::Bitmap& picture, std::string* error);

}  // namespace io
