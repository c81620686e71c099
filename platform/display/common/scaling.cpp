/*
 * Converts lengths, positions and rectangles between the card's pixels and the screen's, and
 * resamples pictures to the screen's size. ScalePicture() takes its target size from ToScreen(),
 * the same rounding a window rectangle's size gets, so the two match to the pixel. It works out
 * one Tap per target column and row beforehand, then blends four source pixels into each target
 * pixel in integers.
 */
#include "display/common/scaling.h"

#include <algorithm>
#include <cmath>

namespace belvo {
namespace {

constexpr double kLeastScale = 1.25;
constexpr double kMostScale = 8.0;

// For each target column (or row): the two source ones it lies between and
// the weight of the second, in 256ths.
struct Tap {
  int first;
  int second;
  int weight;
};

// `source` must be at least 1, or the clamp's bounds cross. From 2 to 4 the step is 0.5 and target
// 1 sits at 0.25: first 0, second 1, weight 64.
std::vector<Tap> Taps(int source, int target) {
  std::vector<Tap> taps(static_cast<size_t>(target));
  double step = static_cast<double>(source) / target;
  for (int i = 0; i < target; ++i) {
    // Pixel centres line up: target centre i + 0.5 sits at source (i + 0.5) * step.
    double at = std::clamp((i + 0.5) * step - 0.5, 0.0, static_cast<double>(source - 1));
    int first = static_cast<int>(at);
    int second = std::min(first + 1, source - 1);
    taps[static_cast<size_t>(i)] = Tap{first, second, static_cast<int>(std::lround((at - first) * 256))};
  }
  return taps;
}

}  // namespace

double EffectiveScale(double factor) {
  if (!(factor >= kLeastScale)) return 1.0;  // NaN too
  return std::min(factor, kMostScale);
}

int DesktopScale::ToScreen(int card) const { return static_cast<int>(std::lround(card * factor)); }
// Floor, not rounding: at factor 1.5 screen pixel 1 lies in card pixel 0, while ToCard() would
// give 1.
int DesktopScale::ToCardPixel(int screen) const { return static_cast<int>(std::floor(screen / factor)); }
int DesktopScale::ToCard(int screen) const { return static_cast<int>(std::lround(screen / factor)); }

RECT DesktopScale::ToScreen(const RECT& card) const {
  LONG left = ToScreen(card.left);
  LONG top = ToScreen(card.top);
  // The size is scaled by itself: at 1.5 a left of 1 and a width of 3 give 2 + 5 = 7, though the
  // right edge, 4, would scale to 6.
  return RECT{left, top, left + ToScreen(card.right - card.left), top + ToScreen(card.bottom - card.top)};
}

RECT DesktopScale::ToCard(const RECT& screen) const {
  return RECT{ToCard(screen.left), ToCard(screen.top), ToCard(screen.right), ToCard(screen.bottom)};
}

ScaledPicture ScalePicture(const PushedPicture& picture, const DesktopScale& scale) {
  ScaledPicture out;
  if (picture.width <= 0 || picture.height <= 0 || picture.pixels == nullptr) return out;
  out.width = std::max(scale.ToScreen(picture.width), 1);
  out.height = std::max(scale.ToScreen(picture.height), 1);
  out.pixels.resize(static_cast<size_t>(out.width) * out.height * 4);
  if (out.width == picture.width && out.height == picture.height) {
    std::copy(picture.pixels, picture.pixels + out.pixels.size(), out.pixels.begin());
    return out;
  }
  std::vector<Tap> columns = Taps(picture.width, out.width);
  std::vector<Tap> rows = Taps(picture.height, out.height);
  size_t stride = static_cast<size_t>(picture.width) * 4;
  uint8_t* target = out.pixels.data();
  for (const Tap& row : rows) {
    const uint8_t* upper = picture.pixels + row.first * stride;
    const uint8_t* lower = picture.pixels + row.second * stride;
    for (const Tap& column : columns) {
      const uint8_t* a = upper + column.first * 4;
      const uint8_t* b = upper + column.second * 4;
      const uint8_t* c = lower + column.first * 4;
      const uint8_t* d = lower + column.second * 4;
      for (int channel = 0; channel < 4; ++channel) {
        // Each channel is a weighted mean of premultiplied values, so the
        // colour stays at or below the alpha.
        int top = a[channel] * (256 - column.weight) + b[channel] * column.weight;
        int bottom = c[channel] * (256 - column.weight) + d[channel] * column.weight;
        // The row and column weights multiply to 65536 in total, so the sum stays within 255 *
        // 65536 and fits an int; adding half and shifting by 16 rounds it.
        int value = top * (256 - row.weight) + bottom * row.weight;
        *target++ = static_cast<uint8_t>((value + (1 << 15)) >> 16);
      }
    }
  }
  return out;
}

}  // namespace belvo
