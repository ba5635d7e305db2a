#include "io/png_chunks.h"

#include <array>

#include "picture/cp932.h"

namespace io {

namespace {

constexpr std::string_view kSignature("\x89PNG\r\n\x1a\n", 8);
// A chunk: its length, its type, the data, and a check sum over type and data.
constexpr std::size_t kLengthBytes = 4, kTypeBytes = 4, kCrcBytes = 4;
constexpr std::size_t kChunkOverhead = kLengthBytes + kTypeBytes + kCrcBytes;
// The PNG format's bound on a chunk's length.
constexpr uint32_t kMaxChunkLength = 0x7FFFFFFF;
// The header chunk's data is always this long.
constexpr uint32_t kHeaderLength = 13;
// iTXt: keyword, NUL, compression flag, compression method, language tag,
// NUL, translated keyword, NUL, then the text.
constexpr std::size_t kMaxKeywordBytes = 79;
constexpr char kUncompressed = 0;

constexpr std::array<uint32_t, 256> MakeCrcTable() {
  std::array<uint32_t, 256> table{};
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}
constexpr std::array<uint32_t, 256> kCrcTable = MakeCrcTable();

uint32_t ReadBigEndian(std::string_view bytes, std::size_t pos) {
  return uint32_t(uint8_t(bytes[pos])) << 24 | uint32_t(uint8_t(bytes[pos + 1])) << 16 |
         uint32_t(uint8_t(bytes[pos + 2])) << 8 | uint32_t(uint8_t(bytes[pos + 3]));
}

void AppendBigEndian(std::string& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(char((value >> shift) & 0xFF));
}

bool IsValidUtf8(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    if (!picture::DecodeUtf8(text, pos)) return false;
  }
  return true;
}

bool IsChunkType(std::string_view type) {
  for (char c : type) {
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return false;
  }
  return true;
}

std::string Chunk(std::string_view type, std::string_view data) {
  std::string out;
  AppendBigEndian(out, uint32_t(data.size()));
  out += type;
  out += data;
  AppendBigEndian(out, Crc32(data, Crc32(type)));
  return out;
}

// One chunk of a PNG file as the reader found it.
struct ChunkView {
  std::string_view type;
  std::string_view data;
};

// Walks the chunks of a PNG file, checking each before it is looked at.
class ChunkReader {
 public:
  explicit ChunkReader(std::string_view png) : png_(png), pos_(kSignature.size()) {}

  // The next chunk, or nothing with the reason in *why and its kind in
  // *fault when the file ends inside one or a chunk is damaged.
  std::optional<ChunkView> Next(std::string* why, PictureFault* fault) {
    if (png_.size() - pos_ < kLengthBytes + kTypeBytes) {
      return Refuse(why, fault, PictureFault::kCutOff, "the picture is cut off before its end");
    }
    const uint32_t length = ReadBigEndian(png_, pos_);
    const std::string_view type = png_.substr(pos_ + kLengthBytes, kTypeBytes);
    if (!IsChunkType(type)) {
      return Refuse(why, fault, PictureFault::kDamaged, "the picture is damaged: a chunk has no valid type");
    }
    const std::string name(type);
    const std::size_t left = png_.size() - pos_;
    if (length > kMaxChunkLength || left < kChunkOverhead || left - kChunkOverhead < length) {
      return Refuse(why, fault, PictureFault::kCutOff, "the picture is cut off inside its " + name + " chunk");
    }
    const std::string_view data = png_.substr(pos_ + kLengthBytes + kTypeBytes, length);
    const uint32_t crc = ReadBigEndian(png_, pos_ + kLengthBytes + kTypeBytes + length);
    if (Crc32(data, Crc32(type)) != crc) {
      return Refuse(why, fault, PictureFault::kDamaged,
                    "the picture is damaged: its " + name + " chunk fails its check sum");
    }
    pos_ += kChunkOverhead + length;
    return ChunkView{type, data};
  }

 private:
  static std::optional<ChunkView> Refuse(std::string* why, PictureFault* fault, PictureFault kind, std::string reason) {
    *why = std::move(reason);
    *fault = kind;
    return std::nullopt;
  }

