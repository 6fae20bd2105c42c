#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace pixlore {

// Pixels the web view may decode from one file it is handed as it is (a tile of a format the
// host doesn't reduce, the preview): about 400 MB once decoded.
constexpr std::uint64_t kMaxServedPixels = 100'000'000;

// The pixel count an image declares in its header, found by its content whatever its name:
// PNG (IHDR), GIF (the logical screen) or JPEG (the first frame header). Nothing for other
// bytes or a header cut short.
std::optional<std::uint64_t> declaredPixels(std::string_view bytes);

}  // namespace pixlore
