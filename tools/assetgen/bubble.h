// The thought bubble the card writes its message into: a soft, nearly white
// cloud with a trail of four shrinking circles towards the lower right.
#pragma once

#include "assetgen/image.h"

namespace assetgen {

inline constexpr int kBubbleWidth = 365;
inline constexpr int kBubbleHeight = 362;

Image RenderBubble();

}  // namespace assetgen
