#include "audio/pulse_stream.h"

#include <sys/eventfd.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>

namespace belvo::audio {
namespace {

constexpr int kBytesPerFrame = kMixChannels * sizeof(int16_t);
// What the stream holds ahead of what is heard, and the least it writes at
// a time: the server's cost falls with both (at 46 ms it is twenty times
// this one's).
constexpr int64_t kQueueFrames = kMixRate * 2;
constexpr int64_t kChunkFrames = kMixRate / 2;
// The stream sleeps until the queue has fallen to where the next render is
// due (a chunk and its rounding up to whole steps: 511 ms), and at most
// this long, so that a server whose clock drifts from this machine's is
// looked at again soon enough.
constexpr int kLongestWaitMs = 1000;
// While a voice is still getting ready (the tune's synthesizer loading), and
// before the first render, the queue is as short as SDL's buffer, so the
// voice's first sound is not put off by it.
constexpr int64_t kShortQueueFrames = 2048;
// The tape is rendered in whole steps of SDL's buffer, so a play that
// follows an end starts on the same frame of a step as on SDL's device, and
// the synthesizer under it (which takes its events at the start of each of
// its 64-frame blocks) is in the same step as there.
constexpr int64_t kStepFrames = 2048;
// A play starts this far past what is being heard: the time to render and
// write over the queue before the server reaches it.
constexpr int64_t kRewriteMarginFrames = kMixRate * 30 / 1000;
// The tape keeps what it rendered for the queue, and a little more.
constexpr size_t kKeptFrames = kQueueFrames + kChunkFrames + kMixRate / 4;

}  // namespace

std::unique_ptr<PulseStream> PulseStream::Open(DeviceTape& tape, std::string& problem) {
  const PulseLibrary* pa = Pulse(&problem);
  if (pa == nullptr) return nullptr;
  std::unique_ptr<PulseStream> stream(new PulseStream(*pa, tape));
  if (!stream->Connect(problem)) return nullptr;
  return stream;
}

bool PulseStream::Connect(std::string& problem) {
  origin_ = static_cast<int64_t>(tape_.frames_rendered());
  const int wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wake >= 0)
    wake_ = std::shared_ptr<const int>(new int(wake), [](const int* fd) {
      close(*fd);
      delete fd;
    });
  loop_ = pa_.threaded_mainloop_new();
  if (loop_ == nullptr || !wake_) {
    problem = "no PulseAudio main loop";
    return false;
  }
  pa_mainloop_api* api = pa_.threaded_mainloop_get_api(loop_);
  context_ = pa_.context_new(api, "belvo3");
  if (context_ == nullptr) {
    problem = "no PulseAudio context";
    return false;
  }
  pa_.context_set_state_callback(context_, &PulseStream::OnContextState, this);
  if (pa_.context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
    problem = pa_.strerror(pa_.context_errno(context_));
    return false;
  }
  pa_.threaded_mainloop_lock(loop_);
  if (pa_.threaded_mainloop_start(loop_) < 0) {
    pa_.threaded_mainloop_unlock(loop_);
    problem = "the PulseAudio main loop does not start";
    return false;
  }
  pa_context_state_t state;
  while ((state = pa_.context_get_state(context_)) != PA_CONTEXT_READY && PA_CONTEXT_IS_GOOD(state))
    pa_.threaded_mainloop_wait(loop_);
  if (state != PA_CONTEXT_READY) {
    problem = pa_.strerror(pa_.context_errno(context_));
    pa_.threaded_mainloop_unlock(loop_);
    return false;
  }
  const pa_sample_spec format{PA_SAMPLE_S16NE, kMixRate, kMixChannels};
  block_frames_ = std::max<size_t>(pa_.context_get_tile_size(context_, &format) / kBytesPerFrame, 1);
  stream_ = pa_.stream_new(context_, "belvo3", &format, nullptr);
  if (stream_ == nullptr) {
    problem = pa_.strerror(pa_.context_errno(context_));
    pa_.threaded_mainloop_unlock(loop_);
    return false;
  }
  pa_.stream_set_state_callback(stream_, &PulseStream::OnStreamState, this);
  pa_buffer_attr attr{};
  attr.maxlength = static_cast<uint32_t>(-1);
  attr.tlength = static_cast<uint32_t>(kQueueFrames * kBytesPerFrame);
  attr.prebuf = static_cast<uint32_t>(2048 * kBytesPerFrame);  // plays as soon as the first chunk is there
  attr.minreq = static_cast<uint32_t>(kChunkFrames * kBytesPerFrame);
  attr.fragsize = static_cast<uint32_t>(-1);
  // The timing is asked for at each Feed (AskTiming), not by libpulse's own
  // updates, which follow every write with half a dozen round trips to the
  // server within a second.
  const auto flags =
      static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_NOT_MONOTONIC);
  tape_.KeepQueued(kKeptFrames, [wake = wake_] {
    uint64_t one = 1;
    if (write(*wake, &one, sizeof one) < 0) return;  // a wake already pending is enough
  });
  pa_stream_state_t stream_state = PA_STREAM_UNCONNECTED;
  if (pa_.stream_connect_playback(stream_, nullptr, &attr, flags, nullptr, nullptr) == 0) {
    while ((stream_state = pa_.stream_get_state(stream_)) != PA_STREAM_READY && PA_STREAM_IS_GOOD(stream_state))
      pa_.threaded_mainloop_wait(loop_);
  }
  if (stream_state != PA_STREAM_READY) {
    problem = pa_.strerror(pa_.context_errno(context_));
    pa_.threaded_mainloop_unlock(loop_);
    return false;
  }
  wake_event_ = api->io_new(api, *wake_, PA_IO_EVENT_INPUT, &PulseStream::OnWake, this);
  Feed();
  ArmTimer();
  pa_.threaded_mainloop_unlock(loop_);
  return true;
}

