#include "hosts/web/png_encoder.h"

#include <algorithm>
#include <array>

#include "io/png_chunks.h"
#include "screen/color.h"

namespace web {

namespace {

// Bits into bytes, least significant bit first, as deflate packs them.
class BitWriter {
 public:
  explicit BitWriter(std::vector<uint8_t>& out) : out_(out) {}

  // Appends the low count bits of value, lowest first.
  void Bits(uint32_t value, int count) {
    buffer_ |= uint64_t(value) << filled_;
    filled_ += count;
    while (filled_ >= 8) {
      out_.push_back(uint8_t(buffer_));
      buffer_ >>= 8;
      filled_ -= 8;
    }
  }

  // Appends a Huffman code, which deflate stores most significant bit first.
  void Code(uint32_t code, int length) {
    uint32_t reversed = 0;
    for (int i = 0; i < length; ++i) reversed |= ((code >> i) & 1u) << (length - 1 - i);
    Bits(reversed, length);
  }

  // Pads the last byte with zeros.
  void Flush() {
    if (filled_ > 0) out_.push_back(uint8_t(buffer_));
    buffer_ = 0;
    filled_ = 0;
  }

 private:
  std::vector<uint8_t>& out_;
  uint64_t buffer_ = 0;
  int filled_ = 0;
};

// The fixed literal/length code of deflate (RFC 1951, 3.2.6).
void WriteLiteralOrLength(BitWriter& bits, int symbol) {
  if (symbol < 144) {
    bits.Code(uint32_t(0x30 + symbol), 8);
  } else if (symbol < 256) {
    bits.Code(uint32_t(0x190 + symbol - 144), 9);
  } else if (symbol < 280) {
    bits.Code(uint32_t(symbol - 256), 7);
  } else {
    bits.Code(uint32_t(0xC0 + symbol - 280), 8);
  }
}

constexpr std::array<int, 29> kLengthBase = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                             31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<int, 29> kLengthExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                              2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<int, 30> kDistanceBase = {1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                                               33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                                               1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::array<int, 30> kDistanceExtra = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                                6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

constexpr int kMinMatch = 3;
constexpr int kMaxMatch = 258;
constexpr int kWindow = 32768;
constexpr int kHashBits = 15;
// Candidates looked at for each match; more buys little on a screen picture.
constexpr int kMaxChain = 64;

void WriteMatch(BitWriter& bits, int length, int distance) {
  int l = int(kLengthBase.size()) - 1;
  while (kLengthBase[std::size_t(l)] > length) --l;
  WriteLiteralOrLength(bits, 257 + l);
  bits.Bits(uint32_t(length - kLengthBase[std::size_t(l)]), kLengthExtra[std::size_t(l)]);
  int d = int(kDistanceBase.size()) - 1;
  while (kDistanceBase[std::size_t(d)] > distance) --d;
  bits.Code(uint32_t(d), 5);
  bits.Bits(uint32_t(distance - kDistanceBase[std::size_t(d)]), kDistanceExtra[std::size_t(d)]);
}

uint32_t Hash3(const uint8_t* p) {
  return ((uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]) * 2654435761u) >> (32 - kHashBits);
}

// One final block with the fixed codes; matches found greedily through hash
// chains over the last 32 KiB.
void Deflate(std::string_view data, std::vector<uint8_t>& out) {
  BitWriter bits(out);
  bits.Bits(1, 1);  // the final block
  bits.Bits(1, 2);  // fixed Huffman codes
  const auto* p = reinterpret_cast<const uint8_t*>(data.data());
  const int n = int(data.size());
  std::vector<int> head(std::size_t(1) << kHashBits, -1);
  std::vector<int> previous(kWindow, -1);
  const auto insert = [&](int at) {
    if (at + kMinMatch > n) return;
    const uint32_t h = Hash3(p + at);
    previous[std::size_t(at % kWindow)] = head[h];
    head[h] = at;
  };
  int i = 0;
  while (i < n) {
    int best_length = 0;
    int best_distance = 0;
    if (i + kMinMatch <= n) {
      const int limit = std::min(kMaxMatch, n - i);
      int candidate = head[Hash3(p + i)];
      for (int chain = 0; candidate >= 0 && i - candidate <= kWindow && chain < kMaxChain; ++chain) {
        int length = 0;
        while (length < limit && p[candidate + length] == p[i + length]) ++length;
        if (length > best_length) {
          best_length = length;
          best_distance = i - candidate;
          if (length == limit) break;
        }
        const int next = previous[std::size_t(candidate % kWindow)];
        if (next >= candidate) break;  // the slot was reused by a later position
        candidate = next;
      }
    }
    if (best_length >= kMinMatch) {
      WriteMatch(bits, best_length, best_distance);
      for (int k = 0; k < best_length; ++k) insert(i + k);
      i += best_length;
    } else {
      WriteLiteralOrLength(bits, p[i]);
      insert(i);
      ++i;
    }
  }
  WriteLiteralOrLength(bits, 256);  // end of block
  bits.Flush();
}

uint32_t Adler32(std::string_view data) {
  constexpr uint32_t kModulus = 65521;
  uint32_t a = 1;
  uint32_t b = 0;
  for (const char c : data) {
    a = (a + uint8_t(c)) % kModulus;
    b = (b + a) % kModulus;
  }
  return b << 16 | a;
}

template <typename Bytes>
void PutBigEndian(Bytes& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(v >> shift));
}

// Appends a chunk: length, type, data and the CRC of type and data.
void PutChunk(std::string& out, std::string_view type, const std::vector<uint8_t>& data) {
  PutBigEndian(out, uint32_t(data.size()));
  std::string typed(type);
  typed.append(data.begin(), data.end());
  out += typed;
  PutBigEndian(out, io::Crc32(typed));
}

}  // namespace

std::vector<uint8_t> ZlibCompress(std::string_view data) {
  // Deflate with a 32 KiB window, no preset dictionary; the check bits make
  // the header a multiple of 31.
  std::vector<uint8_t> out = {0x78, 0x01};
  Deflate(data, out);
  PutBigEndian(out, Adler32(data));
  return out;
}

std::string EncodePng(const screen::Bitmap& picture) {
  constexpr char kSignature[] = "\x89PNG\r\n\x1A\n";
  constexpr uint8_t kBitDepth = 8;
  constexpr uint8_t kColourTypeRgb = 2;
  constexpr uint8_t kFilterNone = 0;
  std::string png(kSignature, sizeof kSignature - 1);

  std::vector<uint8_t> header;
  PutBigEndian(header, uint32_t(picture.width()));
  PutBigEndian(header, uint32_t(picture.height()));
  header.insert(header.end(), {kBitDepth, kColourTypeRgb, 0, 0, 0});  // deflate, adaptive filters, no interlace
  PutChunk(png, "IHDR", header);

  // Each row: its filter byte, then three bytes a pixel.
  std::string rows;
  rows.reserve(std::size_t(picture.height()) * (1 + 3 * std::size_t(picture.width())));
  for (int y = 0; y < picture.height(); ++y) {
    rows += char(kFilterNone);
    for (int x = 0; x < picture.width(); ++x) {
      const screen::Rgb c = screen::kPalette[picture.At(x, y) & 15];
      rows += char(c.r);
      rows += char(c.g);
      rows += char(c.b);
    }
  }
  PutChunk(png, "IDAT", ZlibCompress(rows));
  PutChunk(png, "IEND", {});
  return png;
}

}  // namespace web
