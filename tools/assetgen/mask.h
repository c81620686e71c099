// The photo's alpha: a soft heart, opaque in the middle and fading out over
// a broad rim so the photo melts into the card.
#pragma once

#include "assetgen/image.h"

namespace assetgen {

inline constexpr int kPhotoMaskWidth = 500;
inline constexpr int kPhotoMaskHeight = 436;

GreyImage RenderPhotoMask();

}  // namespace assetgen
