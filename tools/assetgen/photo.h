// The photo that pops up over the speech bubble: a red rose on warm bokeh,
// framed for the soft heart of the photo mask (its middle shows most).
#pragma once

#include "assetgen/image.h"

namespace assetgen {

// Opaque, the size of the photo mask.
Image RenderPhoto();

}  // namespace assetgen
