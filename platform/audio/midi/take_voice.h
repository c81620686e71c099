// A play of a tune from its take (take.h): the take's frames, copied.
//
// What an earlier take still has ringing it carries (TuneEchoes). What else
// rings on from the play before, that is not a take (the device's
// synthesizer after a synthesized play: synth_ringing.h), is the voice's
// `Under`, if it has one: it starts with the voice and is added under the
// take until it has died away. A voice without one needs no synthesizer at
// all, as on the page, where every play is a take.
#pragma once

#include <cstdint>
#include <memory>

#include "audio/midi/take.h"
#include "audio/voice.h"

namespace belvo::midi {

class TakeVoice : public audio::Voice {
 public:
  // What rings on under the take from the play before it.
  class Under {
   public:
    virtual ~Under() = default;
    // At the voice's first frame: whether anything rings.
    virtual bool Begin() = 0;
    // Adds the next `frames` frames; false, having added nothing, once it
    // is over (it is not asked again).
    virtual bool AddInto(float* out, size_t frames) = 0;
  };

  TakeVoice(std::shared_ptr<const TuneTake> take, std::shared_ptr<TuneEchoes> echoes,
            std::unique_ptr<Under> under = nullptr);

  size_t Render(float* out, size_t frames) override;
  void Skip(size_t frames) override;

  int64_t play_frames() const { return take_->play_frames; }

 private:
  void Begin();

  std::shared_ptr<const TuneTake> take_;
  std::shared_ptr<TuneEchoes> echoes_;
  std::unique_ptr<Under> under_;
  bool under_heard_ = false;  // while what it has ringing is heard
  bool begun_ = false;
  int64_t frame_ = 0;  // of the take
};

}  // namespace belvo::midi
