// The part of a picture a window's shape keeps: the pixels whose alpha
// reaches a threshold, as rectangles, or, for a window whose pixels nothing
// blends, the pixels an ordered dither of their alpha keeps, as a bitmap.
#pragma once

#include <cstddef>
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

// A shape as a bitmap: (width + 7) / 8 bytes a row, rows top-down, pixel x
// in bit x % 8 of byte x / 8 (the least significant first), the bits past
// the width 0. A dither has too many rectangles for one request of the
// Shape extension (a fading photo some hundred thousand); as a bitmap it is
// one bit a pixel.
struct ShapeBits {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> bits;
  bool operator==(const ShapeBits&) const = default;
  int stride() const { return (width + 7) / 8; }
  bool Kept(int x, int y) const { return (bits[static_cast<size_t>(y) * stride() + x / 8] >> (x % 8) & 1) != 0; }
  bool KeepsAny() const;
  // How many rectangles the shape is in KeptRegion's bands.
  size_t Rectangles() const;
};

// The pixels DitherKeeps keeps, each place of the pattern a square of
// `cell` x `cell` pixels.
ShapeBits DitheredBits(const uint8_t* alpha, int width, int height, int cell = 1);

}  // namespace belvo
