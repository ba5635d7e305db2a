#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "io/refusal_texts.h"

namespace io {

// The most entries, folders included, an archive of hand-ins may hold: a
// school of a thousand pupils handing in a few pictures each stays far
// below it, and an archive made to hold a million empty entries is refused
// before a row is made, rather than making a table no teacher can read.
inline constexpr std::size_t kMaxArchiveEntries = 10'000;

// Why an entry of an archive gives no file, or why the archive gives none
// at all. The numbers are the page's too (its constants carry them), so that
// the class view's worker makes the same row as the replay; 0 is no fault.
enum class ArchiveFault {
  kNone = 0,
  kUnsafePath = 1,         // a name that climbs out (..) or starts at a root (/, \, C:)
  kTooLarge = 2,           // inflates, or says it does, past the bound of a file read whole
  kEncrypted = 3,          // locked with a password
  kUnsupportedMethod = 4,  // packed other than stored or deflated
  kDamagedEntry = 5,       // its bytes cannot be read, or are not what the archive says
  kTooManyEntries = 6,     // the archive: more than kMaxArchiveEntries
  kDamagedArchive = 7,     // the archive: its directory cannot be read
};

// The Japanese line of a fault, as the class table shows it (nothing for
// kNone).
inline std::string JapaneseLineOf(ArchiveFault fault) {
  switch (fault) {
    case ArchiveFault::kNone:
      break;
    case ArchiveFault::kUnsafePath:
      return kRefusalArchiveUnsafePath;
    case ArchiveFault::kTooLarge:
      return kRefusalTooLarge;
    case ArchiveFault::kEncrypted:
      return kRefusalArchiveEncrypted;
    case ArchiveFault::kUnsupportedMethod:
      return kRefusalArchiveMethod;
    case ArchiveFault::kDamagedEntry:
      return kRefusalArchiveDamagedEntry;
    case ArchiveFault::kTooManyEntries:
      return kRefusalArchiveTooManyBefore + std::to_string(kMaxArchiveEntries) + kRefusalArchiveTooManyAfter;
    case ArchiveFault::kDamagedArchive:
      return kRefusalArchiveDamaged;
  }
  return "";
}

// Whether an entry's name, as UTF-8, could place a file outside the folder
// the archive is unpacked into on some system: empty, starting at a root
// ("/", "C:" before the first "/"), holding a backslash (a separator on
// Windows), or climbing with a ".." part. Nothing is ever unpacked here, but
// such a name is what an archive made to do harm carries, and no learning
// site writes one.
bool IsUnsafeEntryName(std::string_view name);

// One file of an archive, as the class table reads it.
struct ArchiveEntry {
  std::string name;   // its path in the archive, as UTF-8
  std::string bytes;  // the file, when fault is kNone
  ArchiveFault fault = ArchiveFault::kNone;
};

// A ZIP archive opened for reading, one entry at a time, in the order of its
// central directory.
class ZipArchive {
 public:
  // The archive at path, or nothing when the file is no ZIP archive (then
  // it is read as any other file is). A ZIP archive is told by its bytes,
  // not its name: a local header at its start, or the record that ends its
  // central directory at its end (an empty archive, or one behind a
  // program that unpacks itself). Only a regular file is looked at: a
  // device or a pipe is read as it is today, never waited on here.
  static std::unique_ptr<ZipArchive> OpenIfZip(const std::string& path);

  ~ZipArchive();
  ZipArchive(const ZipArchive&) = delete;
  ZipArchive& operator=(const ZipArchive&) = delete;

  // Why the archive gives no entries at all: kDamagedArchive or
  // kTooManyEntries; kNone for an archive that can be read.
  ArchiveFault fault() const { return fault_; }

  // The number of entries, folders included.
  std::size_t size() const { return size_; }

  // The entry at index (below size()), read with its bytes held to the
  // bound of a file read whole whatever the archive says of their size, or
  // nothing for a folder.
  std::optional<ArchiveEntry> Entry(std::size_t index) const;

 private:
  struct Handle;
  explicit ZipArchive(std::unique_ptr<Handle> handle);

  std::unique_ptr<Handle> handle_;
  ArchiveFault fault_ = ArchiveFault::kNone;
  std::size_t size_ = 0;
};

// Whether the first bytes and the last bytes of a file are a ZIP archive's:
// head starts with a local header's signature, or, unless it starts as a
// saved picture does, tail ends with an end of central directory record
// whose comment reaches the end.
bool LooksLikeZip(std::string_view head, std::string_view tail);

}  // namespace io
