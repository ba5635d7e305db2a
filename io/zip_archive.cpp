#include "io/zip_archive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "io/png_chunks.h"
#include "picture/cp932.h"

namespace io {

namespace {

// The signatures that start a local header and the record that ends the
// central directory.
constexpr std::string_view kLocalHeaderSignature("PK\x03\x04", 4);
constexpr std::string_view kEndRecordSignature("PK\x05\x06", 4);
// The end record: its fixed part, with the length of the comment that may
// follow it in its last two bytes, and the longest comment.
constexpr std::size_t kEndRecordBytes = 22;
constexpr std::size_t kCommentLengthAt = 20;
constexpr std::size_t kMostCommentBytes = 0xFFFF;
// The only methods the page's browsers inflate too, so that both read the
// same archives: stored and deflated.
constexpr int32_t kMethodStored = 0;
constexpr int32_t kMethodDeflated = 8;
// The first bytes that tell a picture or an archive: a PNG signature's.
constexpr std::size_t kHeadBytes = 8;
// How much of an entry is inflated at a time.
constexpr std::size_t kReadBlockBytes = 64 * 1024;

// Reads size bytes at offset, or fewer at the file's end.
std::string ReadAt(int fd, off_t offset, std::size_t size) {
  std::string bytes(size, '\0');
  std::size_t got = 0;
  while (got < size) {
    const ssize_t n = pread(fd, bytes.data() + got, size - got, offset + off_t(got));
    if (n <= 0) break;
    got += std::size_t(n);
  }
  bytes.resize(got);
  return bytes;
}

// A name as the archive's directory holds it: UTF-8 when its entry says so
// (libzip then gives it as it is, in its strict reading too), and code page
// 932 otherwise, as Japanese Windows writes it. An ASCII name reads the
// same either way.
std::string NameOf(zip_t* archive, zip_uint64_t index) {
  const char* raw = zip_get_name(archive, index, ZIP_FL_ENC_RAW);
  const char* strict = zip_get_name(archive, index, ZIP_FL_ENC_STRICT);
  if (raw == nullptr) return {};
  if (strict != nullptr && std::strcmp(raw, strict) == 0) return raw;
  return picture::Utf8FromCp932Name(raw);
}

// The bytes of an entry, never more than one past the bound of a file read
// whole, whatever its directory says it holds; or why there are none.
ArchiveFault ReadEntry(zip_t* archive, zip_uint64_t index, std::string* bytes) {
  zip_file_t* file = zip_fopen_index(archive, index, 0);
  if (file == nullptr) return ArchiveFault::kDamagedEntry;
  ArchiveFault fault = ArchiveFault::kNone;
  bytes->clear();
  for (;;) {
    const std::size_t room = std::min(kReadBlockBytes, kMaxPictureFileBytes + 1 - bytes->size());
    const std::size_t had = bytes->size();
    bytes->resize(had + room);
    const zip_int64_t n = zip_fread(file, bytes->data() + had, room);
    bytes->resize(had + (n > 0 ? std::size_t(n) : 0));
    if (n < 0) fault = ArchiveFault::kDamagedEntry;
    if (n <= 0) break;
    if (bytes->size() > kMaxPictureFileBytes) {
      fault = ArchiveFault::kTooLarge;
      break;
    }
  }
  zip_fclose(file);
  if (fault != ArchiveFault::kNone) bytes->clear();
  return fault;
}

// Why an entry is refused before a byte of it is read, from what the
// directory says of it.
ArchiveFault FaultOfStat(const zip_stat_t& stat) {
  if ((stat.valid & ZIP_STAT_ENCRYPTION_METHOD) != 0 && stat.encryption_method != ZIP_EM_NONE) {
    return ArchiveFault::kEncrypted;
  }
  if ((stat.valid & ZIP_STAT_COMP_METHOD) != 0 && stat.comp_method != kMethodStored &&
      stat.comp_method != kMethodDeflated) {
    return ArchiveFault::kUnsupportedMethod;
  }
  if ((stat.valid & ZIP_STAT_SIZE) != 0 && stat.size > kMaxPictureFileBytes) return ArchiveFault::kTooLarge;
  return ArchiveFault::kNone;
}

}  // namespace

struct ZipArchive::Handle {
  zip_t* archive = nullptr;
  ~Handle() {
    if (archive != nullptr) zip_discard(archive);
  }
};

bool IsUnsafeEntryName(std::string_view name) {
  if (name.empty() || name.front() == '/' || name.find('\\') != std::string_view::npos) return true;
  // "C:" or "C:x" before the first separator names a drive on Windows.
  if (name.substr(0, name.find('/')).find(':') != std::string_view::npos) return true;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = name.find('/', start);
    if (name.substr(start, end - start) == "..") return true;
    if (end == std::string_view::npos) return false;
    start = end + 1;
  }
}

