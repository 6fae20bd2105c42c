#pragma once

#include <string>
#include <string_view>

namespace pixlore {

// What a tile needs from a photo's EXIF: how to turn it upright, and the small JPEG the
// camera embedded (empty when there is none or its offsets don't lie inside the payload).
struct ExifFacts {
  int orientation = 1;
  std::string thumbnail;
};

// `payload` is an APP1 segment's content, starting with "Exif\0\0".
ExifFacts readExifFacts(std::string_view payload);

}  // namespace pixlore
