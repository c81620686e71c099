#include "audio/device_tape.h"

#include <algorithm>
#include <span>
#include <utility>

#include "core/memory_use.h"

namespace belvo::audio {
namespace {

// A play that follows its slot's heard end continues from it when the tape
// is at most this many frames past it, beyond what the device holds: the
// card answering the end's notification at once. Later plays start where
// the tape is.
constexpr int64_t kLongestContinuation = kMixRate / 4;

// A render or a rewrite is mixed this many frames at a time, so that each
// slot's buffers and the sum stay this long (some 93 ms) whatever the
// device takes at once: a long queue is filled a second or more at a time.
constexpr size_t kChunkFrames = 4096;

// What a slot rendered for the frames kept, as the 16 bits the device is
// given: a ring of pages, tape frames [k * kPageFrames, (k + 1) * kPageFrames)
// in page k % pages. A page in which the slot was silent holds nothing, so a
// slot between its plays (the kiss's) holds only the pages it sounded in,
// and those until the ring comes round to them again.
class KeptFrames {
 public:
  static constexpr size_t kPageFrames = 4096;

  // Silence so far, in a ring that holds any `frames` frames in a row.
  void Reset(size_t frames) {
    pages_.clear();
    if (frames != 0) pages_.resize((frames + kPageFrames - 1) / kPageFrames + 1);
  }

  // Keeps `frames` frames from tape frame `at` on; `sounded`: not all silence.
  void Keep(const float* from, size_t frames, int64_t at, bool sounded) {
    if (pages_.empty()) return;
    while (frames > 0) {
      const auto [page, offset, span] = Locate(at, frames);
      if (page.index != at / static_cast<int64_t>(kPageFrames)) {
        page.index = at / static_cast<int64_t>(kPageFrames);
        if (!sounded) {
          Release(page);
        } else {
          std::fill(page.samples.begin(), page.samples.end(), int16_t{0});
        }
      }
      if (sounded && page.samples.empty()) page.samples.assign(kPageFrames * kMixChannels, 0);
      if (!page.samples.empty()) {
        int16_t* into = page.samples.data() + offset * kMixChannels;
        if (sounded) {
          ToSamples16(from, into, span * kMixChannels);
        } else {
          std::fill(into, into + span * kMixChannels, int16_t{0});
        }
      }
      from += span * kMixChannels;
      frames -= span;
      at += static_cast<int64_t>(span);
    }
  }

  // Adds the `frames` frames kept from tape frame `at` on to `sum`.
  void AddTo(float* sum, size_t frames, int64_t at) {
    if (pages_.empty()) return;
    while (frames > 0) {
      const auto [page, offset, span] = Locate(at, frames);
      if (page.index == at / static_cast<int64_t>(kPageFrames) && !page.samples.empty()) {
        const int16_t* kept = page.samples.data() + offset * kMixChannels;
        for (size_t i = 0; i < span * kMixChannels; ++i) sum[i] += static_cast<float>(kept[i]) / 32768.0f;
      }
      sum += span * kMixChannels;
      frames -= span;
      at += static_cast<int64_t>(span);
    }
  }

 private:
  struct Page {
    int64_t index = -1;            // of the tape's pages, the one held
    std::vector<int16_t> samples;  // empty: silence
  };
  struct Place {
    Page& page;
    size_t offset;  // frames into it
    size_t span;    // frames of the run that lie in it
  };
  Place Locate(int64_t at, size_t frames) {
    const auto index = static_cast<size_t>(at) / kPageFrames;
    const size_t offset = static_cast<size_t>(at) % kPageFrames;
    return Place{pages_[index % pages_.size()], offset, std::min(frames, kPageFrames - offset)};
  }
  // The heap would keep a page's memory for reuse; it goes back to the kernel at once.
  static void Release(Page& page) {
    if (page.samples.empty()) return;
    LetPagesGo(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(page.samples.data()),
                                        page.samples.size() * sizeof(int16_t)));
    std::vector<int16_t>().swap(page.samples);
  }

  std::vector<Page> pages_;
};

}  // namespace

