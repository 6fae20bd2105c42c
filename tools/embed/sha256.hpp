/*
 * Declares the 32-byte SHA-256 digest used for script hashes.
 */
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace pixlore::embed {

std::array<std::uint8_t, 32> sha256(std::string_view bytes);

}  // namespace pixlore::embed
