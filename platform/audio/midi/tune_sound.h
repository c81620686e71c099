// How the plays of an open sequencer device become sound: the one seam
// between the device's bookkeeping (winmm/mci_sequencer.h: positions,
// plays, notifications) and the making of the sound.
//
// A tune's sound is made for one device's song when the device opens. Each
// play asks it for a voice that plays the song from one tick to another on
// the output that will play it, and for the frame (from the voice's first)
// at which the play ends; the sequencer starts the voice and tells the end
// by that frame. Which implementation makes the sound is this build's
// choice (MakeTuneSound): FluidSynth live with its takes
// (fluid_tune_sound.h) natively, the takes rendered at build time
// (prerendered_tune_sound.h) on the page.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "audio/midi/midi_song.h"
#include "audio/notices.h"
#include "audio/output.h"
#include "audio/voice.h"

namespace belvo::midi {

class TuneSound {
 public:
  struct Play {
    std::unique_ptr<audio::Voice> voice;
    int64_t end_frame = 0;  // the play's last frame, from the voice's first; its tail follows
  };

  virtual ~TuneSound() = default;

  // The play of the events at ticks from `from` up to, not including, `to`,
  // chased to `from`, as a voice for `output`.
  virtual Play PlayOn(uint64_t from, uint64_t to, audio::Output& output) = 0;
};

// Why a device's sound could not be made: the cause, and the line the layer
// tells once on standard error for it.
struct NoTuneSound {
  audio::SoundProblem problem = audio::SoundProblem::kNoSoundFont;
  std::string line;
};

// This build's sound for `song`; null, with `why`, when it cannot be made.
std::unique_ptr<TuneSound> MakeTuneSound(std::shared_ptr<const MidiSong> song, NoTuneSound& why);

}  // namespace belvo::midi
