/*
 * Validates and repairs UTF-8 with one decoder, scanCharacter. It reads the character starting at
 * an index and gives either its byte length or, when it is invalid, how many bytes belong to the
 * broken sequence. isValidUtf8 and replaceInvalidUtf8 walk the text by those lengths, so each
 * broken sequence is treated as one unit.
 */
#include "core/utf8.hpp"

namespace pixlore {
namespace {

struct Scan {
  bool valid;
  std::size_t length;  // when invalid: the maximal prefix that could have started a character
};

// i must be below s.size(); s[i] is read unchecked.
Scan scanCharacter(std::string_view s, std::size_t i) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) return {true, 1};
  std::size_t length;
  unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
  // C0 and C1 are left out because they could only start overlong two-byte forms.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    length = 2;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    length = 3;
    if (b0 == 0xE0) low = 0xA0;   // overlong
    if (b0 == 0xED) high = 0x9F;  // surrogates
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    length = 4;
    if (b0 == 0xF0) low = 0x90;   // overlong
    if (b0 == 0xF4) high = 0x8F;  // above U+10FFFF
  } else {
    // Continuation bytes and F5 to FF cannot start a character and count as one bad byte.
    return {false, 1};
  }
  for (std::size_t k = 1; k < length; ++k) {
    if (i + k >= s.size()) return {false, k};
    const auto b = static_cast<unsigned char>(s[i + k]);
    // Example "E0 80": the second byte is below A0, so the scan returns {false, 1}; 80 is then
    // scanned alone and is also invalid, which gives two U+FFFD.
    if (b < (k == 1 ? low : 0x80) || b > (k == 1 ? high : 0xBF)) return {false, k};
  }
  return {true, length};
}

}  // namespace

std::size_t utf8CharacterLength(std::string_view bytes, std::size_t at) {
  const Scan scan = scanCharacter(bytes, at);
  return scan.valid ? scan.length : 0;
}

bool isValidUtf8(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    const Scan scan = scanCharacter(bytes, i);
    if (!scan.valid) return false;
    i += scan.length;
  }
  return true;
}

std::string replaceInvalidUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    const Scan scan = scanCharacter(bytes, i);
    if (scan.valid) {
      out.append(bytes.substr(i, scan.length));
    } else {
      // The UTF-8 encoding of U+FFFD.
      out.append("\xEF\xBF\xBD");
    }
    // An invalid length is always at least 1, so the loop always moves forward.
    i += scan.length;
  }
  return out;
}

}  // namespace pixlore
