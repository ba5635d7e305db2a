#include "app/picture_saver.h"

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>
#include <vector>

#include "io/output_file.h"
#include "io/png_writer.h"

namespace app {

namespace {

constexpr std::string_view kPicturesKey = "XDG_PICTURES_DIR";
// Past this many pictures in one second something else is wrong; the search
// for a free name stops there instead of running on.
constexpr int kMaxAttempts = 1000;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsNameChar(char c) {
  return c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Reads the shell word that starts at line[pos] the way the shell that
// sources user-dirs.dirs would: double quotes with backslash escapes, single
// quotes, bare characters, and $HOME or ${HOME} at the start. Nothing for what
// only a shell could work out (other variables, command substitution).
std::optional<std::string> ReadValue(std::string_view line, std::size_t pos, const std::string& home) {
  std::string value;
  bool at_start = true;  // nothing read yet, so $HOME may still come
  bool in_double = false;
  while (pos < line.size()) {
    const char c = line[pos];
    if (!in_double && (IsBlank(c) || c == '#' || c == ';')) break;
    if (c == '\'' && !in_double) {
      const std::size_t end = line.find('\'', pos + 1);
      if (end == std::string_view::npos) return std::nullopt;
      value.append(line.substr(pos + 1, end - pos - 1));
      pos = end + 1;
      at_start = false;
      continue;
    }
    if (c == '"') {
      in_double = !in_double;
      ++pos;
      continue;
    }
    if (c == '\\' && pos + 1 < line.size()) {
      const char next = line[pos + 1];
      // Inside double quotes a backslash only escapes the characters that
      // would otherwise mean something there.
      if (!in_double || next == '"' || next == '\\' || next == '$' || next == '`') {
        value.push_back(next);
        pos += 2;
      } else {
        value.push_back(c);
        ++pos;
      }
      at_start = false;
      continue;
    }
    if (c == '`') return std::nullopt;
    if (c == '$' && pos + 1 < line.size() && (IsNameChar(line[pos + 1]) || line[pos + 1] == '{')) {
      std::size_t end = pos + 1;
      std::string_view name;
      if (line[end] == '{') {
        const std::size_t close = line.find('}', end);
        if (close == std::string_view::npos) return std::nullopt;
        name = line.substr(end + 1, close - end - 1);
        end = close + 1;
      } else {
        while (end < line.size() && IsNameChar(line[end])) ++end;
        name = line.substr(pos + 1, end - pos - 1);
      }
      if (name != "HOME" || !at_start || home.empty()) return std::nullopt;
      value += home;
      pos = end;
      at_start = false;
      continue;
    }
    value.push_back(c);
    ++pos;
    at_start = false;
  }
  if (in_double) return std::nullopt;
  return value;
}

std::optional<std::string> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// HOME, or the password database's entry when HOME is unset or empty.
std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  if (home != nullptr && *home != '\0') return home;
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
      found->pw_dir != nullptr) {
    return found->pw_dir;
  }
  return {};
}

}  // namespace

std::optional<std::string> PicturesDirFromUserDirs(std::string_view text, const std::string& home) {
  std::optional<std::string> found;
  std::size_t line_start = 0;
  while (line_start < text.size()) {
    std::size_t line_end = text.find('\n', line_start);
    if (line_end == std::string_view::npos) line_end = text.size();
    std::string_view line = text.substr(line_start, line_end - line_start);
    line_start = line_end + 1;

    std::size_t pos = 0;
    while (pos < line.size() && IsBlank(line[pos])) ++pos;
    if (line.substr(pos, 7) == "export " || line.substr(pos, 7) == "export\t") {
      pos += 7;
      while (pos < line.size() && IsBlank(line[pos])) ++pos;
    }
    if (line.substr(pos, kPicturesKey.size()) != kPicturesKey) continue;
    pos += kPicturesKey.size();
    // Blanks around '=' are no shell, but other readers of the file allow
    // them, and a student's machine may have been set up by hand.
    while (pos < line.size() && IsBlank(line[pos])) ++pos;
    if (pos >= line.size() || line[pos] != '=') continue;
    ++pos;
    while (pos < line.size() && IsBlank(line[pos])) ++pos;
    std::optional<std::string> value = ReadValue(line, pos, home);
    // A relative folder would depend on where the program was started from.
    if (!value || value->empty() || (*value)[0] != '/') continue;
    while (value->size() > 1 && value->back() == '/') value->pop_back();
    // Like the shell, the last setting counts.
    found = std::move(value);
  }
  return found;
}

