// A rose leaf: a pointed oval with a midrib, slightly folded along it.
#pragma once

#include "assetgen/canvas.h"

namespace assetgen {

struct LeafPlacement {
  Vec2 base;         // where the stalk meets the leaf (usually under the flower)
  double angle = 0;  // direction from base to tip, radians, y down
  double length = 0;
  double width = 0;
  double bend = 0;  // sideways curl of the tip, as a fraction of the length
};

void PaintLeaf(Canvas& canvas, const LeafPlacement& leaf);

}  // namespace assetgen