// A voice on the tape: tells when its end is heard, and may start as if it
// had started at an earlier frame of the tape (what lies before the tape's
// position then is rendered and dropped, keeping the synthesizer in step).
class DeviceTape::TapeVoice : public Voice {
 public:
  TapeVoice(DeviceTape& tape, std::unique_ptr<Voice> voice, int64_t end_frame, std::shared_ptr<HeardEnd> end,
            int64_t continue_from)
      : tape_(tape),
        voice_(std::move(voice)),
        end_frame_(end_frame),
        end_(std::move(end)),
        continue_from_(continue_from) {}

  size_t Render(float* out, size_t frames) override {
    const int64_t position = tape_.render_frame_.load();  // this buffer's first frame
    if (frame_ == 0 && continue_from_ >= 0) {
      int64_t skip = std::clamp<int64_t>(position - continue_from_, 0, tape_.LongestContinuation());
      voice_->Skip(static_cast<size_t>(skip));
      frame_ += skip;
    }
    size_t got = voice_->Render(out, frames);
    if (voice_->LeadIn() >= frame_ + static_cast<int64_t>(got)) tape_.getting_ready_ = true;
    // Silence the voice rendered while getting ready comes before its end.
    const int64_t end_frame = end_frame_ + voice_->LeadIn();
    if (end_ && end_frame > frame_ + static_cast<int64_t>(got)) {
      const int64_t end_on_tape = position + (end_frame - frame_);
      int64_t next = tape_.next_end_.load();
      while ((next < 0 || end_on_tape < next) && !tape_.next_end_.compare_exchange_weak(next, end_on_tape)) {
      }
    }
    if (end_ && end_->at_ms.load() < 0 && (end_frame <= frame_ + static_cast<int64_t>(got) || got < frames)) {
      int64_t offset = std::clamp<int64_t>(end_frame - frame_, 0, static_cast<int64_t>(got));
      int64_t heard = offset + tape_.heard_after_frames_.load();
      end_->stream_frame = position + offset;
      end_->at_ms = tape_.render_started_ms_.load() + (heard * 1000 + kMixRate - 1) / kMixRate;
      tape_.clock_.wake();  // a waiting GetMessageA looks at its posts again
    }
    frame_ += static_cast<int64_t>(got);
    return got;
  }

 private:
  DeviceTape& tape_;
  std::unique_ptr<Voice> voice_;
  const int64_t end_frame_;
  std::shared_ptr<HeardEnd> end_;
  const int64_t continue_from_;
  int64_t frame_ = 0;  // of the voice, from its start
};

// What each slot rendered for the frames kept, and the voice it plays.
//
// The frames are kept as the 16 bits the device is given. What a take
// renders is exactly k / 32768, so it is kept as it was; a slot whose own
// frames go beyond full scale (a take and the echo it carries) or fall
// between the steps (a live synthesizer) is kept rounded and clipped, and a
// frame mixed again over it (a kiss written over the queue) may differ by
// one step of 16 bits from the same frames mixed at once. The slots that
// start in a rewrite are mixed from their frames as rendered.
struct DeviceTape::Track {
  explicit Track(std::string name) : slot(std::move(name)) {}
  const std::string slot;
  Mixer mixer;                // this slot's voice alone
  KeptFrames kept;            // the frames kept
  std::vector<float> frames;  // a render's frames, the device's thread's
};

DeviceTape::DeviceTape(Clock clock) : clock_(std::move(clock)) {}
DeviceTape::~DeviceTape() = default;

std::unique_ptr<Voice> DeviceTape::OnTape(std::string_view slot, std::unique_ptr<Voice> voice, int64_t end_frame,
                                          std::shared_ptr<HeardEnd> end, bool& continues) {
  int64_t continue_from = -1;
  std::lock_guard guard(ends_lock_);
  auto last = last_ends_.find(slot);
  if (last != last_ends_.end()) {
    int64_t at = last->second->stream_frame.load();
    if (at >= 0 && static_cast<int64_t>(frames_rendered_.load()) - at <= LongestContinuation()) continue_from = at;
    last_ends_.erase(last);
  }
  if (end) last_ends_.emplace(std::string(slot), end);
  continues = continue_from >= 0;
  if (!end && continue_from < 0) return voice;
  return std::make_unique<TapeVoice>(*this, std::move(voice), end_frame, std::move(end), continue_from);
}

void DeviceTape::Play(std::string_view slot, std::unique_ptr<Voice> voice) {
  bool continues = false;
  std::unique_ptr<Voice> on_tape = voice ? OnTape(slot, std::move(voice), 0, nullptr, continues) : nullptr;
  Start(slot, std::move(on_tape), continues);
}

