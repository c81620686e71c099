// How near a picture shown on a scaled screen is to the same picture at the
// card's own size: the scaled one is sampled back at the centre of each of
// the small one's pixels (for a factor of 2 the mean of a 2 x 2 block).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace belvo::testing {

struct RgbPicture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;  // 3 bytes a pixel, rows top-down
  int At(int x, int y, int c) const { return rgb[(static_cast<size_t>(y) * width + x) * 3 + c]; }
};

struct Nearness {
  double mean_error = 0;  // per channel, 0..255
  double far_share = 0;   // share of pixels off by more than 64 in some channel
};

inline Nearness CompareScaled(const RgbPicture& small, const RgbPicture& scaled, double factor) {
  Nearness n;
  if (small.width <= 0 || small.height <= 0 || scaled.width <= 0 || scaled.height <= 0) return {255, 1};
  double total = 0;
  int far = 0;
  for (int y = 0; y < small.height; ++y) {
    double sy = std::clamp((y + 0.5) * factor - 0.5, 0.0, scaled.height - 1.0);
    int y0 = static_cast<int>(sy), y1 = std::min(y0 + 1, scaled.height - 1);
    double wy = sy - y0;
    for (int x = 0; x < small.width; ++x) {
      double sx = std::clamp((x + 0.5) * factor - 0.5, 0.0, scaled.width - 1.0);
      int x0 = static_cast<int>(sx), x1 = std::min(x0 + 1, scaled.width - 1);
      double wx = sx - x0;
      int worst = 0;
      for (int c = 0; c < 3; ++c) {
        double top = scaled.At(x0, y0, c) * (1 - wx) + scaled.At(x1, y0, c) * wx;
        double bottom = scaled.At(x0, y1, c) * (1 - wx) + scaled.At(x1, y1, c) * wx;
        int error = static_cast<int>(std::lround(std::abs(top * (1 - wy) + bottom * wy - small.At(x, y, c))));
        total += error;
        worst = std::max(worst, error);
      }
      far += worst > 64;
    }
  }
  double pixels = static_cast<double>(small.width) * small.height;
  n.mean_error = total / (pixels * 3);
  n.far_share = far / pixels;
  return n;
}

}  // namespace belvo::testing
