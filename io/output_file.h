#pragma once

#include <string>
#include <string_view>

namespace io {

// Writes bytes to the file at path so that no failure can destroy what was
// there. Returns false with the reason in *error.
//
// A regular file, new or old, is written as a new file beside it (a name of
// its own in the same folder, made exclusively) that is renamed over path
// only once it is complete: written, synced to the disk and closed without
// an error. On any failure the new file is removed and whatever path named
// stays exactly as it was; the program never removes a path it did not make.
// A link is followed, and the file it names is the one replaced. A file this
// user may not write is refused and left as it is, even where its folder
// would let it be replaced.
//
// What is not a regular file is never renamed over nor removed: a character
// device or a pipe (/dev/null, /dev/stdout on a terminal, a FIFO) is written
// straight, and so is a file that is this program's own standard input,
// output or error (/dev/stdout redirected to a file), through the stream the
// shell opened. A named pipe that no program reads from is refused rather
// than waited on. A folder, a block device, a socket or a link to nothing is
// refused, and so is an empty name.
bool WriteOutputFile(const std::string& path, std::string_view bytes, std::string* error);

// Writes every byte to fd, however few each write takes; false with errno set
// on a failure.
bool WriteAll(int fd, std::string_view bytes);

}  // namespace io
