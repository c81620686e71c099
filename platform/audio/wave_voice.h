// A wave as a voice: its samples decoded once (kept in 16 bits, which hold
// 8 and 16 bits alike), then resampled to the mixer's rate by linear
// interpolation as it plays. Mono goes to both channels.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "audio/voice.h"
#include "audio/wave_file.h"

namespace belvo::audio {

class WaveVoice : public Voice {
 public:
  // Copies the samples: the voice does not depend on the file's bytes.
  explicit WaveVoice(const WaveFile& wave);

  size_t Render(float* out, size_t frames) override;

  // Frames at kMixRate from start to end: the wave's duration, rounded up.
  uint64_t total_frames() const { return total_frames_; }

 private:
  float Sample(uint64_t frame, int channel) const;

  int channels_;
  int rate_;
  std::vector<int16_t> samples_;  // frame after frame, 8 bits scaled to 16; full scale 1.0 at 32768
  uint64_t source_frames_;
  uint64_t total_frames_;
  uint64_t next_frame_ = 0;  // at kMixRate
};

}  // namespace belvo::audio
