// A voice: one sound playing in the mix.
//
// Every voice renders at the mixer's rate in the mixer's layout, so the mixer
// only adds: a wave brings its own resampling, a synthesizer renders at this
// rate directly.
#pragma once

#include <cstddef>

namespace belvo::audio {

inline constexpr int kMixRate = 44100;  // frames a second
inline constexpr int kMixChannels = 2;  // left, right, interleaved

class Voice {
 public:
  virtual ~Voice() = default;

  // Writes up to `frames` frames (kMixChannels floats each, full scale 1.0)
  // to `out` and says how many it wrote. Fewer than asked means the voice
  // has finished; the mixer drops it. Called on the output's thread, one
  // call at a time.
  virtual size_t Render(float* out, size_t frames) = 0;
};

}  // namespace belvo::audio
