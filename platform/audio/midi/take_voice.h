// A play of a tune from its take (tune_take.h): the take's frames, copied.
//
// What the device's synthesizer still has ringing from the play before (a
// play that was synthesized) it renders on under the take, its channels
// reset as a new play resets them; once that has died away the synthesizer
// is not called at all. What an earlier take still has ringing it carries.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "audio/voice.h"
#include "audio/midi/device_synth.h"
#include "audio/midi/tune_take.h"

namespace belvo::midi {

class TakeVoice : public audio::Voice {
 public:
  TakeVoice(std::shared_ptr<const TuneTake> take, std::shared_ptr<DeviceSynth> synth,
            std::shared_ptr<TuneEchoes> echoes);

  size_t Render(float* out, size_t frames) override;
  void Skip(size_t frames) override;

  int64_t play_frames() const { return take_->play_frames; }

 private:
  void Begin();

  std::shared_ptr<const TuneTake> take_;
  std::shared_ptr<DeviceSynth> synth_;
  std::shared_ptr<TuneEchoes> echoes_;
  MidiSynth* ringing_synth_ = nullptr;  // while what it has ringing is heard
  bool begun_ = false;
  int64_t frame_ = 0;     // of the take
  int64_t rendered_ = 0;  // frames heard since the start (a skip is not heard)
  std::vector<float> scratch_;
};

}  // namespace belvo::midi
