#include "audio/midi/take.h"

#include <algorithm>

#include "audio/voice.h"

namespace belvo::midi {
namespace {

constexpr int64_t kCutFadeFrames = audio::kMixRate / 100;

}  // namespace

void TuneEchoes::Begin(const void* voice) {
  if (voice == voice_) return;
  if (take_ && frame_ < take_->frames()) {
    Echo echo{take_, frame_, frame_ < take_->play_frames ? kCutFadeFrames : -1};
    ringing_.push_back(std::move(echo));
  }
  voice_ = voice;
  take_.reset();
  frame_ = 0;
}

void TuneEchoes::Playing(const void* voice, std::shared_ptr<const TuneTake> take, int64_t frame) {
  voice_ = voice;
  if (take_ != take) take_ = std::move(take);
  frame_ = frame;
}

void TuneEchoes::MixInto(float* out, size_t frames) {
  for (Echo& echo : ringing_) {
    const int64_t left = echo.take->frames() - echo.frame;
    int64_t count = std::min<int64_t>(left, static_cast<int64_t>(frames));
    if (echo.fade_left >= 0) count = std::min(count, echo.fade_left);
    const int16_t* from = echo.take->samples.data() + 2 * echo.frame;
    for (int64_t i = 0; i < count; ++i) {
      float gain = 1.0f / 32768.0f;
      if (echo.fade_left >= 0) gain *= static_cast<float>(echo.fade_left - i) / static_cast<float>(kCutFadeFrames);
      out[2 * i] += static_cast<float>(from[2 * i]) * gain;
      out[2 * i + 1] += static_cast<float>(from[2 * i + 1]) * gain;
    }
    echo.frame += count;
    if (echo.fade_left >= 0) echo.fade_left -= count;
  }
  std::erase_if(ringing_, [](const Echo& echo) { return echo.frame >= echo.take->frames() || echo.fade_left == 0; });
}

}  // namespace belvo::midi
