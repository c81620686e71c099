// Where the process's sound goes: a sound device, or a tape on the display's
// virtual clock. Each output owns the mixer it plays; the executable sets one
// output at start-up. Without one, sounds are not heard.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "audio/mixer.h"
#include "audio/voice.h"

namespace belvo::audio {

// The card's clock as an output with a thread of its own is given it when
// it is made: the time on the display's clock, and the wake of the card's
// waiting GetMessageA. Both are called on the output's thread, so what they
// use must outlive the output and be safe there; the output reads no global
// state of the card's thread.
struct Clock {
  std::function<int64_t()> now_ms;
  std::function<void()> wake;
};

// When a play's end is heard on an output with a clock of its own (a sound
// device): set on the output's thread once the end has been rendered.
struct HeardEnd {
  std::atomic<int64_t> at_ms{-1};         // on the output's Clock; -1 until known
  std::atomic<int64_t> stream_frame{-1};  // the output's frame count there
};

class Output {
 public:
  virtual ~Output() = default;

  // Whether what plays is heard (or recorded); an output without a device
  // is not, and a caller reports the sound as not played.
  virtual bool Audible() = 0;

  // Starts `voice` in `slot` now, cutting off the slot's voice.
  virtual void Play(std::string_view slot, std::unique_ptr<Voice> voice) = 0;
  // The same, and the moment at which the voice's frame `end_frame` (from
  // its start) will have been heard. Null: the output has no clock of its
  // own, and the end is due `end_frame` frames after now on the display's.
  virtual std::shared_ptr<const HeardEnd> PlayWithEnd(std::string_view slot, std::unique_ptr<Voice> voice,
                                                      int64_t end_frame) {
    (void)end_frame;
    Play(slot, std::move(voice));
    return nullptr;
  }
  virtual void Stop(std::string_view slot) = 0;
  // A device keeps its own time and never waits for a voice: a voice not
  // ready yet renders silence there. Elsewhere (a tape on the display's
  // clock) a voice may wait, and the tape comes out the same every run.
  virtual bool RunsOnItsOwnClock() const { return false; }
  // Whether a play begun now is heard (or recorded) from the start: not on a
  // device that is not open yet, or not at all. Work that only spares a
  // later repeat its synthesis is left until it is.
  virtual bool HeardNow() { return true; }
  // Whether the voices played here are ever rendered: not on a tape that
  // keeps nothing, where what a voice would cost to make is spared.
  virtual bool RendersVoices() { return true; }
  virtual bool IsPlaying(std::string_view slot) = 0;
};

// The output stays the caller's; it must outlive its use (nullptr: none).
void SetOutput(Output* output);
Output* CurrentOutput();

}  // namespace belvo::audio