  std::string_view png_;
  std::size_t pos_;
};

// The text of an iTXt chunk of the keys keyword, or nothing with why. Other
// keywords give an empty keyword back through *keyword and no error.
std::optional<std::string_view> KeysText(std::string_view data, std::string_view* keyword, std::string* why) {
  // No terminator (npos) is past the bound as well.
  const std::size_t keyword_end = data.find('\0');
  if (keyword_end > kMaxKeywordBytes) {
    *keyword = {};
    return std::nullopt;
  }
  *keyword = data.substr(0, keyword_end);
  if (*keyword != kKeysKeyword) return std::nullopt;
  auto refuse = [&](std::string reason) -> std::optional<std::string_view> {
    *why = std::move(reason);
    return std::nullopt;
  };
  std::size_t pos = keyword_end + 1;
  if (data.size() - pos < 2) return refuse("the keys chunk is damaged: it ends after its keyword");
  if (data[pos] != kUncompressed || data[pos + 1] != 0)
    return refuse("the keys chunk is compressed, which is not read");
  pos += 2;
  // The language tag and the translated keyword, each up to a NUL.
  for (int field = 0; field < 2; ++field) {
    const std::size_t end = data.find('\0', pos);
    if (end == std::string_view::npos) return refuse("the keys chunk is damaged: a field has no end");
    pos = end + 1;
  }
  const std::string_view text = data.substr(pos);
  if (!IsValidUtf8(text)) return refuse("the keys chunk is not UTF-8 text");
  return text;
}

}  // namespace

uint32_t Crc32(std::string_view bytes, uint32_t crc) {
  uint32_t c = crc ^ 0xFFFFFFFFu;
  for (char b : bytes) c = kCrcTable[(c ^ uint8_t(b)) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

bool StartsWithPngSignature(std::string_view bytes) { return bytes.substr(0, kSignature.size()) == kSignature; }

std::optional<std::string> WithKeysChunk(std::string_view png, std::string_view script, std::string* why) {
  const std::size_t header_end = kSignature.size() + kChunkOverhead + kHeaderLength;
  if (!StartsWithPngSignature(png) || png.size() < header_end ||
      ReadBigEndian(png, kSignature.size()) != kHeaderLength ||
      png.substr(kSignature.size() + kLengthBytes, kTypeBytes) != "IHDR") {
    *why = "not a PNG file with its header first";
    return std::nullopt;
  }
  if (script.size() > kMaxKeysTextBytes) {
    *why = "the keys take " + std::to_string(script.size()) + " bytes, more than the " +
           std::to_string(kMaxKeysTextBytes) + " a picture may carry";
    return std::nullopt;
  }
  if (!IsValidUtf8(script)) {
    *why = "the keys are not UTF-8 text";
    return std::nullopt;
  }
  std::string data(kKeysKeyword);
  // Keyword end, uncompressed, method 0, no language tag, no translation.
  data.append(std::string_view("\0\0\0\0\0", 5));
  data += script;
  std::string out(png.substr(0, header_end));
  out += Chunk("iTXt", data);
  out += png.substr(header_end);
  return out;
}

std::optional<std::string> KeysOfPng(std::string_view png, std::string* why, PictureFault* fault) {
  // Every refusal says what kind it is, whether the caller asks or not.
  PictureFault unasked;
  if (fault == nullptr) fault = &unasked;
  auto refuse = [&](PictureFault kind, std::string reason) -> std::optional<std::string> {
    *why = std::move(reason);
    *fault = kind;
    return std::nullopt;
  };
  if (png.size() > kMaxPictureFileBytes) {
    return refuse(PictureFault::kTooLarge,
                  "larger than " + std::to_string(kMaxPictureFileBytes >> 20) + " MiB, which no saved picture is");
  }
  if (!StartsWithPngSignature(png)) return refuse(PictureFault::kNotPng, "not a PNG file");
  ChunkReader chunks(png);
  std::optional<std::string_view> keys;
  for (bool first = true;; first = false) {
    const std::optional<ChunkView> chunk = chunks.Next(why, fault);
    if (!chunk) return std::nullopt;
    if (first && chunk->type != "IHDR") {
      return refuse(PictureFault::kDamaged, "the picture is damaged: it does not start with its header");
    }
    if (chunk->type == "IEND") break;
    if (chunk->type != "iTXt") continue;
    std::string_view keyword;
    std::string reason;
    const std::optional<std::string_view> text = KeysText(chunk->data, &keyword, &reason);
    if (keyword != kKeysKeyword) continue;
    if (!text) return refuse(PictureFault::kKeysDamaged, std::move(reason));
    if (keys) {
      return refuse(PictureFault::kKeysDamaged, "the picture carries two " + std::string(kKeysKeyword) + " chunks");
    }
    if (text->size() > kMaxKeysTextBytes) {
      return refuse(PictureFault::kKeysDamaged, "the keys chunk is too long: " + std::to_string(text->size()) +
                                                    " bytes, at most " + std::to_string(kMaxKeysTextBytes));
    }
    keys = text;
  }
  if (!keys) {
    return refuse(PictureFault::kNoKeys, "the picture carries no keys (no " + std::string(kKeysKeyword) +
                                             " chunk): only pictures saved by gaikaku can be replayed");
  }
  return std::string(*keys);
}

}  // namespace io
