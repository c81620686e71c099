/*
 * Adds the playing voices into one interleaved float mix and converts it to 16-bit samples. Play
 * and Stop take voices out through TakeLocked, and rendering hands back the ended ones from
 * RenderLocked, so both leave destruction to the caller. The 16-bit Render is the float one
 * followed by ToSamples16. Both scratch buffers grow as needed and belong to the rendering thread;
 * mix_buffer_ is used outside the lock, which is why only one thread may render.
 */
#include "audio/mixer.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cmath>

namespace belvo::audio {

std::unique_ptr<Voice> Mixer::TakeLocked(std::string_view slot) {
  auto it = std::find_if(playing_.begin(), playing_.end(), [&](const Playing& p) { return p.slot == slot; });
  if (it == playing_.end()) return nullptr;
  std::unique_ptr<Voice> voice = std::move(it->voice);
  playing_.erase(it);
  return voice;
}

void Mixer::Play(std::string_view slot, std::unique_ptr<Voice> voice) {
  std::unique_ptr<Voice> cut_off;
  {
    std::lock_guard guard(lock_);
    // The old voice leaves and the new one enters under one hold of the lock, so a slot has at
    // most one voice and no render falls between the two.
    cut_off = TakeLocked(slot);
    if (voice) playing_.push_back(Playing{std::string(slot), std::move(voice)});
  }
  // `cut_off` goes here, after the lock is released.
}

void Mixer::Stop(std::string_view slot) { Play(slot, nullptr); }

bool Mixer::IsPlaying(std::string_view slot) const {
  std::lock_guard guard(lock_);
  return std::any_of(playing_.begin(), playing_.end(), [&](const Playing& p) { return p.slot == slot; });
}

bool Mixer::IsSilent() const {
  std::lock_guard guard(lock_);
  return playing_.empty();
}

std::vector<std::unique_ptr<Voice>> Mixer::RenderLocked(float* out, size_t frames) {
  std::vector<std::unique_ptr<Voice>> finished;
  const size_t samples = frames * kMixChannels;
  // A voice alone renders straight into the mix: silence plus its frames is
  // its frames (a negative zero aside, which rounds to the same sample).
  const bool alone = playing_.size() == 1;
  if (!alone) std::fill(out, out + samples, 0.0f);
  if (!alone && voice_buffer_.size() < samples) voice_buffer_.resize(samples);
  for (auto it = playing_.begin(); it != playing_.end();) {
    float* into = alone ? out : voice_buffer_.data();
    // The count is capped at what was asked for, since it sets how much of the buffers is read and
    // filled below.
    size_t written = std::min(it->voice->Render(into, frames), frames);
    if (alone) {
      std::fill(out + written * kMixChannels, out + samples, 0.0f);
    } else {
      for (size_t i = 0; i < written * kMixChannels; ++i) out[i] += voice_buffer_[i];
    }
    // Fewer frames than asked marks the end of a voice. One that ends exactly on the boundary
    // stays in the list until its next render comes up short.
    if (written < frames) {
      finished.push_back(std::move(it->voice));
      it = playing_.erase(it);
    } else {
      ++it;
    }
  }
  return finished;
}

bool Mixer::Render(float* out, size_t frames) {
  std::vector<std::unique_ptr<Voice>> finished;
  bool sounded = false;
  {
    std::lock_guard guard(lock_);
    sounded = !playing_.empty();
    if (sounded) {
      finished = RenderLocked(out, frames);
    } else {
      std::fill(out, out + frames * kMixChannels, 0.0f);
    }
  }
  return sounded;  // `finished` goes now, after the lock is released
}

void Mixer::Render(int16_t* out, size_t frames) {
  const size_t samples = frames * kMixChannels;
  if (mix_buffer_.size() < samples) mix_buffer_.resize(samples);
  Render(mix_buffer_.data(), frames);
  ToSamples16(mix_buffer_.data(), out, samples);
}

void ToSamples16(const float* in, int16_t* out, size_t count) {
  size_t i = 0;
#if defined(__SSE2__)
  // ToSample16's steps on four lanes: scaled, clipped, rounded by adding and
  // taking away 1.5 * 2^23, then converted (the value whole already) and
  // packed (in range already).
  const __m128 scale = _mm_set1_ps(32768.0f);
  const __m128 low = _mm_set1_ps(-32768.0f);
  const __m128 high = _mm_set1_ps(32767.0f);
  const __m128 round = _mm_set1_ps(12582912.0f);
  // Eight samples go per turn and the plain loop takes the rest: of 20, 16 here and 4 there.
  for (; i + 8 <= count; i += 8) {
    __m128 a = _mm_min_ps(_mm_max_ps(_mm_mul_ps(_mm_loadu_ps(in + i), scale), low), high);
    __m128 b = _mm_min_ps(_mm_max_ps(_mm_mul_ps(_mm_loadu_ps(in + i + 4), scale), low), high);
    // Floats near 1.5 * 2^23 are whole numbers, so the addition does the rounding: 1.6384 gives
    // 12582914, and taking the constant away leaves 2. The clipping must come first, to keep the
    // sum in that range.
    a = _mm_sub_ps(_mm_add_ps(a, round), round);
    b = _mm_sub_ps(_mm_add_ps(b, round), round);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packs_epi32(_mm_cvttps_epi32(a), _mm_cvttps_epi32(b)));
  }
#endif
  for (; i < count; ++i) out[i] = ToSample16(in[i]);
}

// Renders into a scratch buffer and throws the sound away, so the voice advances as if played:
// 10000 frames go as 4096, 4096 and 1808. It stops early if the voice ends.
void Voice::Skip(size_t frames) {
  std::vector<float> dropped(std::min<size_t>(frames, 4096) * kMixChannels);
  while (frames > 0) {
    size_t count = std::min(frames, dropped.size() / kMixChannels);
    if (Render(dropped.data(), count) < count) return;
    frames -= count;
  }
}

}  // namespace belvo::audio
