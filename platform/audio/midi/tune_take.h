// Takes: the rendered sound of one play of a tune, kept so that a repeat of
// the play costs a copy instead of a synthesis.
//
// A take is what a play (from one tick to another, the channels chased to
// its start) sounds like on a synthesizer fresh from its SoundFont: its
// frames proper and then its tail, the released notes and the reverb. It is
// rendered once, on a thread of its own with a synthesizer of its own (once
// the card's thread is idle: background_job.h), while
// the first play of it sounds on the device's synthesizer; every later play
// of it is that take, and the take of one play rings out under the next as
// a tail on the device's synthesizer would.
//
// Takes are kept as 16-bit samples, which is what every output plays: a
// take alone comes out exactly as rendered, and mixed with the kiss it is
// within one step of 16 bits (-90 dBFS) of the sum of the two in floating
// point. A device keeps at most 10 MB of them (the card's tune, 22.7 s with
// its 5-s tail, takes 4.9 MB); a play longer than that is synthesized each
// time.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "audio/midi/background_job.h"
#include "audio/midi/midi_song.h"
#include "audio/midi/take.h"

namespace belvo::midi {

// Renders the take of the play from `from` to `to` (ticks) of `song`; null
// when the SoundFont does not load or `stop` is set meanwhile.
std::shared_ptr<const TuneTake> RenderTake(const std::string& soundfont, std::shared_ptr<const MidiSong> song,
                                           uint64_t from, uint64_t to, const std::atomic<bool>& stop);

// The takes of one device, rendered in the background as their plays are
// first asked for.
class TakeStore {
 public:
  static constexpr size_t kBudgetBytes = 10'000'000;

  // `first` (if any) runs before each take is rendered, on its thread: the
  // device's synthesizer is waited for, so that two SoundFonts never load at
  // once (each takes its memory and the memory map's lock for a while).
  TakeStore(std::string soundfont, std::shared_ptr<const MidiSong> song, size_t budget_bytes = kBudgetBytes,
            std::function<void()> first = nullptr);
  // Stops a take being rendered, and waits for it.
  ~TakeStore();
  TakeStore(const TakeStore&) = delete;
  TakeStore& operator=(const TakeStore&) = delete;

  // The take of the play if it is there. Otherwise null, and with `render`
  // the take is rendered from now on (once, if it fits in the budget); with
  // `wait`, a take that is being rendered is waited for.
  std::shared_ptr<const TuneTake> Find(uint64_t from, uint64_t to, bool wait, bool render = true);

  // What the kept takes hold, in bytes.
  size_t KeptBytes();

 private:
  using Key = std::pair<uint64_t, uint64_t>;
  struct Entry {
    std::shared_ptr<BackgroundJob<std::shared_ptr<const TuneTake>>> take;
    size_t bytes = 0;  // the most it can take, until it is there
    uint64_t last_use = 0;
  };
  // Drops the least recently used takes that are there until `bytes` more fit.
  bool MakeRoomLocked(size_t bytes);

  const std::string soundfont_;
  const std::shared_ptr<const MidiSong> song_;
  const size_t budget_bytes_;
  const std::function<void()> first_;
  std::atomic<bool> stop_{false};
  std::mutex lock_;
  std::map<Key, Entry> entries_;
  uint64_t uses_ = 0;
};

}  // namespace belvo::midi
