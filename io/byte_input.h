#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace io {

// Bytes read a block at a time from somewhere: a file, a pipe, a string. A
// reader that asks for blocks holds no more than one of them, whatever the
// length of what it reads.
class ByteInput {
 public:
  virtual ~ByteInput() = default;
  // Reads up to size bytes into buffer: how many, 0 at the end, or nothing
  // with the reason in *error when the input cannot be read.
  virtual std::optional<std::size_t> Read(char* buffer, std::size_t size, std::string* error) = 0;
};

// The bytes of a string the input holds a copy of.
class StringInput : public ByteInput {
 public:
  explicit StringInput(std::string bytes) : bytes_(std::move(bytes)) {}
  std::optional<std::size_t> Read(char* buffer, std::size_t size, std::string* error) override;

 private:
  std::string bytes_;
  std::size_t pos_ = 0;
};

// The bytes of an open file descriptor, which the input does not close.
class DescriptorInput : public ByteInput {
 public:
  explicit DescriptorInput(int fd) : fd_(fd) {}
  std::optional<std::size_t> Read(char* buffer, std::size_t size, std::string* error) override;

 private:
  int fd_;
};

// Bytes already read from an input, then the rest of that input: what a
// reader that looked at the start of a file gives on to another one.
class JoinedInput : public ByteInput {
 public:
  JoinedInput(std::string head, std::unique_ptr<ByteInput> rest) : head_(std::move(head)), rest_(std::move(rest)) {}
  std::optional<std::size_t> Read(char* buffer, std::size_t size, std::string* error) override;

 private:
  StringInput head_;
  std::unique_ptr<ByteInput> rest_;
};

// Reads what is left of input, but no more than limit + 1 bytes, so that a
// caller with a bound of limit bytes sees that the input passes it without
// holding all of it. Nothing, with the reason in *error, when it cannot be
// read.
std::optional<std::string> ReadAtMost(ByteInput& input, std::size_t limit, std::string* error);

}  // namespace io
