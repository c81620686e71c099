// A take: the rendered sound of one play of a tune (its frames proper, then
// its tail, the released notes and the reverb), and what the takes of a
// device's earlier plays still have ringing under the play after them.
//
// Takes are 16-bit stereo at the mixer's rate, which is what every output
// plays. Nothing here synthesizes or starts a thread: the takes come from
// FluidSynth live (tune_take.h) or from a file rendered at build time
// (prerendered_tune_sound.h).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace belvo::midi {

struct TuneTake {
  uint64_t from_tick = 0;
  uint64_t to_tick = 0;
  int64_t play_frames = 0;       // from the start to the end of the play; the tail follows
  std::vector<int16_t> samples;  // interleaved stereo, the tail included

  int64_t frames() const { return static_cast<int64_t>(samples.size() / 2); }
};

// What the takes of earlier plays of a device still have ringing, carried by
// the play after them. Only the output's thread uses it, through the
// device's voices, one at a time.
class TuneEchoes {
 public:
  // A voice's first frame: what the voice before it was playing of a take
  // rings on from where it got to. (Cut off before its end, it fades out in
  // 10 ms, since the notes a take holds cannot be let go.)
  void Begin(const void* voice);
  // `voice` plays `take`, and has got to `frame` of it; with `lets_go`, it
  // lets go of the take's frames behind it (TakeVoice::LetGoOfWhatIsPlayed).
  void Playing(const void* voice, std::shared_ptr<const TuneTake> take, int64_t frame, bool lets_go = false);
  // Adds the next `frames` frames of what rings.
  void MixInto(float* out, size_t frames);
  bool Ringing() const { return !ringing_.empty(); }

 private:
  // What rings of a take: the take itself while it is the one playing (the
  // loop after itself), else a copy of what is left to ring, so that an
  // earlier take goes once its voice has; a take let go of as it was
  // played holds only what is left to ring already, and rings itself.
  struct Echo {
    std::shared_ptr<const TuneTake> take;
    bool lets_go = false;       // `take` is let go of behind `frame`
    std::vector<int16_t> rest;  // without `take`: its frames from `rest_from` on
    int64_t rest_from = 0;
    int64_t frame = 0;
    int64_t fade_left = -1;  // frames of the fade to go; -1: none

    int64_t end() const { return take ? take->frames() : rest_from + static_cast<int64_t>(rest.size() / 2); }
    const int16_t* at(int64_t at_frame) const {
      return take ? take->samples.data() + 2 * at_frame : rest.data() + 2 * (at_frame - rest_from);
    }
    void KeepOnlyTheRest();
  };
  const void* voice_ = nullptr;
  std::shared_ptr<const TuneTake> take_;
  bool take_lets_go_ = false;
  int64_t frame_ = 0;
  std::vector<Echo> ringing_;
};

}  // namespace belvo::midi