PulseStream::~PulseStream() {
  if (loop_ != nullptr) pa_.threaded_mainloop_stop(loop_);  // the thread ends; nothing runs on it after
  pa_mainloop_api* api = loop_ != nullptr ? pa_.threaded_mainloop_get_api(loop_) : nullptr;
  if (timer_ != nullptr) api->time_free(timer_);
  if (wake_event_ != nullptr) api->io_free(wake_event_);
  if (stream_ != nullptr) {
    pa_.stream_disconnect(stream_);
    pa_.stream_unref(stream_);
  }
  if (context_ != nullptr) {
    pa_.context_disconnect(context_);
    pa_.context_unref(context_);
  }
  if (loop_ != nullptr) pa_.threaded_mainloop_free(loop_);
  tape_.StopKeeping();
}

void PulseStream::OnContextState(pa_context* context, void* self) {
  auto* stream = static_cast<PulseStream*>(self);
  if (!PA_CONTEXT_IS_GOOD(stream->pa_.context_get_state(context))) stream->lost_ = true;
  stream->pa_.threaded_mainloop_signal(stream->loop_, 0);
}

void PulseStream::OnStreamState(pa_stream* s, void* self) {
  auto* stream = static_cast<PulseStream*>(self);
  if (!PA_STREAM_IS_GOOD(stream->pa_.stream_get_state(s))) stream->lost_ = true;
  stream->pa_.threaded_mainloop_signal(stream->loop_, 0);
}

void PulseStream::ArmTimer() {
  pa_mainloop_api* api = pa_.threaded_mainloop_get_api(loop_);
  const int64_t wait_ms = std::clamp<int64_t>((due_after_frames_ * 1000 + kMixRate - 1) / kMixRate, 1, kLongestWaitMs);
  timeval when{};
  gettimeofday(&when, nullptr);
  when.tv_usec += static_cast<long>(wait_ms * 1000);
  when.tv_sec += when.tv_usec / 1000000;
  when.tv_usec %= 1000000;
  if (timer_ == nullptr) {
    timer_ = api->time_new(api, &when, &PulseStream::OnTimer, this);
  } else {
    api->time_restart(timer_, &when);
  }
}

void PulseStream::OnTimer(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* self) {
  auto* stream = static_cast<PulseStream*>(self);
  stream->Feed();
  stream->ArmTimer();
}

void PulseStream::OnWake(pa_mainloop_api*, pa_io_event*, int fd, pa_io_event_flags_t, void* self) {
  uint64_t count = 0;
  if (read(fd, &count, sizeof count) < 0) return;
  auto* stream = static_cast<PulseStream*>(self);
  stream->Feed();
  stream->ArmTimer();  // what was rendered, and so when the next render is due, may have changed
}

// What is heard between two answers is interpolated on this machine's clock.
void PulseStream::AskTiming() {
  if (asking_timing_) return;
  pa_operation* asked = pa_.stream_update_timing_info(
      stream_, [](pa_stream*, int, void* self) { static_cast<PulseStream*>(self)->asking_timing_ = false; }, this);
  if (asked == nullptr) return;
  asking_timing_ = true;
  pa_.operation_unref(asked);
}

int64_t PulseStream::HeardFrame() {
  pa_usec_t played = 0;
  if (pa_.stream_get_time(stream_, &played) < 0) return 0;
  return origin_ + static_cast<int64_t>(played * kMixRate / 1000000);
}

void PulseStream::Write(const int16_t* frames, size_t count, int64_t at_frame) {
  if (count == 0 || lost_) return;
  if (pa_.stream_write(stream_, frames, count * kBytesPerFrame, nullptr, (at_frame - origin_) * kBytesPerFrame,
                       PA_SEEK_ABSOLUTE) < 0)
    lost_ = true;
}

