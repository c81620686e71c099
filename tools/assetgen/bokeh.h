// The photo's backdrop: warm pink and peach light, thrown out of focus, with
// round bokeh discs and a few glowing golden spots.
#pragma once

#include "assetgen/canvas.h"

namespace assetgen {

void PaintBokehBackdrop(Canvas& canvas);

}  // namespace assetgen
