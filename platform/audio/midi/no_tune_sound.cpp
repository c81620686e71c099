// The tune's sound of a build without a synthesizer (BELVO_TUNE_SOUND=none):
// every device's sound fails to be made, as without a SoundFont, so the MCI
// open fails and the card goes on silent.
#include "audio/midi/tune_sound.h"

namespace belvo::midi {

std::unique_ptr<TuneSound> MakeTuneSound(std::shared_ptr<const MidiSong>, NoTuneSound& why) {
  why = NoTuneSound{audio::SoundProblem::kNoSoundFont, "this build has no synthesizer: the tune is not heard"};
  return nullptr;
}

}  // namespace belvo::midi
