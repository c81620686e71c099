// The mix as a sound device plays it: a tape that runs only while the
// device takes frames from it, its position the frames taken so far. The
// outputs to a device (SDL's on the desktop, the page's Web Audio) own one.
//
// The end of a play is heard when the device has taken the play's last
// frame and played what it held before (the delay the device gives with
// each buffer it takes); that moment is told on the clock the tape is made
// with, which is woken then. A play that follows its slot's heard end
// within a quarter of a second of its being heard continues from that end, so the
// loop seam is where the tape says, whatever the device's latency.
//
// A device that keeps a long queue and can write over it (a PulseAudio
// stream) has the tape keep what each slot rendered for the frames queued
// (KeepQueued): a play or stop then waits until the device applies it at a
// frame just past what is being heard (Rewrite), and the frames from there
// on are mixed again, the other slots as they were. So the tune may be
// queued a second ahead and a kiss still starts at once.
//
// Voices are started and stopped on the card's thread; Render and Rewrite
// run on the device's (SDL's callback thread, the PulseAudio stream's, or
// the page's one thread in its audio callback) and call the clock there.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "audio/mixer.h"
#include "audio/output.h"
#include "audio/voice.h"

namespace belvo::audio {

class DeviceTape {
 public:
  explicit DeviceTape(Clock clock);
  ~DeviceTape();
  DeviceTape(const DeviceTape&) = delete;
  DeviceTape& operator=(const DeviceTape&) = delete;

  // As Output's: a voice starts at the tape's position (a null one stops
  // the slot); with an end, its frame `end_frame` is told when heard.
  void Play(std::string_view slot, std::unique_ptr<Voice> voice);
  std::shared_ptr<const HeardEnd> PlayWithEnd(std::string_view slot, std::unique_ptr<Voice> voice, int64_t end_frame);
  void Stop(std::string_view slot) { Start(slot, nullptr); }
  bool IsPlaying(std::string_view slot);

  // The device takes the next `frames` frames; the first of them is heard
  // `heard_after_frames` frames from now (what the device holds before it).
  void Render(int16_t* out, size_t frames, int64_t heard_after_frames);
  // Frames the device has taken so far: the tape's position.
  uint64_t frames_rendered() const { return frames_rendered_.load(); }
  // Whether the last render had a voice that was still getting ready (all
  // it gave was silence, Voice::LeadIn): a device does not queue that far
  // ahead, which would put off its first sound by the queue.
  bool GettingReady() const { return getting_ready_.load(); }
  // The frame at which the last render's nearest end of a play falls, past
  // the position (-1: none): a device that queues far ahead stops a little
  // after it, so that what a synthesizer plays on is not rendered on
  // further than a device of short buffers would (the next play continues
  // from that end on the same synthesizer).
  int64_t NextEnd() const { return next_end_.load(); }
  // Whether a play's end has been rendered and is heard, or was less than a
  // quarter of a second ago, with no play in its slot since: the next may
  // come and continue from it.
  bool AfterAnEnd();

  // From now on each slot's last `frames` frames are kept, and plays and
  // stops wait for Rewrite; `waiting` is called (on the card's thread) when
  // one begins to wait. Called while no device renders.
  void KeepQueued(size_t frames, std::function<void()> waiting);
  // Plays and stops start at the tape's position again; those waiting do now.
  void StopKeeping();
  // Takes `count` frames mixed again, the first of them tape frame `at`.
  using RewriteSink = std::function<void(const int16_t* frames, size_t count, int64_t at)>;
  // Applies the plays and stops that wait, at frame `from` (moved into the
  // frames kept, at most the position), and mixes [from, position) again,
  // handing it to `write` in order a chunk at a time; `heard_after_frames`
  // is what the device holds before `from`. The first frame mixed again,
  // or the position when nothing waited.
  int64_t Rewrite(int64_t from, int64_t heard_after_frames, const RewriteSink& write);

 private:
  class TapeVoice;
  struct Track;
  std::unique_ptr<Voice> OnTape(std::string_view slot, std::unique_ptr<Voice> voice, int64_t end_frame,
                                std::shared_ptr<HeardEnd> end, bool& continues);
  void Start(std::string_view slot, std::unique_ptr<Voice> voice,
             bool continues = false);     // now, or when the device rewrites
  Track& TrackOf(std::string_view slot);  // made on first use
  // Mixes `frames` frames (a chunk at most) from tape frame `position` on, keeping them when `kept`.
  void RenderChunk(int16_t* out, size_t frames, int64_t position, size_t kept);
  std::vector<Track*> Tracks();
  int64_t LongestContinuation() const;  // frames after a heard end within which a play continues from it

  const Clock clock_;       // read on the device's thread
  std::mutex tracks_lock_;  // the map, the waiting plays and the keeping; not the voices (each track's mixer)
  std::map<std::string, std::unique_ptr<Track>, std::less<>> tracks_;
  std::map<std::string, std::unique_ptr<Voice>, std::less<>> waiting_;  // a null voice: a stop
  std::set<std::string, std::less<>> continuing_;                       // waiting plays that continue from an end
  size_t kept_frames_ = 0;                                              // 0: plays start at the position
  std::function<void()> on_waiting_;
  std::vector<float> sum_;                // the device's thread's
  std::atomic<int64_t> render_frame_{0};  // the tape frame of what a voice renders now
  std::atomic<bool> getting_ready_{false};
  std::atomic<int64_t> next_end_{-1};
  std::atomic<uint64_t> frames_rendered_{0};
  std::atomic<int64_t> render_started_ms_{0};   // when the device last took frames
  std::atomic<int64_t> heard_after_frames_{0};  // what the device held before them

  std::mutex ends_lock_;
  std::map<std::string, std::shared_ptr<HeardEnd>, std::less<>> last_ends_;  // each slot's latest play with an end
};

}  // namespace belvo::audio
