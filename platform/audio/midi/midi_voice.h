// One play of a tune as a voice of the mixer: from one tick to another, on
// the device's synthesizer.
//
// The voice keeps its own frame counter from its first rendered frame, the
// play's start; each event goes to the synthesizer when the counter reaches
// its time on the tempo map, so a play lasts exactly its length in frames
// whenever the mixer asks. (FluidSynth takes an event in at the start of its
// next 64-frame block: 1.5 ms at most.) The first frame brings the channels
// to the chased state; at the end every note is let go, and the voice goes
// on for the release and the reverb, then finishes.
//
// A new play is a new voice on the same synthesizer: it takes over the slot
// in the mixer, and what the old one left ringing fades out under it; what
// an earlier play's take still has ringing (take.h) the voice carries.
//
// Until the device's synthesizer has been made the voice renders silence
// that comes before its start, or, where it may wait, waits for it. Without
// a synthesizer the play is silence of its length.
#pragma once

#include <cstdint>
#include <memory>

#include "audio/midi/midi_chase.h"
#include "audio/midi/midi_song.h"
#include "audio/midi/device_synth.h"
#include "audio/midi/midi_synth.h"
#include "audio/midi/take.h"
#include "audio/voice.h"

namespace belvo::midi {

class MidiVoice : public audio::Voice {
 public:
  // The events at ticks from `from` up to, not including, `to`.
  // `echoes` may be null (a play that carries nothing).
  MidiVoice(std::shared_ptr<DeviceSynth> synth, std::shared_ptr<const MidiSong> song, uint64_t from, uint64_t to,
            bool may_wait, std::shared_ptr<TuneEchoes> echoes);

  size_t Render(float* out, size_t frames) override;
  void Skip(size_t frames) override;
  int64_t LeadIn() const override { return lead_in_; }

  // Frames from the start to the end of the play.
  int64_t play_frames() const { return end_frame_; }

 private:
  // The synthesizer, once it is there; null while it is made or when it failed.
  MidiSynth* Synth();
  size_t RenderOwn(float* out, size_t frames);
  size_t RenderSilentPlay(float* out, size_t frames);
  void Start(MidiSynth& synth);
  int64_t FrameOf(size_t event) const;
  size_t RenderTail(MidiSynth& synth, float* out, size_t frames);

  std::shared_ptr<DeviceSynth> synth_;
  const bool may_wait_;
  std::shared_ptr<TuneEchoes> echoes_;
  bool begun_ = false;
  int64_t lead_in_ = 0;
  std::shared_ptr<const MidiSong> song_;
  uint64_t from_;
  Chase chase_;
  size_t next_event_;
  size_t end_event_;
  int64_t end_frame_;
  int64_t frame_ = 0;
  bool started_ = false;
  bool ended_ = false;
  int64_t quiet_since_ = -1;  // the frame the synthesizer fell silent after the end
};

}  // namespace belvo::midi
