#include "display/common/window_pixels.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace belvo {
namespace {

uint8_t Scale(int value, int alpha) { return static_cast<uint8_t>((value * alpha + 127) / 255); }

// Where an 8-bit channel value goes under a mask; a narrower mask gets the
// value's top bits.
uint32_t Place(uint32_t value, uint32_t mask) {
  if (mask == 0) return 0;
  int bits = std::popcount(mask);
  int left = std::countr_zero(mask) + std::max(bits - 8, 0);
  int right = std::max(8 - bits, 0);
  return ((value >> right) << left) & mask;
}

using Table = std::array<uint32_t, 256>;

// Each channel's 256 values as they sit in the visual's pixel, after the
// constant alpha (`scaled`), worked out once per picture: a pixel is then
// four look-ups and three ors.
struct Layout {
  Layout(const ChannelMasks& masks, const std::array<uint8_t, 256>& scaled) {
    for (int v = 0; v < 256; ++v) {
      red[v] = Place(scaled[v], masks.red);
      green[v] = Place(scaled[v], masks.green);
      blue[v] = Place(scaled[v], masks.blue);
      alpha[v] = Place(scaled[v], masks.alpha);
    }
  }
  Table red, green, blue, alpha;
};

// The pushed bytes blue, green, red, alpha are already the visual's pixel
// when read as one of this machine's words.
bool IsBgraWord(const ChannelMasks& masks) {
  ChannelMasks plain;
  return std::endian::native == std::endian::little && masks.red == plain.red && masks.green == plain.green &&
         masks.blue == plain.blue && masks.alpha == plain.alpha;
}

void PlainRow(const uint8_t* in, uint32_t* out, uint8_t* alpha, int width) {
  std::memcpy(out, in, static_cast<size_t>(width) * 4);
  for (int x = 0; x < width; ++x) alpha[x] = in[x * 4 + 3];
}

void BlendedRow(const uint8_t* in, uint32_t* out, uint8_t* alpha, int width, const std::array<uint8_t, 256>& scaled,
                const Layout& layout) {
  for (int x = 0; x < width; ++x, in += 4) {
    alpha[x] = scaled[in[3]];
    out[x] = layout.blue[in[0]] | layout.green[in[1]] | layout.red[in[2]] | layout.alpha[in[3]];
  }
}

// 2^32 / a + 1 for each alpha a above 0. A numerator n below 2^16 times it,
// shifted down by 32, is n / a rounded down exactly (n * (a * m - 2^32) stays
// below m for every a up to 255), so the division of each channel becomes a
// multiplication.
constexpr std::array<uint64_t, 256> kReciprocals = [] {
  std::array<uint64_t, 256> reciprocals{};
  for (uint64_t a = 1; a < 256; ++a) reciprocals[a] = (uint64_t{1} << 32) / a + 1;
  return reciprocals;
}();

// (value * 255 + a / 2) / a, at most 255.
uint32_t Unpremultiplied(uint32_t value, uint32_t a) {
  const uint64_t quotient = (uint64_t{value * 255 + a / 2} * kReciprocals[a]) >> 32;
  return static_cast<uint32_t>(std::min<uint64_t>(quotient, 255));
}

// Colours premultiplied by the pixel's own alpha are taken back to full
// strength; the window's pixel is opaque.
void CutOutRow(const uint8_t* in, uint32_t* out, uint8_t* alpha, int width, const std::array<uint8_t, 256>& scaled,
               const Layout& layout) {
  const uint32_t opaque = layout.alpha[255];
  for (int x = 0; x < width; ++x, in += 4) {
    const uint32_t a = in[3];
    alpha[x] = scaled[a];
    uint32_t blue = in[0], green = in[1], red = in[2];
    if (a != 0) {
      blue = Unpremultiplied(blue, a);
      green = Unpremultiplied(green, a);
      red = Unpremultiplied(red, a);
    }
    out[x] = layout.blue[blue] | layout.green[green] | layout.red[red] | opaque;
  }
}

}  // namespace

void ToWindowPixels(const PushedPicture& picture, Look look, const ChannelMasks& masks, uint32_t* pixels,
                    uint8_t* alpha) {
  const int width = std::max(picture.width, 0);
  const int height = std::max(picture.height, 0);
  if (width == 0 || height == 0) return;
  const int constant = picture.constant_alpha;
  const auto row_in = [&](int y) { return picture.pixels + static_cast<size_t>(y) * width * 4; };
  const auto offset = [&](int y) { return static_cast<size_t>(y) * width; };
  if (KeepsPushedBytes(picture, look, masks)) {
    for (int y = 0; y < height; ++y) PlainRow(row_in(y), pixels + offset(y), alpha + offset(y), width);
    return;
  }
  std::array<uint8_t, 256> scaled;
  for (int v = 0; v < 256; ++v) scaled[v] = Scale(v, constant);
  // Cut out, the colours keep their strength and only the alpha is scaled.
  std::array<uint8_t, 256> identity;
  for (int v = 0; v < 256; ++v) identity[v] = static_cast<uint8_t>(v);
  const Layout layout(masks, look == Look::kBlended ? scaled : identity);
  for (int y = 0; y < height; ++y) {
    if (look == Look::kBlended)
      BlendedRow(row_in(y), pixels + offset(y), alpha + offset(y), width, scaled, layout);
    else
      CutOutRow(row_in(y), pixels + offset(y), alpha + offset(y), width, scaled, layout);
  }
}

bool KeepsPushedBytes(const PushedPicture& picture, Look look, const ChannelMasks& masks) {
  return look == Look::kBlended && picture.constant_alpha == 255 && IsBgraWord(masks);
}

WindowPixels ToWindowPixels(const PushedPicture& picture, Look look, const ChannelMasks& masks) {
  WindowPixels out;
  out.width = std::max(picture.width, 0);
  out.height = std::max(picture.height, 0);
  size_t count = static_cast<size_t>(out.width) * out.height;
  out.pixels.resize(count);
  out.alpha.resize(count);
  ToWindowPixels(picture, look, masks, out.pixels.data(), out.alpha.data());
  return out;
}

}  // namespace belvo