std::shared_ptr<const HeardEnd> DeviceTape::PlayWithEnd(std::string_view slot, std::unique_ptr<Voice> voice,
                                                        int64_t end_frame) {
  auto end = std::make_shared<HeardEnd>();
  bool continues = false;
  std::unique_ptr<Voice> on_tape = OnTape(slot, std::move(voice), end_frame, end, continues);
  Start(slot, std::move(on_tape), continues);
  return end;
}

DeviceTape::Track& DeviceTape::TrackOf(std::string_view slot) {
  auto found = tracks_.find(slot);
  if (found == tracks_.end()) {
    found = tracks_.emplace(std::string(slot), std::make_unique<Track>(std::string(slot))).first;
    found->second->kept.Reset(kept_frames_);
  }
  return *found->second;
}

std::vector<DeviceTape::Track*> DeviceTape::Tracks() {
  std::lock_guard guard(tracks_lock_);
  std::vector<Track*> tracks;
  for (auto& [slot, track] : tracks_) tracks.push_back(track.get());
  return tracks;
}

void DeviceTape::Start(std::string_view slot, std::unique_ptr<Voice> voice, bool continues) {
  std::unique_ptr<Voice> replaced;
  std::function<void()> tell;
  Track* track = nullptr;
  {
    std::lock_guard guard(tracks_lock_);
    track = &TrackOf(slot);
    if (kept_frames_ != 0) {
      auto& waiting = waiting_[std::string(slot)];
      replaced = std::move(waiting);
      waiting = std::move(voice);
      if (continues) {
        continuing_.insert(std::string(slot));
      } else {
        continuing_.erase(std::string(slot));
      }
      tell = on_waiting_;
      track = nullptr;
    }
  }
  if (track != nullptr) track->mixer.Play(slot, std::move(voice));
  if (tell) tell();
  // `replaced`, a play that never started, goes here, outside the lock.
}

bool DeviceTape::IsPlaying(std::string_view slot) {
  Track* track = nullptr;
  {
    std::lock_guard guard(tracks_lock_);
    auto waiting = waiting_.find(slot);
    if (waiting != waiting_.end()) return waiting->second != nullptr;
    auto found = tracks_.find(slot);
    if (found == tracks_.end()) return false;
    track = found->second.get();
  }
  return track->mixer.IsPlaying(slot);
}

// A quarter of a second after the end is heard: the tape is ahead of what
// is heard by what the device held at its last render.
int64_t DeviceTape::LongestContinuation() const { return kLongestContinuation + heard_after_frames_.load(); }

void DeviceTape::KeepQueued(size_t frames, std::function<void()> waiting) {
  std::lock_guard guard(tracks_lock_);
  kept_frames_ = frames;
  on_waiting_ = std::move(waiting);
  for (auto& [slot, track] : tracks_) track->kept.Reset(frames);
}

void DeviceTape::StopKeeping() {
  std::map<std::string, std::unique_ptr<Voice>, std::less<>> waiting;
  {
    std::lock_guard guard(tracks_lock_);
    kept_frames_ = 0;
    on_waiting_ = nullptr;
    waiting.swap(waiting_);
    continuing_.clear();
  }
  for (auto& [slot, voice] : waiting) Start(slot, std::move(voice), false);
}

bool DeviceTape::AfterAnEnd() {
  const int64_t now = clock_.now_ms();
  std::lock_guard guard(ends_lock_);
  for (auto& [slot, end] : last_ends_) {
    const int64_t at = end->at_ms.load();
    if (at >= 0 && now - at < kLongestContinuation * 1000 / kMixRate) return true;
  }
  return false;
}

void DeviceTape::Render(int16_t* out, size_t frames, int64_t heard_after_frames) {
  getting_ready_ = false;
  render_started_ms_ = clock_.now_ms();
  size_t kept = 0;
  {
    std::lock_guard guard(tracks_lock_);
    kept = kept_frames_;
  }
  const auto start = static_cast<int64_t>(frames_rendered_.load());
  for (size_t done = 0; done < frames; done += kChunkFrames) {
    const size_t chunk = std::min(kChunkFrames, frames - done);
    // Each chunk's first frame is heard after what the device holds and the chunks before it.
    heard_after_frames_ = heard_after_frames + static_cast<int64_t>(done);
    // The nearest end past what this chunk renders: one a chunk before saw
    // ahead may lie within this one, and a device that waited for the
    // position to come near it would wait for ever when its own latency
    // keeps what it reports as heard further back than that.
    next_end_ = -1;
    RenderChunk(out + done * kMixChannels, chunk, start + static_cast<int64_t>(done), kept);
  }
  frames_rendered_ += frames;
}