// A write takes blocks from the client's memory pool, shared with the
// server, and each block used is as resident as the most it was ever filled
// with: what is written over the queue goes in whole blocks, as the queue's
// top-ups do, not in as many blocks as the tape's chunks.
void PulseStream::GatherRewritten(const int16_t* frames, size_t count, int64_t at_frame) {
  while (count > 0) {
    if (rewritten_.empty()) {
      rewritten_.reserve(block_frames_ * kMixChannels);
      rewritten_at_ = at_frame;
    }
    const size_t take = std::min(count, block_frames_ - rewritten_.size() / kMixChannels);
    rewritten_.insert(rewritten_.end(), frames, frames + take * kMixChannels);
    frames += take * kMixChannels;
    count -= take;
    at_frame += static_cast<int64_t>(take);
    if (rewritten_.size() == block_frames_ * kMixChannels) FlushRewritten();
  }
}

void PulseStream::FlushRewritten() {
  Write(rewritten_.data(), rewritten_.size() / kMixChannels, rewritten_at_);
  rewritten_.clear();
}

// How much the stream holds ahead of `heard`, and how far the queue may
// fall below that before it is topped up: two seconds in half-second chunks;
// SDL's buffer while the queue is kept short; and before a play's end, no
// further than a little past it.
PulseStream::QueueGoal PulseStream::Goal(int64_t heard, int64_t position) {
  const bool kept_short = position == origin_ || tape_.GettingReady() || tape_.AfterAnEnd();
  QueueGoal goal{kept_short ? kShortQueueFrames : kQueueFrames, kept_short ? 1 : kChunkFrames};
  const int64_t next_end = tape_.NextEnd();
  if (next_end >= 0 && heard + goal.target > next_end + kShortQueueFrames) {
    goal.target = std::max<int64_t>(next_end + kShortQueueFrames - heard, kShortQueueFrames);
    goal.least = 1;
  }
  return goal;
}

// The frames to be heard before the queue falls to where Goal tops it up:
// when it has fallen by what lies above target - least, or, with a play's
// end ahead, when what is heard comes near enough to the end for the
// stretch up to it to be rendered, whichever comes first.
int64_t PulseStream::DueAfter(int64_t heard, int64_t position) {
  const QueueGoal goal = Goal(heard, position);
  const int64_t queued = position - heard;
  int64_t due = queued - (goal.target - goal.least);
  const int64_t next_end = tape_.NextEnd();
  if (next_end >= 0 && heard + goal.target <= next_end + kShortQueueFrames)
    due = std::min(due, next_end + kShortQueueFrames - goal.target - heard + 1);
  return std::max<int64_t>(due, 0);
}

// Plays and stops waiting on the tape are written over the queue from just
// past what is heard; then, when the queue has fallen a chunk short, it is
// filled up again. Leaves in due_after_frames_ when to look again.
void PulseStream::Feed() {
  due_after_frames_ = kMixRate * kLongestWaitMs / 1000;
  if (lost_ || pa_.stream_get_state(stream_) != PA_STREAM_READY) return;
  const int64_t heard = HeardFrame();
  auto position = static_cast<int64_t>(tape_.frames_rendered());
  const int64_t from = std::min(heard + kRewriteMarginFrames, position);
  tape_.Rewrite(from, std::max<int64_t>(0, from - heard),
                [this](const int16_t* frames, size_t count, int64_t at) { GatherRewritten(frames, count, at); });
  FlushRewritten();
  const int64_t queued = std::max<int64_t>(0, position - heard);
  const QueueGoal goal = Goal(heard, position);
  if (queued <= goal.target - goal.least) {
    // The queue grows by at most what it holds at each step, each step
    // written as soon as it is rendered: rendering a long stretch of a
    // synthesizer at once would otherwise let a short queue run dry
    // meanwhile. A full queue's chunk is one step.
    for (int64_t have = queued, at = position; have < goal.target;) {
      int64_t frames = std::min(goal.target - have, std::max<int64_t>(have, kStepFrames));
      frames = (frames + kStepFrames - 1) / kStepFrames * kStepFrames;
      const auto count = static_cast<size_t>(frames);
      buffer_.resize(count * kMixChannels);
      tape_.Render(buffer_.data(), count, have);
      Write(buffer_.data(), count, at);
      have += static_cast<int64_t>(count);
      at += static_cast<int64_t>(count);
    }
    position = static_cast<int64_t>(tape_.frames_rendered());
  }
  AskTiming();
  const int64_t heard_now = HeardFrame();
  due_after_frames_ = DueAfter(heard_now, std::max(position, heard_now));
}

}  // namespace belvo::audio
