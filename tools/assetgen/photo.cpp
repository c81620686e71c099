#include "assetgen/photo.h"

#include "assetgen/bokeh.h"
#include "assetgen/canvas.h"
#include "assetgen/fallen_petal.h"
#include "assetgen/leaf.h"
#include "assetgen/mask.h"
#include "assetgen/rose.h"

namespace assetgen {

Image RenderPhoto() {
  Canvas canvas(kPhotoMaskWidth, kPhotoMaskHeight);
  PaintBokehBackdrop(canvas);
  // Petals drifting down behind the flower, a little out of focus.
  PaintFallenPetal(canvas, {.base = {352.0, 96.0}, .angle = -2.3, .length = 46.0, .width = 40.0, .softness = 3.5});
  PaintFallenPetal(canvas, {.base = {118.0, 150.0}, .angle = -0.75, .length = 38.0, .width = 34.0, .softness = 4.5});
  // Leaves first: the flower rests on them.
  PaintLeaf(canvas, {.base = {225.0, 242.0}, .angle = 2.85, .length = 190.0, .width = 78.0, .bend = 0.10});
  PaintLeaf(canvas, {.base = {272.0, 240.0}, .angle = 0.22, .length = 185.0, .width = 72.0, .bend = -0.12});
  PaintRose(canvas, {.centre = {250.0, 220.0}, .radius = 124.0, .tilt = 0.84});
  // One has settled just in front of it, in the heart's point.
  PaintFallenPetal(canvas, {.base = {268.0, 376.0}, .angle = -1.95, .length = 46.0, .width = 42.0, .softness = 1.6});
  return canvas.ToImage();
}

}  // namespace assetgen
