#include "io/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>

namespace io {

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(std::size_t(n));
  }
  return true;
}

namespace {

// The new file's name in the target's folder: hidden, and saying whose it is.
constexpr char kNewFileName[] = ".gaikaku-XXXXXX";
// The standard streams a target may already be open as.
constexpr int kStandardStreams[] = {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO};
constexpr const char* kPipeWithoutReader = "it is a pipe that no program reads from";

bool Refuse(std::string* error, std::string reason) {
  *error = std::move(reason);
  return false;
}

bool RefuseErrno(std::string* error, const std::string& what) {
  const int saved = errno;
  return Refuse(error, what.empty() ? std::strerror(saved) : what + ": " + std::strerror(saved));
}

// The standard stream that is the file described by target, if one is.
std::optional<int> StandardStreamOf(const struct stat& target) {
  for (const int fd : kStandardStreams) {
    struct stat open_file {};
    if (fstat(fd, &open_file) == 0 && open_file.st_dev == target.st_dev && open_file.st_ino == target.st_ino) {
      return fd;
    }
  }
  return std::nullopt;
}

// Writes to a standard stream the target already is, through the stream the
// shell opened.
bool WriteToStream(int stream, std::string_view bytes, std::string* error) {
  if (!WriteAll(stream, bytes)) return RefuseErrno(error, "");
  return true;
}

// Writes in place to target, the file at path, which is not a regular file:
// a character device or a named pipe.
bool WriteInPlace(const std::string& path, const struct stat& target, std::string_view bytes, std::string* error) {
  // Opened without waiting: a named pipe that no program reads from would
  // otherwise hold the program until one came.
  const int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0 && errno == ENXIO && S_ISFIFO(target.st_mode)) return Refuse(error, kPipeWithoutReader);
  if (fd < 0) return RefuseErrno(error, "");
  // Once open, the bytes go as fast as the reader takes them.
  const int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    const int saved = errno;
    close(fd);
    errno = saved;
    return RefuseErrno(error, "");
  }
  const bool written = WriteAll(fd, bytes);
  const int write_errno = errno;
  if (close(fd) != 0 && written) return RefuseErrno(error, "");
  errno = write_errno;
  if (!written) return RefuseErrno(error, "");
  return true;
}

mode_t NewFileMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

// Writes bytes to a new file in folder and renames it to target; an old file
// of that name, if given, lends its mode and owner.
bool Replace(const std::string& target, const struct stat* old_file, std::string_view bytes, std::string* error) {
  const std::filesystem::path parent = std::filesystem::path(target).parent_path();
  const std::string folder = parent.empty() ? std::string(".") : parent.string();
  std::string temporary = (std::filesystem::path(folder) / kNewFileName).string();
  const int fd = mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) return RefuseErrno(error, "cannot make a new file in " + folder);
  // From here on the new file is this program's own, and the only path it
  // ever removes.
  auto fail = [&](const std::string& what) {
    const int saved = errno;
    close(fd);
    unlink(temporary.c_str());
    errno = saved;
    return RefuseErrno(error, what);
  };
  if (old_file != nullptr) {
    // Kept when allowed; a file that changed owner is still a whole file.
    (void)fchown(fd, old_file->st_uid, old_file->st_gid);
  }
  if (fchmod(fd, old_file != nullptr ? (old_file->st_mode & 07777) : NewFileMode()) != 0) return fail("");
  if (!WriteAll(fd, bytes)) return fail("");
  // A file system that cannot sync (EINVAL) keeps nothing back to sync.
  if (fsync(fd) != 0 && errno != EINVAL) return fail("");
  if (close(fd) != 0) {
    const int saved = errno;
    unlink(temporary.c_str());
    errno = saved;
    return RefuseErrno(error, "");
  }
  if (rename(temporary.c_str(), target.c_str()) != 0) {
    const int saved = errno;
    unlink(temporary.c_str());
    errno = saved;
    return RefuseErrno(error, "");
  }
  // The rename itself reaches the disk with the folder.
  const int folder_fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder_fd >= 0) {
    (void)fsync(folder_fd);
    close(folder_fd);
  }
  return true;
}

}  // namespace

bool WriteOutputFile(const std::string& path, std::string_view bytes, std::string* error) {
  if (path.empty()) return Refuse(error, "no file name");
  struct stat target {};
  if (stat(path.c_str(), &target) != 0) {
    if (errno != ENOENT) return RefuseErrno(error, "");
    struct stat link {};
    if (lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
      return Refuse(error, "it is a link to a file that does not exist");
    }
    return Replace(path, nullptr, bytes, error);
  }
  if (S_ISDIR(target.st_mode)) return Refuse(error, "it is a folder");
  if (S_ISBLK(target.st_mode)) return Refuse(error, "it is a block device, which is not written");
  if (S_ISSOCK(target.st_mode)) return Refuse(error, "it is a socket, which is not written");
  if (!S_ISREG(target.st_mode)) return WriteInPlace(path, target, bytes, error);
  if (const std::optional<int> stream = StandardStreamOf(target)) return WriteToStream(*stream, bytes, error);
  // The file a link names is the one replaced; the link stays a link.
  char resolved[PATH_MAX];
  if (realpath(path.c_str(), resolved) == nullptr) return RefuseErrno(error, "");
  // The new file would be renamed over an old one that its folder lets this
  // user replace but not write; a file kept from writing stays as it is.
  if (faccessat(AT_FDCWD, resolved, W_OK, AT_EACCESS) != 0 && (errno == EACCES || errno == EPERM)) {
    return RefuseErrno(error, "");
  }
  return Replace(resolved, &target, bytes, error);
}

}  // namespace io
