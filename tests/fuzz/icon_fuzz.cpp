// Icon images as stored in icon resources and .ico files, to ARGB pixels.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "display/x11/icon_image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto image = belvo::x11::DecodeIconDib(data, size);
  if (image) {
    if (image->pixels.size() != static_cast<size_t>(image->width) * image->height) __builtin_trap();
    std::vector<unsigned long> property = belvo::x11::NetWmIcon({*image});
    (void)property;
  }
  return 0;
}
