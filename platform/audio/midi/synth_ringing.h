// What the device's synthesizer still has ringing from a synthesized play,
// heard under the take of the play after it (take_voice.h): its channels
// reset as a new play resets them, so that what sounds fades out, and the
// synthesizer rendered on until it has died away. A note still sounding the
// longest tail after the take's start is cut, so that the next take does not
// call the synthesizer again for it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "audio/midi/device_synth.h"
#include "audio/midi/take_voice.h"

namespace belvo::midi {

class SynthRinging : public TakeVoice::Under {
 public:
  explicit SynthRinging(std::shared_ptr<DeviceSynth> synth) : synth_(std::move(synth)) {}

  bool Begin() override;
  bool AddInto(float* out, size_t frames) override;

 private:
  std::shared_ptr<DeviceSynth> synth_;
  MidiSynth* ringing_ = nullptr;  // once it rang at the take's start
  int64_t rendered_ = 0;          // frames added since the take's start
  std::vector<float> scratch_;
};

}  // namespace belvo::midi
