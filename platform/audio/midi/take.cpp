/*
 * Keeps the sound of earlier takes going under the voice that follows them. Playing records how
 * far the current voice has got; when another voice calls Begin, that record becomes an Echo,
 * which MixInto adds to the output block by block until it ends. Begin must come before the new
 * voice's first Playing, which would otherwise overwrite the position the echo starts from.
 */
#include "audio/midi/take.h"

#include <algorithm>
#include <span>

#include "audio/voice.h"
#include "core/memory_use.h"

namespace belvo::midi {
namespace {

constexpr int64_t kCutFadeFrames = audio::kMixRate / 100;

}  // namespace

void TuneEchoes::Begin(const void* voice) {
  if (voice == voice_) return;
  if (take_ && frame_ < take_->frames()) {
    Echo echo;
    echo.take = take_;
    echo.lets_go = take_lets_go_;
    echo.frame = frame_;
    // Stopped in the play proper, the take is faded; stopped in its tail, it rings to its end
    // without a fade.
    echo.fade_left = frame_ < take_->play_frames ? kCutFadeFrames : -1;
    ringing_.push_back(std::move(echo));
  }
  voice_ = voice;
  take_.reset();
  take_lets_go_ = false;
  frame_ = 0;
}

void TuneEchoes::Echo::KeepOnlyTheRest() {
  if (lets_go) {
    // What lies behind the frame goes now; what rings stays where it is.
    const auto* bytes = reinterpret_cast<const uint8_t*>(take->samples.data());
    LetPagesGo(std::span<const uint8_t>(bytes, static_cast<size_t>(frame) * 2 * sizeof(int16_t)));
    return;
  }
  // Only what will be heard is copied: at frame 5000 with 100 frames of fade left, that is frames
  // 5000 to 5099, or 200 samples. end() and at() read the take, so it is released last.
  const int64_t last = fade_left >= 0 ? std::min(end(), frame + fade_left) : end();
  rest.assign(at(frame), at(frame) + 2 * std::max<int64_t>(last - frame, 0));
  rest_from = frame;
  take.reset();
}

void TuneEchoes::Playing(const void* voice, std::shared_ptr<const TuneTake> take, int64_t frame, bool lets_go) {
  voice_ = voice;
  take_lets_go_ = lets_go;
  if (take_ != take) {
    take_ = std::move(take);
    for (Echo& echo : ringing_)
      if (echo.take && echo.take != take_) echo.KeepOnlyTheRest();
  }
  frame_ = frame;
}

void TuneEchoes::MixInto(float* out, size_t frames) {
  for (Echo& echo : ringing_) {
    const int64_t left = echo.end() - echo.frame;
    int64_t count = std::min<int64_t>(left, static_cast<int64_t>(frames));
    if (echo.fade_left >= 0) count = std::min(count, echo.fade_left);
    const int16_t* from = echo.at(echo.frame);
    for (int64_t i = 0; i < count; ++i) {
      float gain = 1.0f / 32768.0f;
      // fade_left carries over between calls, so the linear ramp runs on across blocks of any
      // size.
      if (echo.fade_left >= 0) gain *= static_cast<float>(echo.fade_left - i) / static_cast<float>(kCutFadeFrames);
      out[2 * i] += static_cast<float>(from[2 * i]) * gain;
      out[2 * i + 1] += static_cast<float>(from[2 * i + 1]) * gain;
    }
    echo.frame += count;
    if (echo.fade_left >= 0) echo.fade_left -= count;
  }
  std::erase_if(ringing_, [](const Echo& echo) { return echo.frame >= echo.end() || echo.fade_left == 0; });
}

}  // namespace belvo::midi
