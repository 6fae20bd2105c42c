#pragma once

#include <string>

#include "core/result.hpp"

namespace pixlore {

// The whole content of a regular file, in one read where the size is known.
// Error messages are "<path>: <cause>".
Result<std::string> readWholeFile(const std::string& path);

// "<path>: <description of errno>".
Error errnoError(const std::string& path, int error);

}  // namespace pixlore
