#include "display/x11/window_pixels.h"

#include <algorithm>
#include <bit>

namespace belvo::x11 {
namespace {

int Scale(int value, int alpha) { return (value * alpha + 127) / 255; }

// An 8-bit channel value placed under a mask; a narrower mask gets the
// value's top bits.
uint32_t Place(uint32_t value, uint32_t mask) {
  if (mask == 0) return 0;
  int shift = std::countr_zero(mask);
  int bits = std::popcount(mask);
  uint32_t wide = bits >= 8 ? value << (bits - 8) : value >> (8 - bits);
  return (wide << shift) & mask;
}

}  // namespace

uint8_t BoundingThreshold(Look look) { return look == Look::kBlended ? 1 : 128; }

WindowPixels ToWindowPixels(const PushedPicture& picture, Look look, const ChannelMasks& masks) {
  WindowPixels out;
  out.width = std::max(picture.width, 0);
  out.height = std::max(picture.height, 0);
  size_t count = static_cast<size_t>(out.width) * out.height;
  out.pixels.resize(count);
  out.alpha.resize(count);
  int constant = picture.constant_alpha;
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* p = picture.pixels + i * 4;
    int alpha = Scale(p[3], constant);
    int blue = p[0];
    int green = p[1];
    int red = p[2];
    if (look == Look::kBlended) {
      blue = Scale(blue, constant);
      green = Scale(green, constant);
      red = Scale(red, constant);
    } else if (p[3] != 0) {  // premultiplied by the pixel's own alpha: undo that
      blue = std::min(255, (blue * 255 + p[3] / 2) / p[3]);
      green = std::min(255, (green * 255 + p[3] / 2) / p[3]);
      red = std::min(255, (red * 255 + p[3] / 2) / p[3]);
    }
    out.alpha[i] = static_cast<uint8_t>(alpha);
    uint32_t shown_alpha = look == Look::kBlended ? static_cast<uint32_t>(alpha) : 255u;
    out.pixels[i] = Place(static_cast<uint32_t>(red), masks.red) | Place(static_cast<uint32_t>(green), masks.green) |
                    Place(static_cast<uint32_t>(blue), masks.blue) | Place(shown_alpha, masks.alpha);
  }
  return out;
}

}  // namespace belvo::x11
