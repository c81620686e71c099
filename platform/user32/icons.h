// Icons loaded from an icon group; a display may show them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "win32.h"

namespace belvo::user32 {

struct IconImage {
  int width = 0;
  int height = 0;
  int bits_per_pixel = 0;
  const uint8_t* data = nullptr;  // the image as stored: a DIB with its AND mask
  size_t size = 0;
};

struct Icon {
  std::vector<IconImage> images;  // in the group's order
};

const Icon* FindIcon(HICON icon);
// The images of a group directory, each found as its RT_ICON item; nothing
// when the directory is short or names an image that is missing or of
// another length.
std::optional<Icon> ReadIconGroup(HINSTANCE instance, const uint8_t* group, size_t size);

}  // namespace belvo::user32
