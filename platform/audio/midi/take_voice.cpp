#include "audio/midi/take_voice.h"

#include <algorithm>
#include <span>

#include "audio/voice.h"
#include "core/memory_use.h"

namespace belvo::midi {
namespace {

constexpr int64_t kKeptBehindFrames = 2 * audio::kMixRate;
// Let go in steps of about a quarter of a second (a megabyte in some 6 s of
// play), a few calls a second at most.
constexpr int64_t kLetGoStepFrames = audio::kMixRate / 4;

}  // namespace

TakeVoice::TakeVoice(std::shared_ptr<const TuneTake> take, std::shared_ptr<TuneEchoes> echoes,
                     std::unique_ptr<Under> under)
    : take_(std::move(take)), echoes_(std::move(echoes)), under_(std::move(under)) {}

void TakeVoice::Begin() {
  if (begun_) return;
  begun_ = true;
  if (echoes_) echoes_->Begin(this);
  under_heard_ = under_ && under_->Begin();
}

size_t TakeVoice::Render(float* out, size_t frames) {
  Begin();
  const int64_t total = take_->frames();
  size_t own = static_cast<size_t>(std::clamp<int64_t>(total - frame_, 0, static_cast<int64_t>(frames)));
  const int16_t* from = take_->samples.data() + 2 * frame_;
  for (size_t i = 0; i < 2 * own; ++i) out[i] = static_cast<float>(from[i]) * (1.0f / 32768.0f);
  std::fill(out + 2 * own, out + 2 * frames, 0.0f);
  frame_ += static_cast<int64_t>(own);
  if (lets_go_) LetGoBehind();

  if (under_heard_) under_heard_ = under_->AddInto(out, frames);
  if (echoes_) {
    echoes_->MixInto(out, frames);
    echoes_->Playing(this, take_, frame_, lets_go_);
  }
  bool heard_on = under_heard_ || (echoes_ && echoes_->Ringing());
  return own < frames && !heard_on ? own : frames;
}

void TakeVoice::Skip(size_t frames) {
  Begin();
  frame_ = std::min(frame_ + static_cast<int64_t>(frames), take_->frames());
  if (lets_go_) LetGoBehind();
  if (echoes_) echoes_->Playing(this, take_, frame_, lets_go_);
}

void TakeVoice::LetGoBehind() {
  const int64_t to = frame_ - kKeptBehindFrames;
  if (to - let_go_to_ < kLetGoStepFrames) return;
  // From the take's start each time: a page at a step's end, only partly
  // behind it, goes with the next step.
  const auto* bytes = reinterpret_cast<const uint8_t*>(take_->samples.data());
  LetPagesGo(std::span<const uint8_t>(bytes, static_cast<size_t>(to) * 2 * sizeof(int16_t)));
  let_go_to_ = to;
}

}  // namespace belvo::midi