void DeviceTape::RenderChunk(int16_t* out, size_t frames, int64_t position, size_t kept) {
  render_frame_ = position;
  const size_t samples = frames * kMixChannels;
  // The mix is the one slot that sounded as it rendered, else the sum of
  // those that did (a silent slot adds nothing).
  const float* mix = nullptr;
  for (Track* track : Tracks()) {
    track->frames.resize(samples);
    const bool sounded = track->mixer.Render(track->frames.data(), frames);
    if (kept != 0) track->kept.Keep(track->frames.data(), frames, position, sounded);
    if (!sounded) continue;
    if (mix == nullptr) {
      mix = track->frames.data();
      continue;
    }
    if (mix != sum_.data()) {
      sum_.assign(mix, mix + samples);
      mix = sum_.data();
    }
    for (size_t i = 0; i < samples; ++i) sum_[i] += track->frames[i];
  }
  if (mix == nullptr) {
    std::fill(out, out + samples, int16_t{0});
  } else {
    ToSamples16(mix, out, samples);
  }
}

int64_t DeviceTape::Rewrite(int64_t from, int64_t heard_after_frames, const RewriteSink& write) {
  const auto position = static_cast<int64_t>(frames_rendered_.load());
  std::vector<std::pair<Track*, std::unique_ptr<Voice>>> starting;
  std::vector<std::pair<Track*, std::unique_ptr<Voice>>> continuing;
  size_t kept = 0;
  {
    std::lock_guard guard(tracks_lock_);
    kept = kept_frames_;
    for (auto& [slot, voice] : waiting_) {
      if (continuing_.count(slot) != 0) {
        continuing.emplace_back(&TrackOf(slot), std::move(voice));
      } else {
        starting.emplace_back(&TrackOf(slot), std::move(voice));
      }
    }
    waiting_.clear();
    continuing_.clear();
  }
  // A play that continues from its slot's heard end starts at the position,
  // as on a device of short buffers: the tape past the end is short then
  // (NextEnd), and the synthesizer it plays on goes on from where it is.
  for (auto& [track, voice] : continuing) track->mixer.Play(track->slot, std::move(voice));
  if (starting.empty() || kept == 0) return position;
  from = std::clamp<int64_t>(from, std::max<int64_t>(0, position - static_cast<int64_t>(kept) + 1), position);
  const auto count = static_cast<size_t>(position - from);
  render_started_ms_ = clock_.now_ms();
  heard_after_frames_ = heard_after_frames;
  render_frame_ = from;
  std::vector<Track*> started;
  for (auto& [track, voice] : starting) {
    track->mixer.Play(track->slot, std::move(voice));
    started.push_back(track);
  }
  // Chunk by chunk: the slots that start are rendered and kept, and mixed
  // as rendered with what the others kept.
  const std::vector<Track*> tracks = Tracks();
  std::vector<int16_t> out(std::min(count, kChunkFrames) * kMixChannels);
  for (size_t done = 0; done < count; done += kChunkFrames) {
    const size_t chunk = std::min(kChunkFrames, count - done);
    const size_t samples = chunk * kMixChannels;
    const int64_t at = from + static_cast<int64_t>(done);
    render_frame_ = at;
    heard_after_frames_ = heard_after_frames + static_cast<int64_t>(done);
    for (Track* track : started) {
      track->frames.resize(samples);
      const bool sounded = track->mixer.Render(track->frames.data(), chunk);
      track->kept.Keep(track->frames.data(), chunk, at, sounded);
    }
    sum_.assign(samples, 0.0f);
    for (Track* track : tracks) {
      if (std::find(started.begin(), started.end(), track) != started.end()) {
        for (size_t i = 0; i < samples; ++i) sum_[i] += track->frames[i];
      } else {
        track->kept.AddTo(sum_.data(), chunk, at);
      }
    }
    ToSamples16(sum_.data(), out.data(), samples);
    write(out.data(), chunk, at);
  }
  render_frame_ = position;
  return from;
}

}  // namespace belvo::audio
