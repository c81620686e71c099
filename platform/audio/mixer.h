// The mixer: the voices playing now, each in a named slot, added together.
//
// A slot is a kind of sound: "wave" for PlaySoundA, another for the MIDI
// melody. Starting a voice in a slot cuts off the one still playing there;
// voices in different slots play together. Voices are started and stopped
// from the card's thread and rendered from the output's thread.
//
// The lock rule: the lock guards the list of playing voices and nothing else.
// A voice is handed in already made, is rendered under the lock (so that Play
// cannot take it away in the middle of its Render), and is never destroyed
// under it: a voice that leaves the list, cut off by Play, stopped, or
// finished in Render, is moved out inside the critical section and destroyed
// after the lock is released, on the thread that took it out. So a voice's
// destructor may take its time (a synthesizer shutting down) without holding
// up the other thread, and may ask the mixer for its state. A voice's Render
// runs under the lock and must not call the mixer.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "audio/voice.h"

namespace belvo::audio {

inline constexpr std::string_view kWaveSlot = "wave";

class Mixer {
 public:
  // Starts `voice` in `slot` from its beginning; a null voice stops the slot.
  void Play(std::string_view slot, std::unique_ptr<Voice> voice);
  void Stop(std::string_view slot);
  bool IsPlaying(std::string_view slot) const;
  bool IsSilent() const;

  // The next `frames` frames of the mix, interleaved stereo at kMixRate;
  // silence where nothing plays. The 16-bit form is clipped to its range.
  // One thread renders (the output's); voices that finish are dropped there,
  // after the lock is released. The float form says whether any voice
  // played (else `out` is all silence).
  bool Render(float* out, size_t frames);
  void Render(int16_t* out, size_t frames);

 private:
  struct Playing {
    std::string slot;
    std::unique_ptr<Voice> voice;
  };
  // Takes the slot's voice out, so that it is destroyed outside the lock.
  std::unique_ptr<Voice> TakeLocked(std::string_view slot);
  // Renders every voice into `out` and hands back those that finished.
  std::vector<std::unique_ptr<Voice>> RenderLocked(float* out, size_t frames);

  mutable std::mutex lock_;
  std::vector<Playing> playing_;
  std::vector<float> voice_buffer_;
  std::vector<float> mix_buffer_;
};

}  // namespace belvo::audio
