// A class's hand-ins as one ZIP archive: gaikaku-replay --summary makes a
// row of every file in it, named by the archive and the file's path in it,
// as it makes rows of the same files given one by one; names in UTF-8 and in
// code page 932; and every archive made to do harm, or damaged, a row with
// its reason and never a crash. The archives are written here by a small
// writer that sets every field as a test needs it, lies included.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "io/png_chunks.h"
#include "io/refusal_texts.h"
#include "io/zip_archive.h"
#include "picture/cp932.h"
#include "tests/child_process.h"
#include "tests/test_files.h"

namespace {

namespace fs = std::filesystem;

using test_files::Slurp;

// One entry as the writer puts it down.
struct ZipEntry {
  std::string name;  // the bytes of its name
  std::string data;  // what it holds, before packing
  bool utf8 = true;  // whether it says its name is UTF-8 (bit 11)
  uint16_t method = 8;
  bool encrypted = false;
  std::optional<uint32_t> declared_size;  // a lie about its size, when set
  std::optional<uint32_t> declared_crc;   // a lie about its check sum, when set
};

// An entry of a name and what it holds, deflated, its name in UTF-8.
ZipEntry Entry(std::string name, std::string data) {
  ZipEntry entry;
  entry.name = std::move(name);
  entry.data = std::move(data);
  return entry;
}

constexpr uint16_t kStored = 0;
constexpr uint16_t kDeflated = 8;
constexpr uint16_t kFlagEncrypted = 1;
constexpr uint16_t kFlagUtf8 = 1 << 11;

void Put16(std::string& out, uint32_t v) {
  out += char(v & 0xFF);
  out += char(v >> 8 & 0xFF);
}
void Put32(std::string& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

// The raw deflate stream of data, as ZIP holds it.
std::string Deflate(const std::string& data) {
  z_stream z{};
  constexpr int kRawDeflate = -15;
  constexpr int kMemoryLevel = 8;
  EXPECT_EQ(deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, kRawDeflate, kMemoryLevel, Z_DEFAULT_STRATEGY), Z_OK);
  std::string out(deflateBound(&z, uLong(data.size())), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = uInt(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = uInt(out.size());
  EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// An archive of the entries, after prefix bytes (a program that unpacks
// itself), its offsets counted from the file's start.
std::string Zip(const std::vector<ZipEntry>& entries, const std::string& prefix = "") {
  std::string out = prefix, directory;
  for (const ZipEntry& e : entries) {
    const std::string packed = e.method == kDeflated ? Deflate(e.data) : e.data;
    const uint32_t crc =
        e.declared_crc.value_or(uint32_t(crc32(0, reinterpret_cast<const Bytef*>(e.data.data()), uInt(e.data.size()))));
    const uint32_t size = e.declared_size.value_or(uint32_t(e.data.size()));
    const uint16_t flags = uint16_t((e.utf8 ? kFlagUtf8 : 0) | (e.encrypted ? kFlagEncrypted : 0));
    std::string common;  // from the version needed to the name's length
    Put16(common, 20);
    Put16(common, flags);
    Put16(common, e.method);
    Put32(common, 0);  // time and date
    Put32(common, crc);
    Put32(common, uint32_t(packed.size()));
    Put32(common, size);
    Put16(common, uint32_t(e.name.size()));
    Put16(common, 0);  // extra field
    const uint32_t offset = uint32_t(out.size());
    out.append("PK\x03\x04", 4).append(common).append(e.name).append(packed);
    directory += std::string("PK\x01\x02", 4);
    Put16(directory, 20);  // made by
    directory += common;
    Put16(directory, 0);  // comment
    Put16(directory, 0);  // disk
    Put16(directory, 0);  // internal attributes
    Put32(directory, 0);  // external attributes
    Put32(directory, offset);
    directory += e.name;
  }
  const uint32_t directory_at = uint32_t(out.size());
  out += directory + std::string("PK\x05\x06", 4);
  Put32(out, 0);  // disks
  Put16(out, uint32_t(entries.size()));
  Put16(out, uint32_t(entries.size()));
  Put32(out, uint32_t(directory.size()));
  Put32(out, directory_at);
  Put16(out, 0);  // comment
  return out;
}

// The text in single quotes, for the shell.
std::string Q(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// The lines of a table after its header, each without its name.
std::vector<std::string> RowsWithoutNames(const std::string& table) {
  std::vector<std::string> rows;
  std::size_t at = table.find("\r\n");
  while (at != std::string::npos && at + 2 < table.size()) {
    const std::size_t end = table.find("\r\n", at + 2);
    const std::string line = table.substr(at + 2, end - at - 2);
    rows.push_back(line.substr(line.find(',')));
    at = end;
  }
  return rows;
}

// A square typed in keys, which a picture of the replay carries.
constexpr const char* kSquare =
    "space \"90\" enter up*50 enter \"90\" enter up*50 enter \"90\" enter up*50 enter "
    "\"90\" enter up*50\n";
constexpr const char* kTriangle = "space \"120\" enter up*40 enter \"120\" enter up*40 enter \"120\" enter up*40\n";
constexpr const char* kHeader =
    "\xEF\xBB\xBF"
    "ファイル,辺の数,閉じた,外角,外角の和,回転,備考\r\n";

class ZipSummary : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = test_files::FreshTestFolder("gaikaku-zip-summary"); }
  void TearDown() override { fs::remove_all(dir_); }

  void Write(const std::string& name, const std::string& bytes) {
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
  }

  // gaikaku-replay run with the arguments (shell text) in the test's folder:
  // its exit status, and its standard output in *out.
  int Replay(const std::string& args, std::string* out) {
    const std::string command = "cd " + Q(dir_.string()) + " && exec </dev/null timeout -k 5 " +
                                std::to_string(child_process::kSafetyNetSeconds) + " " + Q(GAIKAKU_REPLAY) + " " +
                                args + " >stdout 2>stderr";
    const int raw = std::system(command.c_str());
    *out = Slurp(dir_ / "stdout");
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  }

  // The picture the replay saves after typing the keys.
  std::string Picture(const std::string& keys) {
    Write("keys", keys);
    std::string ignored;
    EXPECT_EQ(Replay("--png picture.png keys", &ignored), 3) << "the lesson waits for more";
    return Slurp(dir_ / "picture.png");
  }

  // The table of --summary of one archive written as name.
  std::string TableOf(const std::string& name, const std::string& archive, int status) {
    Write(name, archive);
    std::string table;
    EXPECT_EQ(Replay("--summary " + Q(name), &table), status) << Slurp(dir_ / "stderr");
    return table;
  }

  fs::path dir_;
};

// A class's pictures and scripts in folders of the archive give the rows the
// same files give one by one, in the archive's order; folders give none.
TEST_F(ZipSummary, AnArchiveGivesTheRowsOfItsFiles) {
  const std::string square = Picture(kSquare), triangle = Picture(kTriangle);
  const std::vector<std::pair<std::string, std::string>> files = {
      {"square.png", square}, {"triangle.png", triangle}, {"square.keys", kSquare}, {"photo.jpg", "\xFF\xD8 no"}};
  std::string args = "--summary";
  std::vector<ZipEntry> entries = {Entry("3組/", ""), Entry("3組/山田/", "")};
  for (const auto& [name, bytes] : files) {
    Write(name, bytes);
    args += " " + name;
    entries.push_back(Entry("3組/山田/" + name, bytes));
  }
  entries[3].method = kStored;
  std::string one_by_one;
  ASSERT_EQ(Replay(args, &one_by_one), 1);
  const std::string table = TableOf("class.zip", Zip(entries), 1);
  EXPECT_EQ(RowsWithoutNames(table), RowsWithoutNames(one_by_one));
  EXPECT_EQ(table.substr(0, std::string(kHeader).size()), kHeader);
  EXPECT_NE(table.find("\r\nclass.zip/3組/山田/square.png,4,1,90 90 90 90,360,1.00,\r\n"), std::string::npos) << table;
  EXPECT_NE(table.find("\r\nclass.zip/3組/山田/triangle.png,3,1,"), std::string::npos) << table;
}

// An archive is told by its bytes: a ZIP under any name is read as one, a
// script named .zip is a script, and one behind a program that unpacks
// itself is found by the end of its directory.
TEST_F(ZipSummary, AnArchiveIsToldByItsBytes) {
  const std::string row = ",4,1,90 90 90 90,360,1.00,\r\n";
  const std::string zip = Zip({Entry("a.keys", kSquare)});
  EXPECT_EQ(TableOf("hand-in.dat", zip, 0), std::string(kHeader) + "hand-in.dat/a.keys" + row);
  EXPECT_EQ(TableOf("class.zip", kSquare, 0), std::string(kHeader) + "class.zip" + row);
  EXPECT_EQ(TableOf("setup.exe", Zip({Entry("a.keys", kSquare)}, "MZ a program that unpacks itself\n"), 0),
            std::string(kHeader) + "setup.exe/a.keys" + row);
  EXPECT_EQ(TableOf("empty.zip", Zip({}), 0), kHeader);
}

// A name without the UTF-8 flag is code page 932, as Japanese Windows
// writes it; with the flag, UTF-8.
TEST_F(ZipSummary, NamesInUtf8AndInCodePage932) {
  const struct {
    const char* name;  // the bytes in the archive
    bool utf8;
    const char* shown;  // the name in the row, after "class.zip/"
  } cases[] = {
      {"3組/山田.keys", true, "3組/山田.keys"},
      {"3\x91\x67/\x8E\x52\x93\x63.keys", false, "3組/山田.keys"},
      {"\xB6\xC0\xB6\xC5.keys", false, "ｶﾀｶﾅ.keys"},
      {"plain.keys", false, "plain.keys"},
  };
  std::vector<ZipEntry> entries;
  std::string expected = kHeader;
  for (const auto& c : cases) {
    ZipEntry e = Entry(c.name, kSquare);
    e.utf8 = c.utf8;
    entries.push_back(e);
    expected += std::string("class.zip/") + c.shown + ",4,1,90 90 90 90,360,1.00,\r\n";
  }
  EXPECT_EQ(TableOf("class.zip", Zip(entries), 0), expected);
}

// Everything an archive can use to do harm is a row with its reason, and
// the good files around it keep theirs.
TEST_F(ZipSummary, WhatCanDoHarmIsARowWithItsReason) {
  const std::string bound_and_more(io::kMaxPictureFileBytes + 1, ' ');
  struct Case {
    ZipEntry entry;
    std::string reason;
  };
  std::vector<Case> cases = {
      {Entry("../up.keys", kSquare), io::kRefusalArchiveUnsafePath},
      {Entry("a/../../up.keys", kSquare), io::kRefusalArchiveUnsafePath},
      {Entry("/etc/root.keys", kSquare), io::kRefusalArchiveUnsafePath},
      {Entry("C:/drive.keys", kSquare), io::kRefusalArchiveUnsafePath},
      {Entry("C:drive.keys", kSquare), io::kRefusalArchiveUnsafePath},
      {Entry("a\\b.keys", kSquare), io::kRefusalArchiveUnsafePath},
      {Entry("large.keys", bound_and_more), io::kRefusalTooLarge},
      {Entry("locked.keys", kSquare), io::kRefusalArchiveEncrypted},
      {Entry("bzip2.keys", kSquare), io::kRefusalArchiveMethod},
      {Entry("bad-crc.keys", kSquare), io::kRefusalArchiveDamagedEntry},
  };
  cases[7].entry.encrypted = true;
  cases[8].entry.method = 12;
  cases[8].entry.data = "BZh9 not really";
  cases[9].entry.declared_crc = 0x12345678;
  // A bomb: it says it holds a hundred bytes, and inflates past the bound.
  Case bomb{Entry("bomb.keys", bound_and_more), io::kRefusalTooLarge};
  bomb.entry.declared_size = 100;
  cases.push_back(bomb);
  std::vector<ZipEntry> entries = {Entry("first.keys", kSquare)};
  std::string expected = std::string(kHeader) + "class.zip/first.keys,4,1,90 90 90 90,360,1.00,\r\n";
  for (const Case& c : cases) {
    entries.push_back(c.entry);
    expected += "class.zip/" + c.entry.name + ",,,,,," + c.reason + "\r\n";
  }
  entries.push_back(Entry("last.keys", kSquare));
  expected += "class.zip/last.keys,4,1,90 90 90 90,360,1.00,\r\n";
  EXPECT_EQ(TableOf("class.zip", Zip(entries), 1), expected);
}

// An archive that cannot be read, or holds more entries than a class table
// takes, is one row with its reason.
TEST_F(ZipSummary, ADamagedArchiveIsOneRow) {
  const std::string zip = Zip({Entry("a.keys", kSquare), Entry("b.keys", kSquare)});
  const std::string too_many_reason = io::JapaneseLineOf(io::ArchiveFault::kTooManyEntries);
  EXPECT_EQ(too_many_reason, "ファイルが多すぎて読めません（10000 個まで）");
  std::vector<ZipEntry> many;
  for (std::size_t i = 0; i <= io::kMaxArchiveEntries; ++i) many.push_back(Entry(std::to_string(i), ""));
  const struct {
    const char* name;
    std::string bytes;
    std::string reason;
  } cases[] = {
      {"cut.zip", zip.substr(0, zip.size() / 2), io::kRefusalArchiveDamaged},
      {"header-only.zip", "PK\x03\x04 and nothing more", io::kRefusalArchiveDamaged},
      {"no-directory.zip", zip.substr(0, zip.size() - 10), io::kRefusalArchiveDamaged},
      {"many.zip", Zip(many), too_many_reason},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TableOf(c.name, c.bytes, 1), std::string(kHeader) + c.name + ",,,,,," + c.reason + "\r\n") << c.name;
  }
}

// A file of no bytes, what a failed upload leaves, reads as a file that
// cannot be read, in an archive or not, as the page shows it.
TEST_F(ZipSummary, AnEmptyFileReadsAsUnreadable) {
  Write("empty.png", "");
  Write("class.zip", Zip({Entry("空.png", ""), Entry("a.keys", kSquare)}));
  std::string table;
  EXPECT_EQ(Replay("--summary empty.png class.zip", &table), 1);
  EXPECT_EQ(table, std::string(kHeader) + "empty.png,,,,,," + io::kRefusalUnreadable + "\r\nclass.zip/空.png,,,,,," +
                       io::kRefusalUnreadable + "\r\nclass.zip/a.keys,4,1,90 90 90 90,360,1.00,\r\n");
}

TEST(ZipNames, WhatIsUnsafe) {
  const struct {
    const char* name;
    bool unsafe;
  } cases[] = {
      {"a.png", false},   {"3組/山田/a.png", false}, {"a..b.png", false}, {"./a.png", false},
      {"..", true},       {"../a.png", true},        {"a/..", true},      {"a/../b", true},
      {"/a.png", true},   {"\\a.png", true},         {"a\\b", true},      {"C:", true},
      {"C:/a.png", true}, {"c:a.png", true},         {"", true},          {"a/b:c.png", false},
  };
  for (const auto& c : cases) EXPECT_EQ(io::IsUnsafeEntryName(c.name), c.unsafe) << c.name;
}

// Code page 932 read as the browsers read Shift_JIS, so that a card and a
// row carry the same name.
TEST(ZipNames, CodePage932AsTheBrowsersReadIt) {
  const struct {
    const char* bytes;
    const char* utf8;
  } cases[] = {
      {"\x8E\x52\x93\x63", "山田"}, {"\x81\x60\x81\x5F", "～＼"},  // Windows' own: a full-width tilde and backslash
      {"\xF0\x40", "\uE000"},                                      // the user's own characters
      {"a\\~\x80", "a\\~\u0080"},                                  // ASCII and 0x80 stand for themselves
      {"\xA0\xFD", "\uFFFD\uFFFD"},                                // bytes of no character
      {"\x85\x40", "\uFFFD@"},                                     // a pair of no character: its ASCII byte read afresh
      {"\x81\x20", "\uFFFD "},                                     // no pair: the space read afresh
      {"\x81\xFD", "\uFFFD"},                                      // no pair: the byte beyond ASCII taken with the lead
      {"\x81", "\uFFFD"},                                          // a lead at the end
  };
  for (const auto& c : cases) EXPECT_EQ(picture::Utf8FromCp932Name(c.bytes), c.utf8) << c.bytes;
}

TEST(ZipBytes, LooksLikeZip) {
  const std::string empty = Zip({});
  EXPECT_TRUE(io::LooksLikeZip("PK\x03\x04", ""));
  EXPECT_TRUE(io::LooksLikeZip(empty.substr(0, 4), empty));
  EXPECT_TRUE(io::LooksLikeZip("MZ..", "MZ stub" + empty));
  EXPECT_FALSE(io::LooksLikeZip("spac", "space \"90\" enter"));
  EXPECT_FALSE(io::LooksLikeZip("", ""));
  // A picture whose last bytes happen to end like an archive is a picture.
  EXPECT_FALSE(io::LooksLikeZip("\x89PNG\r\n\x1A\n", "\x89PNG\r\n\x1A\n" + empty));
  // A record whose comment does not reach the end is no end record.
  EXPECT_FALSE(io::LooksLikeZip("MZ..", empty + "x"));
}

}  // namespace
