/*
 * Checks a PNG's chunk structure without decompressing any image data: the signature, then chunks
 * of length, type, data and CRC, each CRC checked with crc32Of. The first chunk must be a 13-byte
 * IHDR whose sides lie within maxSide; tRNS marks alpha, tEXt and uncompressed iTXt fill the text
 * map and IEND ends the walk. readPngHeader stops after IHDR, so the signature and that one chunk,
 * 33 bytes, are enough.
 */
#include "thumbnails/png_facts.hpp"

#include <array>

namespace pixlore {
namespace {

constexpr std::string_view kSignature{"\x89PNG\r\n\x1a\n", 8};
// A keyword is 1 to 79 bytes; longer text than this is nothing a thumbnail needs.
constexpr std::size_t kMaxKeyword = 79;
// Text longer than this is dropped, not cut.
constexpr std::size_t kMaxText = 8192;

std::uint32_t bigEndian(std::string_view bytes, std::size_t at) {
  return (static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])) << 24) |
         (static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 16) |
         (static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 8) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 3]));
}

// One entry per byte value, computed at compile time, so crc32Of handles a byte per lookup.
constexpr std::array<std::uint32_t, 256> kCrcTable = [] {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}();

Result<PngFacts> broken(std::string_view why) {
  return fail(ErrorKind::Unsupported, "not a usable PNG: " + std::string(why));
}

// "keyword\0text" (tEXt) or "keyword\0<flag><method>lang\0translated\0text" (iTXt).
void readText(std::string_view type, std::string_view data, PngFacts& facts) {
  const std::size_t end = data.find('\0');
  // An empty, unterminated or over-long keyword drops the chunk.
  if (end == 0 || end == std::string_view::npos || end > kMaxKeyword) return;
  const std::string_view key = data.substr(0, end);
  std::string_view rest = data.substr(end + 1);
  if (type == "iTXt") {
    // After the keyword come the compression flag and method; then the language tag and translated
    // keyword, each NUL-terminated, are skipped.
    if (rest.size() < 2 || rest[0] != 0) return;  // compressed: not for the keys we read
    rest.remove_prefix(2);
    for (int skip = 0; skip < 2; ++skip) {
      const std::size_t zero = rest.find('\0');
      if (zero == std::string_view::npos) return;
      rest.remove_prefix(zero + 1);
    }
  }
  if (rest.size() > kMaxText) return;
  // emplace keeps the first value when a keyword repeats.
  facts.text.emplace(std::string(key), std::string(rest));
}

}  // namespace

std::uint32_t crc32Of(std::string_view bytes) {
  std::uint32_t c = 0xFFFFFFFFu;
  for (const char byte : bytes) {
    c = kCrcTable[(c ^ static_cast<unsigned char>(byte)) & 0xFF] ^ (c >> 8);
  }
  return c ^ 0xFFFFFFFFu;
}

namespace {

Result<PngFacts> walkChunks(std::string_view png, int maxSide, bool headerOnly) {
  if (!png.starts_with(kSignature)) return broken("no PNG signature");
  PngFacts facts;
  bool header = false;
  std::size_t at = kSignature.size();
  while (true) {
    // Each chunk needs 12 bytes beside its data; comparing against the remaining bytes keeps the
    // unsigned arithmetic from wrapping, since at never passes the end.
    if (png.size() - at < 12) return broken("cut short");
    const std::uint32_t length = bigEndian(png, at);
    if (length > png.size() - at - 12) return broken("a chunk runs past the end");
    const std::string_view type = png.substr(at + 4, 4);
    const std::string_view data = png.substr(at + 8, length);
    // The CRC covers type and data, not the length.
    if (bigEndian(png, at + 8 + length) != crc32Of(png.substr(at + 4, length + 4))) {
      return broken("a chunk's CRC is wrong");
    }
    at += 12 + length;
    if (!header) {
      if (type != "IHDR" || length != 13) return broken("no IHDR first");
      const std::uint32_t width = bigEndian(data, 0);
      const std::uint32_t height = bigEndian(data, 4);
      if (width == 0 || height == 0 || width > static_cast<std::uint32_t>(maxSide) ||
          height > static_cast<std::uint32_t>(maxSide)) {
        return broken("its size is out of range");
      }
      facts.width = static_cast<int>(width);
      facts.height = static_cast<int>(height);
      // Byte 9 of IHDR is the colour type; 4 and 6 carry alpha.
      const int colourType = static_cast<unsigned char>(data[9]);
      facts.alpha = colourType == 4 || colourType == 6;
      header = true;
      if (headerOnly) return facts;
    } else if (type == "IHDR") {
      return broken("a second IHDR");
    } else if (type == "tRNS") {
      facts.alpha = true;
    } else if (type == "tEXt" || type == "iTXt") {
      readText(type, data, facts);
    } else if (type == "IEND") {
      return facts;
    }
  }
}

}  // namespace

Result<PngFacts> readPngHeader(std::string_view head, int maxSide) {
  return walkChunks(head, maxSide, true);
}

Result<PngFacts> readPngFacts(std::string_view png, int maxSide) {
  return walkChunks(png, maxSide, false);
}

}  // namespace pixlore
