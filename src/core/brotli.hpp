/*
 * Declares decompression of a whole brotli buffer into bytes or an error.
 */
#pragma once

#include <span>
#include <string>

#include "core/result.hpp"

namespace pixlore {

Result<std::string> brotliDecompress(std::span<const unsigned char> compressed);

}  // namespace pixlore
