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

  // The take is played once, by this voice alone: what it has played, but
  // for the last two seconds, is let go as it goes (core/memory_use.h), its
  // pages read as zeros after. Nothing reads a take behind the voice's
  // frame (a kept queue holds what was rendered, what rings is copied from
  // the frame on): the two seconds are a margin only.
  void LetGoOfWhatIsPlayed() { lets_go_ = true; }

  size_t Render(float* out, size_t frames) override;
  void Skip(size_t frames) override;

  int64_t play_frames() const { return take_->play_frames; }

 private:
  void Begin();
  void LetGoBehind();

  std::shared_ptr<const TuneTake> take_;
  std::shared_ptr<TuneEchoes> echoes_;
  std::unique_ptr<Under> under_;
  bool under_heard_ = false;  // while what it has ringing is heard
  bool begun_ = false;
  int64_t frame_ = 0;  // of the take
  bool lets_go_ = false;
  int64_t let_go_to_ = 0;  // the frames before it are let go
};

}  // namespace belvo::midi
