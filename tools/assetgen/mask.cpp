#include "assetgen/mask.h"

#include <algorithm>

#include "assetgen/heart.h"
#include "assetgen/shade_math.h"

namespace assetgen {

namespace {

constexpr double kBorderMargin = 3.0;  // px between the heart's outline and the frame
constexpr double kFadeWidth = 56.0;    // px from the outline to full opacity

}  // namespace

GreyImage render_photo_mask() {
  // As large as the frame allows; the heart is wider than tall, yet the frame
  // is relatively taller than the heart, so its height decides.
  const double max_height = kPhotoMaskHeight - 2.0 * kBorderMargin;
  const double width_for_height = max_height * kPhotoMaskWidth / heart_height_for_width(kPhotoMaskWidth);
  const double width = std::min(width_for_height, kPhotoMaskWidth - 2.0 * kBorderMargin);
  const Outline outline = heart_outline({{0.5 * kPhotoMaskWidth, 0.5 * kPhotoMaskHeight}, width});

  GreyImage mask(kPhotoMaskWidth, kPhotoMaskHeight);
  for (int y = 0; y < kPhotoMaskHeight; ++y) {
    for (int x = 0; x < kPhotoMaskWidth; ++x) {
      const double depth = -outline.signed_distance({x + 0.5, y + 0.5}, kFadeWidth + 1.0);
      mask.at(x, y) = to_byte(255.0 * smoothstep(0.0, kFadeWidth, depth));
    }
  }
  return mask;
}

}  // namespace assetgen
