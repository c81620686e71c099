#include "audio/wave_voice.h"

#include <algorithm>

namespace belvo::audio {

WaveVoice::WaveVoice(const WaveFile& wave) : channels_(wave.channels), rate_(wave.rate), source_frames_(wave.frames()) {
  const size_t count = source_frames_ * channels_;
  samples_.resize(count);
  const uint8_t* p = wave.data.data();
  for (size_t i = 0; i < count; ++i) {
    if (wave.bits == 8) {
      samples_[i] = static_cast<int16_t>((static_cast<int>(p[i]) - 128) * 256);  // 8-bit PCM is unsigned
    } else {
      samples_[i] = static_cast<int16_t>(static_cast<uint16_t>(p[2 * i] | (p[2 * i + 1] << 8)));
    }
  }
  // Output frame k sits at k / kMixRate seconds; the wave lasts source_frames_ / rate_.
  total_frames_ = (source_frames_ * kMixRate + rate_ - 1) / rate_;
}

float WaveVoice::Sample(uint64_t frame, int channel) const {
  // Exact position k * rate / kMixRate in integers: no drift over a long wave.
  uint64_t position = frame * static_cast<uint64_t>(rate_);
  uint64_t index = position / kMixRate;
  float fraction = static_cast<float>(position % kMixRate) / kMixRate;
  uint64_t next = std::min(index + 1, source_frames_ - 1);  // the last sample is held
  float a = samples_[index * channels_ + channel] / 32768.0f;
  float b = samples_[next * channels_ + channel] / 32768.0f;
  return a + (b - a) * fraction;
}

size_t WaveVoice::Render(float* out, size_t frames) {
  size_t count = static_cast<size_t>(std::min<uint64_t>(frames, total_frames_ - next_frame_));
  for (size_t i = 0; i < count; ++i, ++next_frame_) {
    float left = Sample(next_frame_, 0);
    float right = channels_ == 2 ? Sample(next_frame_, 1) : left;
    out[2 * i] = left;
    out[2 * i + 1] = right;
  }
  return count;
}

}  // namespace belvo::audio
