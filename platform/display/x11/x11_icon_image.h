// Icon images for the window manager (_NET_WM_ICON); they are decoded by
// formats/icon.h.
#pragma once

#include <vector>

#include "formats/icon.h"

namespace belvo::x11 {

using formats::ArgbImage;

// _NET_WM_ICON's cardinals: width, height, then the pixels, for each image.
std::vector<unsigned long> NetWmIcon(const std::vector<ArgbImage>& images);

}  // namespace belvo::x11
