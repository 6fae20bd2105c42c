#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "core/result.hpp"

namespace pixlore {

// What a PNG's chunks say, read without decoding a pixel: its size and its uncompressed text.
struct PngFacts {
  int width = 0;
  int height = 0;
  bool alpha = false;  // a colour type with an alpha channel, or transparency given by tRNS
  std::map<std::string, std::string, std::less<>> text;  // tEXt and uncompressed iTXt
};

// Walks the chunks of untrusted bytes: the signature, an IHDR first, every chunk inside the
// bytes with a correct CRC, and an IEND. Refuses a side longer than `maxSide`.
Result<PngFacts> readPngFacts(std::string_view png, int maxSide);

// The size from the signature and IHDR at the start of a PNG (its first 33 bytes suffice).
Result<PngFacts> readPngHeader(std::string_view head, int maxSide);

std::uint32_t crc32Of(std::string_view bytes);

}  // namespace pixlore
