/*
 * Converts a premultiplied BGRA picture into pixels laid out for a visual's channel masks, with a
 * separate alpha for each pixel. The blended look keeps the colours premultiplied and scales them
 * by the constant alpha; the other look restores the full colours and writes them opaque, leaving
 * transparency to the alpha array alone.
 */
#include "display/x11/window_pixels.h"

#include <algorithm>
#include <bit>

namespace belvo::x11 {
namespace {

// Adding 127 rounds to the nearest: 128 by 128 gives 64, and 255 by 255 stays 255.
int Scale(int value, int alpha) { return (value * alpha + 127) / 255; }

// Where an 8-bit channel value goes under a mask, worked out once per
// picture rather than for every pixel; a narrower mask gets the value's top
// bits.
class Placement {
 public:
  explicit Placement(uint32_t mask) : mask_(mask) {
    if (mask == 0) return;
    int bits = std::popcount(mask);
    // Mask 0xF800 has 5 bits from bit 11, so a value drops 3 bits and moves up 11; a 10-bit mask
    // shifts 2 further to fill its top bits.
    left_ = std::countr_zero(mask) + std::max(bits - 8, 0);
    right_ = std::max(8 - bits, 0);
  }
  uint32_t operator()(uint32_t value) const { return ((value >> right_) << left_) & mask_; }

 private:
  uint32_t mask_ = 0;
  int left_ = 0;
  int right_ = 0;
};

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
  const Placement red_at(masks.red), green_at(masks.green), blue_at(masks.blue), alpha_at(masks.alpha);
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
      // Colour 64 under alpha 128 comes back as 128; the min holds a colour larger than its alpha
      // to 255.
      blue = std::min(255, (blue * 255 + p[3] / 2) / p[3]);
      green = std::min(255, (green * 255 + p[3] / 2) / p[3]);
      red = std::min(255, (red * 255 + p[3] / 2) / p[3]);
    }
    out.alpha[i] = static_cast<uint8_t>(alpha);
    uint32_t shown_alpha = look == Look::kBlended ? static_cast<uint32_t>(alpha) : 255u;
    out.pixels[i] = red_at(static_cast<uint32_t>(red)) | green_at(static_cast<uint32_t>(green)) |
                    blue_at(static_cast<uint32_t>(blue)) | alpha_at(shown_alpha);
  }
  return out;
}

}  // namespace belvo::x11
