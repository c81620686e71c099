#include "assetgen/card_photo.h"

#include "assetgen/bokeh.h"
#include "assetgen/canvas.h"
#include "assetgen/fallen_petal.h"
#include "assetgen/leaf.h"
#include "assetgen/rose.h"

namespace assetgen {

Image RenderCardPhoto() {
  Canvas canvas(kCardPhotoWidth, kCardPhotoHeight);
  PaintBokehBackdrop(canvas);
  // Two roses near the left and right edges, which the mask's aspect cuts
  // in part, and a large one in the middle on its leaves.
  PaintLeaf(canvas, {.base = {160.0, 520.0}, .angle = 2.6, .length = 230.0, .width = 90.0, .bend = 0.08});
  PaintRose(canvas, {.centre = {130.0, 430.0}, .radius = 150.0, .tilt = 0.9});
  PaintLeaf(canvas, {.base = {1050.0, 520.0}, .angle = 0.5, .length = 230.0, .width = 90.0, .bend = -0.08});
  PaintRose(canvas, {.centre = {1070.0, 430.0}, .radius = 150.0, .tilt = 0.9});
  PaintLeaf(canvas, {.base = {540.0, 500.0}, .angle = 2.85, .length = 380.0, .width = 150.0, .bend = 0.10});
  PaintLeaf(canvas, {.base = {660.0, 495.0}, .angle = 0.22, .length = 370.0, .width = 140.0, .bend = -0.12});
  PaintRose(canvas, {.centre = {600.0, 440.0}, .radius = 250.0, .tilt = 0.84});
  PaintFallenPetal(canvas, {.base = {640.0, 760.0}, .angle = -1.95, .length = 90.0, .width = 82.0, .softness = 2.0});
  return canvas.ToImage();
}

}  // namespace assetgen
