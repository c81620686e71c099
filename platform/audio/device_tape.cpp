#include "audio/device_tape.h"

#include <algorithm>
#include <utility>

namespace belvo::audio {
namespace {

// A play that follows its slot's heard end continues from it when it comes
// within this many frames of the tape: the card answering the end's
// notification at once. Later plays start where the tape is.
constexpr int64_t kLongestContinuation = kMixRate / 4;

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
    const auto position = static_cast<int64_t>(tape_.frames_rendered_.load());  // this buffer's first frame
    if (frame_ == 0 && continue_from_ >= 0) {
      int64_t skip = std::clamp<int64_t>(position - continue_from_, 0, kLongestContinuation);
      voice_->Skip(static_cast<size_t>(skip));
      frame_ += skip;
    }
    size_t got = voice_->Render(out, frames);
    // Silence the voice rendered while getting ready comes before its end.
    const int64_t end_frame = end_frame_ + voice_->LeadIn();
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

std::unique_ptr<Voice> DeviceTape::OnTape(std::string_view slot, std::unique_ptr<Voice> voice, int64_t end_frame,
                                          std::shared_ptr<HeardEnd> end) {
  int64_t continue_from = -1;
  std::lock_guard guard(ends_lock_);
  auto last = last_ends_.find(slot);
  if (last != last_ends_.end()) {
    int64_t at = last->second->stream_frame.load();
    if (at >= 0 && static_cast<int64_t>(frames_rendered_.load()) - at <= kLongestContinuation) continue_from = at;
    last_ends_.erase(last);
  }
  if (end) last_ends_.emplace(std::string(slot), end);
  if (!end && continue_from < 0) return voice;
  return std::make_unique<TapeVoice>(*this, std::move(voice), end_frame, std::move(end), continue_from);
}

void DeviceTape::Play(std::string_view slot, std::unique_ptr<Voice> voice) {
  mixer_.Play(slot, voice ? OnTape(slot, std::move(voice), 0, nullptr) : nullptr);
}

std::shared_ptr<const HeardEnd> DeviceTape::PlayWithEnd(std::string_view slot, std::unique_ptr<Voice> voice,
                                                        int64_t end_frame) {
  auto end = std::make_shared<HeardEnd>();
  mixer_.Play(slot, OnTape(slot, std::move(voice), end_frame, end));
  return end;
}

void DeviceTape::Render(int16_t* out, size_t frames, int64_t heard_after_frames) {
  render_started_ms_ = clock_.now_ms();
  heard_after_frames_ = heard_after_frames;
  mixer_.Render(out, frames);
  frames_rendered_ += frames;
}

}  // namespace belvo::audio
