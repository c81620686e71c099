// The tune's sound of the native builds: the takes the program carries for
// its card's tune (built_takes.h), else FluidSynth, live and from its takes.
#include "audio/midi/tune_sound.h"

#include "audio/midi/built_takes.h"
#include "audio/midi/fluid_tune_sound.h"

namespace belvo::midi {

std::unique_ptr<TuneSound> MakeTuneSound(std::shared_ptr<const MidiSong> song, NoTuneSound& why) {
  if (!LiveTuneForced()) {
    auto without = [song]() -> std::unique_ptr<TuneSound> {
      NoTuneSound none;
      std::unique_ptr<TuneSound> live = FluidTuneSound::Open(song, none);
      if (!live) audio::TellOnce(none.problem, none.line);
      return live;
    };
    if (std::unique_ptr<TuneSound> built = OpenBuiltTakes(song, without)) return built;
  }
  return FluidTuneSound::Open(std::move(song), why);
}

}  // namespace belvo::midi
