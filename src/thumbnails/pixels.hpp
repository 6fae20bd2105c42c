#pragma once

#include <vector>

namespace pixlore {

// An RGB image, 3 bytes a pixel, rows top to bottom without padding.
struct Pixels {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> rgb;
};

// Turns an image stored with EXIF orientation `orientation` (1 to 8) upright, as a viewer
// shows it. Other values leave it as it is.
Pixels orientUpright(const Pixels& image, int orientation);

// True when the orientation swaps the stored width and height.
constexpr bool swapsSides(int orientation) { return orientation >= 5 && orientation <= 8; }

// Scales the image down, averaging each output pixel's area, so that its longer side is at
// most `longSide`. A smaller image is returned as it is.
Pixels shrinkToFit(const Pixels& image, int longSide);

}  // namespace pixlore
