// A single rose petal drifting down in front of the backdrop: broad, with a
// shallow notch at its top, cupped so its middle catches the light.
#pragma once

#include "assetgen/canvas.h"

namespace assetgen {

struct FallenPetal {
  Vec2 base;         // the narrow end, where it grew on the flower
  double angle = 0;  // direction from base to top, radians, y down
  double length = 0;
  double width = 0;
  double softness = 1;  // edge blur in px; out of focus the further from the flower
};

void PaintFallenPetal(Canvas& canvas, const FallenPetal& petal);

}  // namespace assetgen
