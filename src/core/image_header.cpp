/*
 * Reads the width and height an image header declares and multiplies them, choosing the format by
 * its signature bytes. JPEG needs a walk over its segments to reach the first frame header.
 */
#include "core/image_header.hpp"

namespace pixlore {
namespace {

unsigned byteAt(std::string_view bytes, std::size_t i) {
  return static_cast<unsigned char>(bytes[i]);
}

std::uint32_t bigEndian(std::string_view bytes, std::size_t at, int count) {
  std::uint32_t value = 0;
  // Reads count bytes most significant first: 0x01 0x02 with count 2 gives 0x0102.
  for (int i = 0; i < count; ++i) value = value << 8 | byteAt(bytes, at + i);
  return value;
}

std::optional<std::uint64_t> jpegPixels(std::string_view bytes) {
  std::size_t at = 2;
  while (at + 4 <= bytes.size()) {
    if (byteAt(bytes, at) != 0xFF) return std::nullopt;
    const unsigned marker = byteAt(bytes, at + 1);
    if (marker == 0xFF) {  // fill byte
      at += 1;
      continue;
    }
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {  // no length field
      at += 2;
      continue;
    }
    // Reaching the end of image or the start of scan data before any frame header gives nothing.
    if (marker == 0xD9 || marker == 0xDA) return std::nullopt;
    const bool frame =
        marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame) {
      if (at + 9 > bytes.size()) return std::nullopt;
      // After the marker come a two-byte length and a precision byte, then the height at +5 and
      // the width at +7, hence the nine bytes.
      return static_cast<std::uint64_t>(bigEndian(bytes, at + 5, 2)) * bigEndian(bytes, at + 7, 2);
    }
    // The length counts its own two bytes but not the marker's.
    at += 2 + bigEndian(bytes, at + 2, 2);
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::uint64_t> declaredPixels(std::string_view bytes) {
  if (bytes.starts_with(std::string_view("\x89PNG\r\n\x1a\n", 8)) && bytes.size() >= 24 &&
      bytes.substr(12, 4) == "IHDR") {
    return static_cast<std::uint64_t>(bigEndian(bytes, 16, 4)) * bigEndian(bytes, 20, 4);
  }
  if ((bytes.starts_with("GIF87a") || bytes.starts_with("GIF89a")) && bytes.size() >= 10) {
    return static_cast<std::uint64_t>(byteAt(bytes, 6) | byteAt(bytes, 7) << 8) *
           (byteAt(bytes, 8) | byteAt(bytes, 9) << 8);
  }
  if (bytes.size() >= 2 && byteAt(bytes, 0) == 0xFF && byteAt(bytes, 1) == 0xD8) {
    return jpegPixels(bytes);
  }
  return std::nullopt;
}

}  // namespace pixlore
