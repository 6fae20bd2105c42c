#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/result.hpp"

namespace pixlore {

// Decodes "%XX" escapes once, into the bytes they give: a file name need not be UTF-8.
// Null for a "%" not followed by two hexadecimal digits.
std::optional<std::string> percentDecode(std::string_view text);

// True when a "/"-separated component of the path is exactly "..".
bool hasParentComponent(std::string_view path);

// The checks every file service makes on a path before touching the file system:
// not empty, absolute, no NUL, no ".." component.
Result<void> checkFilePath(std::string_view path);

}  // namespace pixlore
