// The part of a picture a window's shape keeps: the pixels whose alpha
// reaches a threshold, as rectangles.
#pragma once

#include <cstdint>
#include <vector>

namespace belvo {

struct ShapeRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const ShapeRect&) const = default;
};

// `alpha` holds width x height bytes, rows top-down. Each row becomes its
// runs of kept pixels; neighbouring rows with the same runs are merged into
// one band, so a plain block is one rectangle. The result is sorted by y,
// then x, in bands of equal height (the Shape extension's YXBanded order).
std::vector<ShapeRect> KeptRegion(const uint8_t* alpha, int width, int height, uint8_t threshold);

}  // namespace belvo
