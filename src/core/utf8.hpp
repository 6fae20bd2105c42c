#pragma once

#include <string>
#include <string_view>

namespace pixlore {

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool isValidUtf8(std::string_view bytes);

// The length of the valid character that starts at bytes[at], or 0 when none starts there.
std::size_t utf8CharacterLength(std::string_view bytes, std::size_t at);

// The text with each maximal invalid sequence replaced by U+FFFD.
std::string replaceInvalidUtf8(std::string_view bytes);

}  // namespace pixlore
