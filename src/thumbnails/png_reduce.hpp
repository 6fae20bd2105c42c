#pragma once

#include <optional>
#include <string>

#include "core/file_system.hpp"
#include "core/result.hpp"
#include "thumbnails/decode_limits.hpp"

namespace pixlore {

struct ReducedPng {
  // Null when the image is not larger than asked: the file itself serves.
  std::optional<std::string> png;
  int width = 0;  // of the file's image
  int height = 0;
};

// A PNG brought down so its longer side is `longSide` while its rows stream in, re-encoded as
// PNG (transparency kept). Only a file that starts with the PNG signature and a well-formed
// header reaches the decoder, and only libpng's: anything else, or a size over `limits`, is
// Refused. The decode waits for its memory in `budget`. `file` is the photo already opened
// through its folder's handle, read from there alone; `shown` names it in errors.
Result<ReducedPng> reducePng(const Handle& file, const std::string& shown, int longSide,
                             const DecodeLimits& limits = machineDecodeLimits(),
                             DecodeBudget& budget = machineDecodeBudget());

}  // namespace pixlore
