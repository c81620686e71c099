// A voice: one sound playing in the mix.
//
// Every voice renders at the mixer's rate in the mixer's layout, so the mixer
// only adds: a wave brings its own resampling, a synthesizer renders at this
// rate directly.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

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

  // Goes `frames` frames on as if they had been rendered and dropped: a
  // voice that starts late on a tape catches up this way. A voice that
  // carries what an earlier voice left ringing does not move that on, since
  // it was heard already.
  virtual void Skip(size_t frames);

  // Frames of silence the voice has rendered before its sound began (it was
  // still getting ready): they come before its first frame proper.
  virtual int64_t LeadIn() const { return 0; }
};

// The mixer's one rounding of full scale 1.0 to 16 bits, clipped: to the
// nearest, halves to even, as nearbyint rounds, without a call per sample
// (adding 1.5 * 2^23 leaves no bits below the unit; the bounds are whole,
// so clipping first changes nothing).
inline int16_t ToSample16(float value) {
  constexpr float kRound = 12582912.0f;
  float clipped = std::clamp(value * 32768.0f, -32768.0f, 32767.0f);
  return static_cast<int16_t>((clipped + kRound) - kRound);
}

// ToSample16 of `count` samples, four at a time where the processor can:
// the same samples for every value but NaN.
void ToSamples16(const float* in, int16_t* out, size_t count);

}  // namespace belvo::audio
