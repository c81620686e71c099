// The part of a picture a window's shape keeps, as rectangles: the pixels
// whose alpha reaches a threshold, or the pixels an ordered dither of their
// alpha keeps, for a window whose pixels nothing blends.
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

// The side of the ordered dither's pattern, which repeats from the
// picture's top-left corner: a picture has the same shape wherever its
// window stands, so a still or moving window never shimmers.
inline constexpr int kDitherSide = 8;

// Whether the ordered dither keeps a pixel of `alpha` at (x, y) of its
// picture: a pixel of alpha a is kept at 64 a / 255 of the pattern's 64
// places, to the nearest place, so over any 8 x 8 square of one alpha the
// kept share is a / 255 (255 and 254 everywhere, 1 and 0 nowhere). The places kept at an alpha are
// kept at every higher one, so a fading picture only ever loses pixels.
bool DitherKeeps(uint8_t alpha, int x, int y);

// The pixels DitherKeeps keeps, in KeptRegion's bands and order.
std::vector<ShapeRect> DitheredRegion(const uint8_t* alpha, int width, int height);

}  // namespace belvo
