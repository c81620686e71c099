#include "audio/midi/take_voice.h"

#include <algorithm>

namespace belvo::midi {

TakeVoice::TakeVoice(std::shared_ptr<const TuneTake> take, std::shared_ptr<DeviceSynth> synth,
                     std::shared_ptr<TuneEchoes> echoes)
    : take_(std::move(take)), synth_(std::move(synth)), echoes_(std::move(echoes)) {}

void TakeVoice::Begin() {
  if (begun_) return;
  begun_ = true;
  if (echoes_) echoes_->Begin(this);
  MidiSynth* synth = synth_ ? synth_->Ready() : nullptr;
  if (synth != nullptr && synth->Ringing()) {
    synth->ResetChannels();
    ringing_synth_ = synth;
  }
}

size_t TakeVoice::Render(float* out, size_t frames) {
  Begin();
  const int64_t total = take_->frames();
  size_t own = static_cast<size_t>(std::clamp<int64_t>(total - frame_, 0, static_cast<int64_t>(frames)));
  const int16_t* from = take_->samples.data() + 2 * frame_;
  for (size_t i = 0; i < 2 * own; ++i) out[i] = static_cast<float>(from[i]) * (1.0f / 32768.0f);
  std::fill(out + 2 * own, out + 2 * frames, 0.0f);
  frame_ += static_cast<int64_t>(own);

  if (ringing_synth_ != nullptr) {
    // The same tail rule as a synthesized play's, counted from this play's
    // start; a note still sounding then is cut, so that the next take does
    // not call the synthesizer again for it.
    if (!ringing_synth_->Ringing()) {
      ringing_synth_ = nullptr;
    } else if (rendered_ >= MidiSynth::kLongestTail) {
      ringing_synth_->Silence();
      ringing_synth_ = nullptr;
    } else {
      if (scratch_.size() < 2 * frames) scratch_.resize(2 * frames);
      ringing_synth_->Render(scratch_.data(), frames);
      for (size_t i = 0; i < 2 * frames; ++i) out[i] += scratch_[i];
    }
  }
  rendered_ += static_cast<int64_t>(frames);
  if (echoes_) {
    echoes_->MixInto(out, frames);
    echoes_->Playing(this, take_, frame_);
  }
  bool heard_on = ringing_synth_ != nullptr || (echoes_ && echoes_->Ringing());
  return own < frames && !heard_on ? own : frames;
}

void TakeVoice::Skip(size_t frames) {
  Begin();
  frame_ = std::min(frame_ + static_cast<int64_t>(frames), take_->frames());
  if (echoes_) echoes_->Playing(this, take_, frame_);
}

}  // namespace belvo::midi
