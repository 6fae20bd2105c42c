#pragma once

#include <string>
#include <string_view>

#include "core/result.hpp"
#include "thumbnails/pixels.hpp"

namespace pixlore {

struct JpegHeader {
  int width = 0;
  int height = 0;
};

// A DCT scaling factor num/denom, as the decoder offers them.
struct JpegScale {
  int num = 1;
  int denom = 1;
  constexpr int apply(int size) const { return (size * num + denom - 1) / denom; }
  bool operator==(const JpegScale&) const = default;
};

Result<JpegHeader> readJpegHeader(std::string_view jpeg);

// The smallest scale the decoder offers whose result still has `longSide` pixels on the
// image's longer side; 1/1 when the image isn't larger than that.
JpegScale chooseJpegScale(int width, int height, int longSide);

// Decodes at a DCT scale. Warnings (a truncated file, corrupt data) count as failures: the
// caller then falls back to the file itself.
Result<Pixels> decodeJpeg(std::string_view jpeg, JpegScale scale);

Result<std::string> encodeJpeg(const Pixels& image, int quality);

// Turns a JPEG upright without decoding it, or fails when its size isn't a whole number of
// blocks in the direction the transform moves (a lossless transform would then lose edges).
Result<std::string> transformJpegUpright(std::string_view jpeg, int orientation);

}  // namespace pixlore
