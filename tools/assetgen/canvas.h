// A picture in progress: colour in 0..255 doubles, plus how much of each
// pixel is solid (rose, leaf) rather than the far, blurred backdrop. Only
// solid things catch shadows.
#pragma once

#include <cstddef>
#include <vector>

#include "assetgen/image.h"
#include "assetgen/shade_math.h"

namespace assetgen {

struct Canvas {
  int width = 0;
  int height = 0;
  std::vector<Color> colors;
  std::vector<double> solid;

  Canvas(int w, int h)
      : width(w), height(h), colors(static_cast<std::size_t>(w) * h), solid(static_cast<std::size_t>(w) * h, 0.0) {}
  std::size_t Index(int x, int y) const { return static_cast<std::size_t>(y) * width + x; }

  // Opaque picture, rounded to bytes.
  Image ToImage() const {
    Image image(width, height);
    for (std::size_t i = 0; i < colors.size(); ++i) {
      image.pixels[i] = {ToByte(colors[i].b), ToByte(colors[i].g), ToByte(colors[i].r), 255};
    }
    return image;
  }
};

}  // namespace assetgen
