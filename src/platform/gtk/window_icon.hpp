#pragma once

#include <span>

namespace pixlore::gtk {

// The window icon's PNG (32 x 32 RGBA), built into the program from packaging/icons.
std::span<const unsigned char> windowIconPng();

}  // namespace pixlore::gtk
