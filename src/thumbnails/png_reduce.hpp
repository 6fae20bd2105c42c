#pragma once

#include <optional>
#include <string>

#include "core/result.hpp"

namespace pixlore {

struct ReducedPng {
  // Null when the image is not larger than asked: the file itself serves.
  std::optional<std::string> png;
  int width = 0;  // of the file's image
  int height = 0;
};

// A PNG scaled at load so its longer side is `longSide`, re-encoded as PNG (transparency
// kept).
Result<ReducedPng> reducePng(const std::string& path, int longSide);

}  // namespace pixlore
