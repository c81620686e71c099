// The tune's sound from takes rendered at build time (formats/takes_file.h,
// or packed: formats/packed_takes.h): no synthesizer, no threads.
//
// A play of a span that has a take is the take (take_voice.h), with what the
// takes before it still have ringing under it, as a repeat on the desktop
// is. A play of a span without one goes to the sound made for the spans
// without takes, if the build has one (FluidSynth natively, made when such
// a span is first played); otherwise it is silence of the play's length,
// with what rings under it: its end comes on time all the same.
//
// The takes are made by taketool (tools/taketool) with the desktop's own
// take renderer, so each is the desktop's take of its span, bit for bit.
// A take is had (read, decoded) when its span is played and it is not there
// already; it is kept while a voice plays it or it rings, and dropped then.
// The first play's take, where its source can make it again, is let go
// behind the play as it goes: a second play of that span has it made anew.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "audio/midi/midi_song.h"
#include "audio/midi/take.h"
#include "audio/midi/tune_sound.h"

namespace belvo::midi {

// Which tune takes belong to: a hash of everything in the song that its
// sound depends on (the division, the events, the tempo changes, the end).
uint64_t SongFingerprint(const MidiSong& song);

// The key takes are kept under (the takes file's `song`): the song's
// fingerprint and the renderer's settings that shape its sound (rate, gain,
// reverb and chorus, the tails), so that takes of another tune, or of the
// same tune rendered otherwise, are never played for it.
uint64_t TakesKey(const MidiSong& song);

// Where a take's frames come from: there at once (the page's, in memory),
// or made in the background when its span is played (the native
// programs', decoded from FLAC). Called on the card's thread and the
// output's.
class TakeSource {
 public:
  virtual ~TakeSource() = default;
  // Its span is played: the take is to be there soon.
  virtual void Prepare() {}
  // The take; null while it is being made (`pending` set), or when it cannot
  // be had (the play is silence of its length). With `wait`, waits for it.
  virtual std::shared_ptr<const TuneTake> Have(bool wait, bool& pending) = 0;
  // As Have, for a play that would let go of the take's frames as it plays
  // them (TakeVoice::LetGoOfWhatIsPlayed); `lets_go` tells whether it may:
  // only a source that can make the take again allows it, and only for a
  // take no other play holds. A later play of the span has it made anew.
  virtual std::shared_ptr<const TuneTake> HaveForOnePlay(bool wait, bool& pending, bool& lets_go) {
    lets_go = false;
    return Have(wait, pending);
  }
};

// A take known by its span and length, its frames had from its source.
struct PrerenderedTake {
  uint64_t from_tick = 0;
  uint64_t to_tick = 0;
  int64_t play_frames = 0;
  std::shared_ptr<TakeSource> source;
};

class PrerenderedTuneSound : public TuneSound {
 public:
  // What plays the spans without a take (made when one is first played);
  // null without one, or when it cannot be made.
  using SpansWithoutTakes = std::function<std::unique_ptr<TuneSound>()>;

  // The takes of `song` in a takes file; null, with `why`, when the bytes are
  // not a takes file or hold another tune's takes.
  static std::unique_ptr<PrerenderedTuneSound> Open(std::shared_ptr<const MidiSong> song,
                                                    std::span<const uint8_t> takes_file, NoTuneSound& why);
  PrerenderedTuneSound(std::shared_ptr<const MidiSong> song, std::vector<std::shared_ptr<const TuneTake>> takes);
  PrerenderedTuneSound(std::shared_ptr<const MidiSong> song, std::vector<PrerenderedTake> takes,
                       SpansWithoutTakes without = nullptr);

  Play PlayOn(uint64_t from, uint64_t to, audio::Output& output) override;

 private:
  const std::shared_ptr<const MidiSong> song_;
  std::map<std::pair<uint64_t, uint64_t>, PrerenderedTake> takes_;
  const std::shared_ptr<TuneEchoes> echoes_;  // the device's voices' own
  SpansWithoutTakes without_;
  std::unique_ptr<TuneSound> without_sound_;
  bool without_tried_ = false;
  // The sound's first play with a take, an intro the tune is not looped
  // back to (the card's), is played once: its take is let go as it plays.
  bool first_take_played_ = false;
};

}  // namespace belvo::midi
