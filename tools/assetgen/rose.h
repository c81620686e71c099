// A red rose seen from a little above: rings of cupped petals around a
// tight spiral bud, each petal bright at its rolled rim and dark where the
// next one sits in it.
#pragma once

#include "assetgen/canvas.h"

namespace assetgen {

struct RosePlacement {
  Vec2 centre;
  double radius = 0;  // of the outermost petals, across the picture
  double tilt = 1;    // vertical squash of the view (1 = straight from above)
};

void PaintRose(Canvas& canvas, const RosePlacement& rose);

}  // namespace assetgen
