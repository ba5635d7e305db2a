#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <string_view>

#include "picture/bitmap.h"
#include "screen/key_log.h"

namespace app {

// The folder XDG_PICTURES_DIR names in the text of a user-dirs.dirs file, with
// a leading $HOME replaced by home; nothing when the file does not set it or
// sets it to something other than an absolute path.
std::optional<std::string> PicturesDirFromUserDirs(std::string_view text, const std::string& home);

// Where pictures go: the XDG pictures folder read from
// $XDG_CONFIG_HOME/user-dirs.dirs (else home/.config/user-dirs.dirs) when it
// names a folder that exists, else home. A null xdg_config_home is unset.
std::string PicturesFolder(const std::string& home, const char* xdg_config_home);

// The name of the attempt-th picture taken at local time when:
// gaikaku-YYYYMMDD-HHMMSS.png for the first, then -2, -3, ... before ".png".
std::string PictureFileName(const std::tm& when, int attempt);

// Writes the PNG file png in folder under the first name of when that no file
// has. An existing file is never replaced, not even by a file made at the
// same moment by another program. Returns the path, or nothing with the reason
// in *error (and no file left behind).
std::optional<std::string> SavePngIn(const std::string& folder, const std::tm& when, std::string_view png,
                                     std::string* error);

// SavePngIn for the picture as a PNG without keys.
std::optional<std::string> SavePictureIn(const std::string& folder, const std::tm& when, const picture::Bitmap& picture,
                                         std::string* error);

// A picture F12 saved: where, why it carries no keys when it does not, and
// why it is not in the pictures folder when it is not.
struct SavedPicture {
  std::string path;
  std::string keys_left_out;            // empty when the picture carries its keys
  std::string pictures_folder_refused;  // empty when it is in the pictures folder
};

// SavePngIn in the pictures folder, or, when that cannot take the file (it
// is read-only, full or gone), in home instead, so that a picture is not
// lost to a folder that cannot be written. Returns the path, with why the
// pictures folder refused it in pictures_folder_refused when it went to
// home; nothing, with both reasons in *error, when neither could take it.
std::optional<SavedPicture> SavePngInPicturesOrHome(const std::string& pictures, const std::string& home,
                                                    const std::tm& when, std::string_view png, std::string* error);

// What F12 does: saves the picture, carrying typed, the keys that drew it
// (gaikaku-replay draws it again from the file), in the pictures folder of
// this process's environment (or its home folder, when the pictures folder
// cannot be written), named after the local time now.
std::optional<SavedPicture> SavePicture(const picture::Bitmap& picture, const screen::KeyLog& typed,
                                        std::string* error);

}  // namespace app
