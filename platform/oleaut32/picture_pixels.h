// A decoded picture in memory: rows top-down, 4 bytes a pixel (blue, green,
// red, unused), no padding between rows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace belvo::oleaut32 {

struct PicturePixels {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> bgrx;

  const uint8_t* At(int x, int y) const { return bgrx.data() + (static_cast<size_t>(y) * width + x) * 4; }
};

}  // namespace belvo::oleaut32
