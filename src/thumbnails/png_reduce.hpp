#pragma once

#include <optional>
#include <string>

#include "core/result.hpp"

namespace pixlore {

// A PNG scaled at load so its longer side is `longSide`, re-encoded as PNG (transparency
// kept). Null when the image is not larger than that: the file itself serves.
Result<std::optional<std::string>> reducePng(const std::string& path, int longSide);

}  // namespace pixlore
