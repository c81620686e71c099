// One FluidSynth synthesizer with a General MIDI SoundFont: 16 channels,
// float stereo at the mixer's rate, reverb and chorus on.
//
// A device's is made when it opens, on a thread of its own (device_synth.h).
// From then on only the voice that plays it calls it, on the output's thread,
// one call at a time (the mixer renders under its lock), until the device
// closes.
//
// The SoundFont's samples are loaded on demand, so only the instruments of
// the tune stay in memory; they are pinned when the synthesizer is made, so
// that no program change while playing has to read the disk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "audio/midi/midi_chase.h"
#include "audio/voice.h"
#include "formats/smf.h"

typedef struct _fluid_hashtable_t fluid_settings_t;
typedef struct _fluid_synth_t fluid_synth_t;

namespace belvo::midi {

using formats::MidiEvent;
using formats::SmfFile;
using formats::TempoChange;

struct FluidSynthLibrary;

class MidiSynth {
 public:
  // A play's tail: after its last note has faded the reverb is heard for a
  // second more, and a note that never fades is cut 5 s after the end.
  static constexpr int64_t kReverbFrames = audio::kMixRate;
  static constexpr int64_t kLongestTail = 5 * audio::kMixRate;
  // Clearly heard, and never clipped, not even with the kiss on top: on
  // TimGM6mb the card's tune has an RMS of 0.045 and peaks at 0.30 of full
  // scale, and with the kiss (which peaks at 0.71) added at any moment the
  // sum stays under 0.98.
  static constexpr double kGain = 0.55;
  static constexpr bool kReverb = true;
  static constexpr bool kChorus = true;

  // Null, with `problem`, when FluidSynth cannot start or the SoundFont does not load.
  static std::unique_ptr<MidiSynth> Create(const std::string& soundfont, const SmfFile& song, std::string& problem);
  ~MidiSynth();
  MidiSynth(const MidiSynth&) = delete;
  MidiSynth& operator=(const MidiSynth&) = delete;

  void Send(const ChannelMessage& message);
  // The bytes between F0 and F7.
  void SendSysEx(std::span<const uint8_t> body);
  // Pedals up and every note let go; the notes fade as they would.
  void ReleaseAll();
  // Every channel as after power-on (programs, controllers, pitch bend range),
  // its notes let go rather than cut: what still rings fades out.
  void ResetChannels();
  // Every sound cut at once, as if long gone: for notes that never fade.
  void Silence();
  // `frames` interleaved stereo frames, full scale 1.0.
  void Render(float* out, size_t frames);
  // Whether a note is still sounding (its release included).
  bool Sounding();
  // Whether anything may still be heard: a note, or the reverb of the last
  // one (within kReverbFrames of rendering after it faded).
  bool Ringing() const { return quiet_frames_ < kReverbFrames; }

 private:
  MidiSynth() = default;
  void PinPresetsOf(const SmfFile& song);

  const FluidSynthLibrary* fs_ = nullptr;
  fluid_settings_t* settings_ = nullptr;
  fluid_synth_t* synth_ = nullptr;
  int font_ = -1;
  int64_t quiet_frames_ = kReverbFrames;  // rendered since a note last sounded; never sounded: as long gone
};

}  // namespace belvo::midi
