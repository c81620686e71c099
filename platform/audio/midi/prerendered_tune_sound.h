// The tune's sound from takes rendered at build time (formats/takes_file.h),
// for a build that cannot synthesize: no FluidSynth, no threads.
//
// A play of a span that has a take is the take (take_voice.h), with what the
// takes before it still have ringing under it, as a repeat on the desktop
// is. A play of a span without one is silence of the play's length, with
// what rings under it: its end comes on time all the same.
//
// The takes are made by taketool (tools/taketool) with the desktop's own
// take renderer, so each is the desktop's take of its span, bit for bit.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <utility>

#include "audio/midi/midi_song.h"
#include "audio/midi/take.h"
#include "audio/midi/tune_sound.h"

namespace belvo::midi {

// Which tune takes belong to: a hash of everything in the song that its
// sound depends on (the division, the events, the tempo changes, the end).
uint64_t SongFingerprint(const MidiSong& song);

class PrerenderedTuneSound : public TuneSound {
 public:
  // The takes of `song` in a takes file; null, with `why`, when the bytes are
  // not a takes file or hold another tune's takes.
  static std::unique_ptr<PrerenderedTuneSound> Open(std::shared_ptr<const MidiSong> song,
                                                    std::span<const uint8_t> takes_file, NoTuneSound& why);
  PrerenderedTuneSound(std::shared_ptr<const MidiSong> song, std::vector<std::shared_ptr<const TuneTake>> takes);

  Play PlayOn(uint64_t from, uint64_t to, audio::Output& output) override;

 private:
  const std::shared_ptr<const MidiSong> song_;
  std::map<std::pair<uint64_t, uint64_t>, std::shared_ptr<const TuneTake>> takes_;
  const std::shared_ptr<TuneEchoes> echoes_;  // the device's voices' own
};

}  // namespace belvo::midi
