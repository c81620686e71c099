// A device's synthesizer, made on a thread of its own (background_job.h):
// loading a SoundFont takes tens of milliseconds, which the card's first
// frame does not wait for. Nothing is loaded until a play is heard: the
// load starts when the card's thread is idle after a play on an output that
// hears it now (Expect), or when a voice first renders on it (a device that
// opened since), and never for plays nobody hears.
// The device opens at once; its first play starts when the synthesizer is
// there (a few milliseconds late on a sound device, on time on a tape that
// waits for it).
#pragma once

#include <memory>
#include <string>

#include "audio/midi/background_job.h"
#include "audio/midi/midi_synth.h"

namespace belvo::midi {

class DeviceSynth {
 public:
  // The synthesizer for `song` from `soundfont`, made when first asked for
  // (Ready, Wait) or expected. When that fails, the reason is told once (as
  // the card's stderr line) and every play on the device is silence of its
  // length.
  static std::shared_ptr<DeviceSynth> Load(std::string soundfont, const SmfFile& song);
  // One already made.
  static std::shared_ptr<DeviceSynth> Of(std::shared_ptr<MidiSynth> synth);

  // Starts making it when the card's thread is next idle: a play is heard.
  void Expect() const;
  // Starts making it now (a voice renders on it).
  void Start() const;
  // The synthesizer if it is there; null while it is being made, or when it failed.
  MidiSynth* Ready() const;
  // Waits for it; null when it failed.
  MidiSynth* Wait() const;
  // Whether it is still being made.
  bool Loading() const;

 private:
  std::shared_ptr<BackgroundJob<std::shared_ptr<MidiSynth>>> synth_;
};

}  // namespace belvo::midi
