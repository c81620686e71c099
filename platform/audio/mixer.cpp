#include "audio/mixer.h"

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
  if (voice_buffer_.size() < frames * kMixChannels) voice_buffer_.resize(frames * kMixChannels);
  for (auto it = playing_.begin(); it != playing_.end();) {
    size_t written = std::min(it->voice->Render(voice_buffer_.data(), frames), frames);
    for (size_t i = 0; i < written * kMixChannels; ++i) out[i] += voice_buffer_[i];
    if (written < frames) {
      finished.push_back(std::move(it->voice));
      it = playing_.erase(it);
    } else {
      ++it;
    }
  }
  return finished;
}

void Mixer::Render(float* out, size_t frames) {
  std::fill(out, out + frames * kMixChannels, 0.0f);
  std::vector<std::unique_ptr<Voice>> finished;
  {
    std::lock_guard guard(lock_);
    finished = RenderLocked(out, frames);
  }
  // `finished` goes here, after the lock is released.
}

void Mixer::Render(int16_t* out, size_t frames) {
  const size_t samples = frames * kMixChannels;
  if (mix_buffer_.size() < samples) mix_buffer_.resize(samples);
  Render(mix_buffer_.data(), frames);
  for (size_t i = 0; i < samples; ++i) out[i] = ToSample16(mix_buffer_[i]);
}

void Voice::Skip(size_t frames) {
  std::vector<float> dropped(std::min<size_t>(frames, 4096) * kMixChannels);
  while (frames > 0) {
    size_t count = std::min(frames, dropped.size() / kMixChannels);
    if (Render(dropped.data(), count) < count) return;
    frames -= count;
  }
}

}  // namespace belvo::audio
