// The script reader holds one block of input at a time and moves what is
// left of it to the front before it reads the next one. A character whose
// bytes straddle two blocks, or that ends the input, must read the same from
// a file, from a pipe and from a string.

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "io/byte_input.h"
#include "io/key_script.h"
#include "screen/keys.h"

namespace io {
namespace {

// The reader's block: its first read of a file or a string is this long.
constexpr std::size_t kBlockBytes = 64 * 1024;
// Each padding line is a key word and spaces up to this many bytes.
constexpr std::size_t kPaddingLineBytes = 80;
constexpr char kPaddingWord[] = "up";

// What reading a script gave: the keys by name, then the error if one ended
// them.
struct Outcome {
  std::vector<std::string> keys;
  std::optional<ScriptError> error;
};

Outcome ReadAll(KeyScript& script) {
  Outcome out;
  while (const std::optional<screen::Key> key = script.Next()) out.keys.push_back(screen::KeyName(key->text()));
  out.error = script.error();
  return out;
}

Outcome FromString(const std::string& source) {
  KeyScript script(std::make_unique<StringInput>(source));
  return ReadAll(script);
}

Outcome FromFile(const std::string& source) {
  std::string path = testing::TempDir() + "key-script-XXXXXX";
  const int fd = mkstemp(path.data());
  if (fd < 0) {
    ADD_FAILURE() << "cannot make a file in " << testing::TempDir();
    return {};
  }
  unlink(path.c_str());
  for (std::size_t done = 0; done < source.size();) {
    const ssize_t n = write(fd, source.data() + done, source.size() - done);
    if (n < 0) {
      ADD_FAILURE() << "cannot write " << path;
      close(fd);
      return {};
    }
    done += std::size_t(n);
  }
  lseek(fd, 0, SEEK_SET);
  KeyScript script(std::make_unique<DescriptorInput>(fd));
  Outcome out = ReadAll(script);
  close(fd);
  return out;
}

// The script written into a pipe by another thread, in whatever pieces the
// pipe lets through, while the reader takes them as they come.
Outcome FromPipe(const std::string& source) {
  int fds[2];
  if (pipe(fds) != 0) {
    ADD_FAILURE() << "cannot make a pipe";
    return {};
  }
  std::thread writer([fd = fds[1], &source] {
    for (std::size_t done = 0; done < source.size();) {
      const ssize_t n = write(fd, source.data() + done, source.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) break;
      done += std::size_t(n);
    }
    close(fd);
  });
  KeyScript script(std::make_unique<DescriptorInput>(fds[0]));
  Outcome out = ReadAll(script);
  // A reader stopped by an error leaves bytes in the pipe; they are drained
  // so that the writer comes to its end.
  char sink[4096];
  while (read(fds[0], sink, sizeof sink) > 0) {
  }
  writer.join();
  close(fds[0]);
  return out;
}

// A script whose quoted text starts its first character at byte offset
// `at`: padding lines of one key word each, then spaces on the last line up
// to the opening quote, then the text and what ends the input.
struct Placed {
  std::string source;
  std::vector<std::string> keys_before;  // the padding's keys
  int line = 0;                          // of the text's first character
  int column = 0;
};

Placed PlaceText(std::size_t at, const std::string& text, const std::string& tail) {
  Placed placed;
  // The opening quote stands at at - 1, on a line of its own after the
  // padding lines.
  const std::size_t lines = (at - 1) / kPaddingLineBytes;
  const std::size_t spaces = at - 1 - lines * kPaddingLineBytes;
  std::string padding_line = kPaddingWord;
  padding_line.resize(kPaddingLineBytes - 1, ' ');
  padding_line += '\n';
  placed.source.reserve(at + text.size() + tail.size() + 1);
  for (std::size_t i = 0; i < lines; ++i) placed.source += padding_line;
  placed.source.append(spaces, ' ');
  placed.source += '"';
  placed.source += text;
  placed.source += tail;
  placed.keys_before.assign(lines, kPaddingWord);
  placed.line = int(lines) + 1;
  placed.column = int(spaces) + 2;
  return placed;
}

// Where the first character of a text is put: at the start, and at every
// offset from well before the end of the first block to past it, so that
// every split of a four-byte character between two blocks comes up.
std::vector<std::size_t> Offsets() {
  std::vector<std::size_t> out = {1};
  for (std::size_t at = kBlockBytes - 6; at <= kBlockBytes + 2; ++at) out.push_back(at);
  return out;
}

// What follows the text: its closing quote and a line end, only the quote
// (the input ends there), or more keys.
const char* const kTails[] = {"\"\n", "\"", "\" enter"};

using Reader = Outcome (*)(const std::string&);
struct NamedReader {
  const char* name;
  Reader read;
};
const NamedReader kReaders[] = {{"string", FromString}, {"file", FromFile}, {"pipe", FromPipe}};

TEST(KeyScriptBlocks, CharactersOfEveryLengthAcrossTheBlockBoundary) {
  struct Case {
    const char* text;  // between the quotes
    std::vector<std::string> keys;
  };
  const Case cases[] = {
      {"7", {"\"7\""}},
      {"α", {"\"α\""}},
      {"０", {"\"０\""}},
      {"角", {"\"角\""}},
      {"1２α", {"\"1\"", "\"２\"", "\"α\""}},
      {"\\\"", {"\"\\\"\""}},
  };
  for (const Case& c : cases) {
    for (const std::size_t at : Offsets()) {
      for (const char* tail : kTails) {
        const Placed placed = PlaceText(at, c.text, tail);
        std::vector<std::string> want = placed.keys_before;
        want.insert(want.end(), c.keys.begin(), c.keys.end());
        if (std::string(tail) == "\" enter") want.push_back("enter");
        for (const NamedReader& reader : kReaders) {
          const Outcome got = reader.read(placed.source);
          const std::string where =
              std::string(reader.name) + ": \"" + c.text + "\" at byte " + std::to_string(at) + ", tail " + tail;
          EXPECT_FALSE(got.error) << where << ": " << got.error->message;
          // The padding alone is hundreds of keys: only what follows it is
          // shown when they differ.
          if (got.keys != want) {
            ADD_FAILURE() << where << ": " << got.keys.size() << " keys, want " << want.size() << "; last "
                          << (got.keys.empty() ? std::string("none") : got.keys.back());
          }
        }
      }
    }
  }
}

TEST(KeyScriptBlocks, RefusedCharactersAcrossTheBlockBoundary) {
  struct Case {
    std::string text;  // between the quotes, from the first character on
    std::string message;
  };
  const Case cases[] = {
      // A four-byte character is UTF-8, but the lesson has no such key.
      {"😀", "'😀' cannot be typed here"},        {"\xE8\xA7", "'\\xe8' is not UTF-8"},  // a three-byte lead cut off
      {"\xF0\x9F\x98", "'\\xf0' is not UTF-8"}, {"\xCE", "'\\xce' is not UTF-8"},
      {"\xE8\x28\xA7", "'\\xe8' is not UTF-8"},                                            // a bad continuation byte
      {"\xC0\xB7", "'\\xc0' is not UTF-8"},                                                // '7' in an overlong form
      {"\xE0\x80\xB7", "'\\xe0' is not UTF-8"}, {"\xED\xA0\x80", "'\\xed' is not UTF-8"},  // a surrogate
      {"\x80", "'\\x80' is not UTF-8"},                                                    // a continuation byte alone
  };
  for (const Case& c : cases) {
    for (const std::size_t at : Offsets()) {
      for (const char* tail : kTails) {
        const Placed placed = PlaceText(at, c.text, tail);
        for (const NamedReader& reader : kReaders) {
          const Outcome got = reader.read(placed.source);
          const std::string where = std::string(reader.name) + ": " + c.message + " at byte " + std::to_string(at);
          ASSERT_TRUE(got.error) << where;
          EXPECT_EQ(got.error->kind, ScriptError::Kind::kSyntax) << where;
          EXPECT_EQ(got.error->message, c.message) << where;
          EXPECT_EQ(got.error->line, placed.line) << where;
          EXPECT_EQ(got.error->column, placed.column) << where;
          EXPECT_EQ(got.keys.size(), placed.keys_before.size()) << where;
        }
        // Checked whole, the script fails with the same error.
        const std::string where = "checked whole: " + c.message + " at byte " + std::to_string(at);
        ScriptError error;
        EXPECT_FALSE(KeyScript::Parse(placed.source, &error).has_value()) << where;
        EXPECT_EQ(error.message, c.message) << where;
        EXPECT_EQ(error.line, placed.line) << where;
        EXPECT_EQ(error.column, placed.column) << where;
      }
    }
  }
}

}  // namespace
}  // namespace io
