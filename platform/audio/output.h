// Where the process's sound goes: a sound device, or a tape on the display's
// virtual clock. Each output owns the mixer it plays; the executable sets one
// output at start-up. Without one, sounds are not heard.
#pragma once

#include <memory>
#include <string_view>

#include "audio/mixer.h"
#include "audio/voice.h"

namespace belvo::audio {

class Output {
 public:
  virtual ~Output() = default;

  // Whether what plays is heard (or recorded); an output without a device
  // is not, and a caller reports the sound as not played.
  virtual bool Audible() = 0;

  // Starts `voice` in `slot` now, cutting off the slot's voice.
  virtual void Play(std::string_view slot, std::unique_ptr<Voice> voice) = 0;
  virtual void Stop(std::string_view slot) = 0;
  virtual bool IsPlaying(std::string_view slot) = 0;
};

// The output stays the caller's; it must outlive its use (nullptr: none).
void SetOutput(Output* output);
Output* CurrentOutput();

}  // namespace belvo::audio