std::string PicturesFolder(const std::string& home, const char* xdg_config_home) {
  // The XDG rules ignore a relative XDG_CONFIG_HOME.
  const std::string config =
      xdg_config_home != nullptr && xdg_config_home[0] == '/' ? std::string(xdg_config_home) : home + "/.config";
  if (const std::optional<std::string> text = ReadFile(config + "/user-dirs.dirs")) {
    if (const std::optional<std::string> folder = PicturesDirFromUserDirs(*text, home)) {
      std::error_code ignored;
      if (std::filesystem::is_directory(*folder, ignored)) return *folder;
    }
  }
  return home;
}

std::string PictureFileName(const std::tm& when, int attempt) {
  char stamp[32];
  if (std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &when) == 0) stamp[0] = '\0';
  std::string name = std::string("gaikaku-") + stamp;
  if (attempt > 1) {
    name += '-';
    name += std::to_string(attempt);
  }
  name += ".png";
  return name;
}

std::optional<std::string> SavePngIn(const std::string& folder, const std::tm& when, std::string_view png,
                                     std::string* error) {
  for (int attempt = 1; attempt <= kMaxAttempts; ++attempt) {
    const std::string path = (std::filesystem::path(folder) / PictureFileName(when, attempt)).string();
    // Made exclusively before anything is written, so that two pictures
    // taken at once, by this program or another, get two names.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      *error = path + ": " + std::strerror(errno);
      return std::nullopt;
    }
    // The picture goes into the very file made here, never through its
    // name again, and counts as saved only once it is on the disk.
    const bool written = io::WriteAll(fd, png) && (fsync(fd) == 0 || errno == EINVAL);
    const int write_errno = errno;
    const bool closed = close(fd) == 0;
    if (!written || !closed) {
      *error = path + ": " + std::strerror(written ? errno : write_errno);
      unlink(path.c_str());
      return std::nullopt;
    }
    return path;
  }
  *error = folder + ": every name from " + PictureFileName(when, 1) + " to " + PictureFileName(when, kMaxAttempts) +
           " is taken";
  return std::nullopt;
}

std::optional<std::string> SavePictureIn(const std::string& folder, const std::tm& when, const picture::Bitmap& picture,
                                         std::string* error) {
  const std::optional<std::string> png = io::EncodePng(picture, std::nullopt, error);
  if (!png) return std::nullopt;
  return SavePngIn(folder, when, *png, error);
}

std::optional<SavedPicture> SavePngInPicturesOrHome(const std::string& pictures, const std::string& home,
                                                    const std::tm& when, std::string_view png, std::string* error) {
  SavedPicture saved;
  std::string refused;
  if (std::optional<std::string> path = SavePngIn(pictures, when, png, &refused)) {
    saved.path = std::move(*path);
    return saved;
  }
  std::error_code ignored;
  if (pictures == home || std::filesystem::equivalent(pictures, home, ignored)) {
    *error = refused;
    return std::nullopt;
  }
  std::string home_refused;
  if (std::optional<std::string> path = SavePngIn(home, when, png, &home_refused)) {
    saved.path = std::move(*path);
    saved.pictures_folder_refused = std::move(refused);
    return saved;
  }
  *error = refused + "; " + home_refused;
  return std::nullopt;
}

std::optional<SavedPicture> SavePicture(const picture::Bitmap& picture, const screen::KeyLog& typed,
                                        std::string* error) {
  const std::string home = HomeFolder();
  if (home.empty()) {
    *error = "no home folder: HOME is not set";
    return std::nullopt;
  }
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (localtime_r(&now, &local) == nullptr) {
    *error = "the local time is not known";
    return std::nullopt;
  }
  std::string keys_left_out;
  const std::optional<std::string> png = io::EncodePngWithKeys(picture, typed, &keys_left_out, error);
  if (!png) return std::nullopt;
  std::optional<SavedPicture> saved =
      SavePngInPicturesOrHome(PicturesFolder(home, std::getenv("XDG_CONFIG_HOME")), home, local, *png, error);
  if (saved) saved->keys_left_out = std::move(keys_left_out);
  return saved;
}

}  // namespace app
