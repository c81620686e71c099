// A PulseAudio stream that plays a DeviceTape with a long queue: about
// two seconds are written ahead, in chunks of half a second, so the sound
// server wakes a few times a second instead of twenty. A play or stop on
// the tape is applied just past what is being heard, and what the stream
// holds from there is written over (PulseAudio's absolute seek), so the
// kiss starts at once. While a voice is getting ready, and from a play's
// end until just after it is heard, the queue is as short as SDL's buffer:
// the play that follows the end then continues from it on the synthesizer
// just as on SDL's device, and a first sound is not put off by the queue.
//
// The stream has its own thread (libpulse's threaded main loop), on which
// the tape is rendered; it sleeps until the next top-up is due, or until
// the card wakes it with a play or stop. Opened by the sound output's keeper; a stream whose
// server went away is Lost() and is closed and tried again by it.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "audio/device_tape.h"
#include "audio/pulse_library.h"

namespace belvo::audio {

class PulseStream {
 public:
  // Connects to the default server (PULSE_SERVER and the client's
  // configuration, no autospawn) and plays `tape`; null, with `problem`
  // set, when there is no server or it refuses the stream. The tape keeps
  // its queued frames while the stream is open.
  static std::unique_ptr<PulseStream> Open(DeviceTape& tape, std::string& problem);
  // Stops the thread (at once: no drain) and lets the server go.
  ~PulseStream();
  PulseStream(const PulseStream&) = delete;
  PulseStream& operator=(const PulseStream&) = delete;

  bool Lost() const { return lost_.load(); }

 private:
  PulseStream(const PulseLibrary& pa, DeviceTape& tape) : pa_(pa), tape_(tape) {}
  bool Connect(std::string& problem);
  int64_t HeardFrame();  // the tape frame being heard now
  void AskTiming();      // the server's timing, for HeardFrame, asked for once at a time
  void Feed();           // on the stream's thread: rewrites, then tops the queue up
  struct QueueGoal {
    int64_t target;  // frames queued ahead of what is heard
    int64_t least;   // the least a top-up adds
  };
  QueueGoal Goal(int64_t heard, int64_t position);
  int64_t DueAfter(int64_t heard, int64_t position);
  void Write(const int16_t* frames, size_t count, int64_t at_frame);
  // Gathers what a rewrite hands out into writes of a whole block of the
  // client's memory pool each, the last one flushed by FlushRewritten.
  void GatherRewritten(const int16_t* frames, size_t count, int64_t at_frame);
  void FlushRewritten();
  static void OnContextState(pa_context* context, void* self);
  static void OnStreamState(pa_stream* stream, void* self);
  static void OnTimer(pa_mainloop_api* api, pa_time_event* event, const struct timeval* tv, void* self);
  static void OnWake(pa_mainloop_api* api, pa_io_event* event, int fd, pa_io_event_flags_t flags, void* self);
  void ArmTimer();

  const PulseLibrary& pa_;
  DeviceTape& tape_;
  pa_threaded_mainloop* loop_ = nullptr;
  pa_context* context_ = nullptr;
  pa_stream* stream_ = nullptr;
  pa_time_event* timer_ = nullptr;
  pa_io_event* wake_event_ = nullptr;
  std::shared_ptr<const int> wake_;  // an eventfd the card's thread writes when a play waits; closed with its last copy
  std::atomic<bool> lost_{false};
  bool asking_timing_ = false;      // the stream's thread's
  int64_t due_after_frames_ = 0;    // heard frames until Feed is due again (the stream's thread's)
  std::vector<int16_t> buffer_;     // the stream's thread's
  size_t block_frames_ = 0;         // what one block of libpulse's memory pool holds
  std::vector<int16_t> rewritten_;  // a rewrite's frames gathered, a block at most (the stream's thread's)
  int64_t rewritten_at_ = 0;        // the tape frame of its first
  int64_t origin_ = 0;              // the tape's frame at the stream's first
};

}  // namespace belvo::audio