bool LooksLikeZip(std::string_view head, std::string_view tail) {
  // A saved picture is one, whatever its last bytes happen to be.
  if (StartsWithPngSignature(head)) return false;
  if (head.substr(0, kLocalHeaderSignature.size()) == kLocalHeaderSignature) return true;
  // The record is found from the end, where its comment, if any, ends the file.
  for (std::size_t at = tail.size() >= kEndRecordBytes ? tail.size() - kEndRecordBytes + 1 : 0; at-- > 0;) {
    if (tail.substr(at, kEndRecordSignature.size()) != kEndRecordSignature) continue;
    const std::size_t comment = uint8_t(tail[at + kCommentLengthAt]) | uint8_t(tail[at + kCommentLengthAt + 1]) << 8;
    if (at + kEndRecordBytes + comment == tail.size()) return true;
  }
  return false;
}

ZipArchive::ZipArchive(std::unique_ptr<Handle> handle) : handle_(std::move(handle)) {}

ZipArchive::~ZipArchive() = default;

std::unique_ptr<ZipArchive> ZipArchive::OpenIfZip(const std::string& path) {
  // Only a regular file is opened: a device or a named pipe is left to the
  // reader of files, which knows not to wait on it.
  struct stat named {};
  if (stat(path.c_str(), &named) != 0 || !S_ISREG(named.st_mode)) return nullptr;
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat opened {};
  const std::size_t tail_bytes = kEndRecordBytes + kMostCommentBytes;
  bool zip = false;
  if (fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode)) {
    const off_t size = opened.st_size;
    const off_t tail_at = size > off_t(tail_bytes) ? size - off_t(tail_bytes) : 0;
    const std::string head = ReadAt(fd, 0, kHeadBytes);
    // A picture's tail is never read: pictures are most of a class's files.
    zip = !StartsWithPngSignature(head) && LooksLikeZip(head, ReadAt(fd, tail_at, std::size_t(size - tail_at)));
  }
  if (!zip) {
    close(fd);
    return nullptr;
  }
  auto handle = std::make_unique<Handle>();
  int error = 0;
  handle->archive = zip_fdopen(fd, 0, &error);
  if (handle->archive == nullptr) close(fd);  // left as it was on failure
  std::unique_ptr<ZipArchive> archive(new ZipArchive(std::move(handle)));
  zip_t* opened_archive = archive->handle_->archive;
  if (opened_archive == nullptr) {
    archive->fault_ = ArchiveFault::kDamagedArchive;
    return archive;
  }
  const zip_int64_t entries = zip_get_num_entries(opened_archive, 0);
  if (entries < 0) {
    archive->fault_ = ArchiveFault::kDamagedArchive;
  } else if (std::size_t(entries) > kMaxArchiveEntries) {
    archive->fault_ = ArchiveFault::kTooManyEntries;
  } else {
    archive->size_ = std::size_t(entries);
  }
  return archive;
}

std::optional<ArchiveEntry> ZipArchive::Entry(std::size_t index) const {
  zip_t* archive = handle_->archive;
  ArchiveEntry entry;
  entry.name = NameOf(archive, index);
  // A folder holds nothing to read: its files are entries of their own.
  if (!entry.name.empty() && entry.name.back() == '/') return std::nullopt;
  zip_stat_t stat;
  zip_stat_init(&stat);
  if (zip_stat_index(archive, index, ZIP_FL_ENC_RAW, &stat) != 0) {
    entry.fault = ArchiveFault::kDamagedEntry;
  } else if (IsUnsafeEntryName(entry.name)) {
    entry.fault = ArchiveFault::kUnsafePath;
  } else {
    entry.fault = FaultOfStat(stat);
  }
  if (entry.fault == ArchiveFault::kNone) entry.fault = ReadEntry(archive, index, &entry.bytes);
  return entry;
}

}  // namespace io
