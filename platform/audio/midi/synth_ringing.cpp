#include "audio/midi/synth_ringing.h"

namespace belvo::midi {

bool SynthRinging::Begin() {
  MidiSynth* synth = synth_ ? synth_->Ready() : nullptr;
  if (synth == nullptr || !synth->Ringing()) return false;
  synth->ResetChannels();
  ringing_ = synth;
  return true;
}

// The same tail rule as a synthesized play's, counted from the take's start.
bool SynthRinging::AddInto(float* out, size_t frames) {
  if (ringing_ == nullptr || !ringing_->Ringing()) return false;
  if (rendered_ >= MidiSynth::kLongestTail) {
    ringing_->Silence();
    return false;
  }
  if (scratch_.size() < 2 * frames) scratch_.resize(2 * frames);
  ringing_->Render(scratch_.data(), frames);
  for (size_t i = 0; i < 2 * frames; ++i) out[i] += scratch_[i];
  rendered_ += static_cast<int64_t>(frames);
  return true;
}

}  // namespace belvo::midi
