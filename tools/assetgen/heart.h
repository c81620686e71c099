// The card's heart: its outline and the glossy artwork drawn from it.
#pragma once

#include "assetgen/image.h"
#include "assetgen/outline.h"

namespace assetgen {

// The heart placed in a picture: centred on `centre` (the middle of its
// bounding box), `width` pixels across, y pointing down.
struct HeartPlacement {
  Vec2 centre;
  double width = 0.0;
};

// Height of the heart for a given width (the classic curve is a bit wider than tall).
double HeartHeightForWidth(double width);

// The heart's outline in picture coordinates.
Outline HeartOutline(const HeartPlacement& placement);

struct HeartLook {
  double width = 0.0;               // heart width in pixels, centred in the frame
  double glow = 0.0;                // 0 = resting, 1 = the brighter beat frame
  bool clear_hidden_color = false;  // zero the colour under alpha 0 (icons), else keep the rim colour
  double edge_softness = 1.0;       // width of the anti-aliased edge ramp, in pixels
  bool snap_top = false;            // put the lobes' top on a pixel boundary (crisper small icons)
};

Image RenderHeart(int frame_width, int frame_height, const HeartLook& look);

}  // namespace assetgen
