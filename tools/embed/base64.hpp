#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace pixlore::embed {

// Standard base64 with "=" padding.
std::string base64(std::span<const std::uint8_t> bytes);

}  // namespace pixlore::embed
