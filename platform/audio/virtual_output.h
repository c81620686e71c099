// The output of the headless display: no device, a tape on the display's
// clock instead.
//
// Each change (a voice started or stopped) first brings the tape up to the
// display's now by rendering the mixer, so every voice starts at the virtual
// moment its call happened. The run's mix can then be had for any span, or
// written to a WAVE file. The tape holds the mix from 0 up to the latest
// moment asked for, 176 400 bytes a second.
//
// Rendering costs: a run that does not keep its sound is made unrecorded,
// where sounds still play for their callers but no voice is ever rendered.
// An inaudible tape stands for a machine without a sound device.
#pragma once

#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "core/display.h"
#include "audio/mixer.h"
#include "audio/output.h"

namespace belvo::audio {

class VirtualOutput : public Output {
 public:
  enum class Mode {
    kRecording,   // every voice is rendered onto the tape
    kUnrecorded,  // audible, but only which slots play is kept: a slot plays until stopped or replaced
    kInaudible,   // not a sound output: Audible() says false and nothing is kept
  };

  explicit VirtualOutput(DisplayBackend& display, Mode mode = Mode::kRecording);

  bool Audible() override { return mode_ != Mode::kInaudible; }
  // An unrecorded tape hears nothing and renders nothing: nothing is made
  // for a repeat (no take) nor for the play itself.
  bool HeardNow() override { return mode_ == Mode::kRecording; }
  bool RendersVoices() override { return mode_ == Mode::kRecording; }
  void Play(std::string_view slot, std::unique_ptr<Voice> voice) override;
  void Stop(std::string_view slot) override;
  bool IsPlaying(std::string_view slot) override;

  // Interleaved stereo frames at kMixRate for [start_ms, end_ms) of the
  // display's clock (silence unless recording). The tape never runs
  // backwards: once a span past the clock has been rendered, a later change
  // starts at the end of the tape.
  std::vector<int16_t> RenderTo(int64_t start_ms, int64_t end_ms);
  // The mix from 0 to `end_ms` as a WAVE file.
  bool WriteMix(const std::string& path, int64_t end_ms, std::string& error);

  static int64_t FrameAt(int64_t ms) { return ms * kMixRate / 1000; }

 private:
  void AdvanceLocked(int64_t frame);

  DisplayBackend& display_;
  const Mode mode_;
  std::mutex lock_;
  Mixer mixer_;
  std::vector<int16_t> tape_;                            // from frame 0
  std::set<std::string, std::less<>> unrecorded_slots_;  // what plays, when not recording
};

}  // namespace belvo::audio
