// The mix as a sound device plays it: a tape that runs only while the
// device takes frames from it, its position the frames taken so far. The
// outputs to a device (SDL's on the desktop, the page's Web Audio) own one.
//
// The end of a play is heard when the device has taken the play's last
// frame and played what it held before (the delay the device gives with
// each buffer it takes); that moment is told on the clock the tape is made
// with, which is woken then. A play that follows its slot's heard end
// within a quarter of a second of the tape continues from that end, so the
// loop seam is where the tape says, whatever the device's latency.
//
// Voices are started and stopped on the card's thread; Render runs on the
// device's (SDL's callback thread, or the page's one thread in its audio
// callback) and calls the clock there.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

#include "audio/mixer.h"
#include "audio/output.h"
#include "audio/voice.h"

namespace belvo::audio {

class DeviceTape {
 public:
  explicit DeviceTape(Clock clock) : clock_(std::move(clock)) {}
  DeviceTape(const DeviceTape&) = delete;
  DeviceTape& operator=(const DeviceTape&) = delete;

  // As Output's: a voice starts at the tape's position (a null one stops
  // the slot); with an end, its frame `end_frame` is told when heard.
  void Play(std::string_view slot, std::unique_ptr<Voice> voice);
  std::shared_ptr<const HeardEnd> PlayWithEnd(std::string_view slot, std::unique_ptr<Voice> voice, int64_t end_frame);
  void Stop(std::string_view slot) { mixer_.Stop(slot); }
  bool IsPlaying(std::string_view slot) { return mixer_.IsPlaying(slot); }

  // The device takes the next `frames` frames; the first of them is heard
  // `heard_after_frames` frames from now (what the device holds before it).
  void Render(int16_t* out, size_t frames, int64_t heard_after_frames);
  // Frames the device has taken so far: the tape's position.
  uint64_t frames_rendered() const { return frames_rendered_.load(); }

 private:
  class TapeVoice;
  std::unique_ptr<Voice> OnTape(std::string_view slot, std::unique_ptr<Voice> voice, int64_t end_frame,
                                std::shared_ptr<HeardEnd> end);

  const Clock clock_;  // read on the device's thread
  Mixer mixer_;
  std::atomic<uint64_t> frames_rendered_{0};
  std::atomic<int64_t> render_started_ms_{0};   // when the device last took frames
  std::atomic<int64_t> heard_after_frames_{0};  // what the device held before them

  std::mutex ends_lock_;
  std::map<std::string, std::shared_ptr<HeardEnd>, std::less<>> last_ends_;  // each slot's latest play with an end
};

}  // namespace belvo::audio
