#include "assetgen/mask.h"

#include <algorithm>

#include "assetgen/heart.h"
#include "assetgen/shade_math.h"

namespace assetgen {

namespace {

constexpr double kBorderMargin = 3.0;  // px between the heart's outline and the frame
constexpr double kFadeWidth = 56.0;    // px from the outline to full opacity

}  // namespace

GreyImage RenderPhotoMask() {
  // As large as the frame allows; the heart is wider than tall, yet the frame
  // is relatively taller than the heart, so its height decides.
  const double max_height = kPhotoMaskHeight - 2.0 * kBorderMargin;
  const double width_for_height = max_height * kPhotoMaskWidth / HeartHeightForWidth(kPhotoMaskWidth);
  const double width = std::min(width_for_height, kPhotoMaskWidth - 2.0 * kBorderMargin);
  const Outline outline = HeartOutline({{0.5 * kPhotoMaskWidth, 0.5 * kPhotoMaskHeight}, width});

  GreyImage mask(kPhotoMaskWidth, kPhotoMaskHeight);
  for (int y = 0; y < kPhotoMaskHeight; ++y) {
    for (int x = 0; x < kPhotoMaskWidth; ++x) {
      const double depth = -outline.SignedDistance({x + 0.5, y + 0.5}, kFadeWidth + 1.0);
      mask.At(x, y) = ToByte(255.0 * Smoothstep(0.0, kFadeWidth, depth));
    }
  }
  return mask;
}

}  // namespace assetgen
