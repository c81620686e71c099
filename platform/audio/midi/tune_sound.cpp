// The tune's sound of this build: FluidSynth, live and from its takes.
#include "audio/midi/tune_sound.h"

#include "audio/midi/fluid_tune_sound.h"

namespace belvo::midi {

std::unique_ptr<TuneSound> MakeTuneSound(std::shared_ptr<const MidiSong> song, NoTuneSound& why) {
  return FluidTuneSound::Open(std::move(song), why);
}

}  // namespace belvo::midi
