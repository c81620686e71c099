// The tune's sound from FluidSynth: the device's own synthesizer
// (device_synth.h), loaded in the background from the General MIDI
// SoundFont that sound_font.h finds, and the takes of its plays
// (tune_take.h).
//
// The first play of a span that is heard is synthesized live
// (midi_voice.h) while its take is rendered; every later play of the span
// is the take (take_voice.h), with what the plays before it still have
// ringing under it. On an output that keeps its own time a play uses what
// is there now; a tape may wait for a take being rendered, and so comes out
// the same every run. A play that nobody hears yet (no device open) leaves
// its take to the first repeat that is heard: without sound the card
// renders none, and the first play at the start, made before the device has
// opened, has none made.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "audio/midi/device_synth.h"
#include "audio/midi/midi_song.h"
#include "audio/midi/tune_sound.h"
#include "audio/midi/tune_take.h"

namespace belvo::midi {

class FluidTuneSound : public TuneSound {
 public:
  // Finds the SoundFont and starts loading it; null, with `why`, when there
  // is none to be found.
  static std::unique_ptr<FluidTuneSound> Open(std::shared_ptr<const MidiSong> song, NoTuneSound& why);
  FluidTuneSound(std::shared_ptr<const MidiSong> song, const std::string& soundfont);

  Play PlayOn(uint64_t from, uint64_t to, audio::Output& output) override;

 private:
  const std::shared_ptr<const MidiSong> song_;
  const std::shared_ptr<DeviceSynth> synth_;
  TakeStore takes_;                           // goes before the synthesizer: the takes being rendered stop first
  const std::shared_ptr<TuneEchoes> echoes_;  // the device's voices' own
};

}  // namespace belvo::midi
