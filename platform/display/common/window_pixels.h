// A pushed picture as the pixels of a 32-bit ARGB window.
//
// With a compositing manager (on X11; a Wayland compositor always is one)
// the window's pixels are blended over what lies beneath as premultiplied
// ARGB, exactly like a layered window. Without one the X server shows the
// colour bits as they are and nothing is blended: the window then shows its
// pixels at their full colour, and its bounding shape keeps a share of them
// as large as their alpha by an ordered dither (shape_regions.h).
#pragma once

#include <cstdint>
#include <vector>

#include "core/display.h"

namespace belvo {

enum class Look {
  kBlended,  // a compositing manager blends the window
  kCutOut,   // no blending: full colours, a shape dithered by alpha
};

// Where red, green, blue and alpha sit in a pixel of the window's visual.
struct ChannelMasks {
  uint32_t red = 0x00FF0000u;
  uint32_t green = 0x0000FF00u;
  uint32_t blue = 0x000000FFu;
  uint32_t alpha = 0xFF000000u;
};

struct WindowPixels {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;  // in the visual's layout, rows top-down
  std::vector<uint8_t> alpha;    // each pixel's alpha, the constant alpha applied
};

// The picture's channels all scaled by its constant alpha (kBlended), or its
// colours taken back to full strength (kCutOut).
WindowPixels ToWindowPixels(const PushedPicture& picture, Look look, const ChannelMasks& masks);
// Whether ToWindowPixels gives the pushed bytes as they are (blended at a
// constant alpha of 255 into a visual laid out as the bytes are).
bool KeepsPushedBytes(const PushedPicture& picture, Look look, const ChannelMasks& masks);
// The same into the caller's memory: width x height pixels and as many alphas.
void ToWindowPixels(const PushedPicture& picture, Look look, const ChannelMasks& masks, uint32_t* pixels,
                    uint8_t* alpha);

}  // namespace belvo
