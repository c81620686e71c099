// The photo of the example card with a photo of its own (examples/cards/):
// three roses on bokeh light, 1200x900, a 4:3 picture such as a camera
// takes, so that the card maker has to cut and scale it to the mask.
#pragma once

#include "assetgen/image.h"

namespace assetgen {

inline constexpr int kCardPhotoWidth = 1200;
inline constexpr int kCardPhotoHeight = 900;

Image RenderCardPhoto();

}  // namespace assetgen
