/*
 * Renders the mix into memory on the display's clock. While recording, the tape grows on demand: a
 * play, stop, query or read first renders up to the frame it concerns, then acts. The other modes
 * render nothing and read back as silence; one of them still remembers which slots were started.
 */
#include "audio/virtual_output.h"

#include <algorithm>
#include <span>

#include "audio/wave_writer.h"

namespace belvo::audio {
namespace {

// The mixer renders a long span in slices, so that its buffers stay small.
constexpr int64_t kSliceFrames = 4096;

}  // namespace

VirtualOutput::VirtualOutput(DisplayBackend& display, Mode mode) : display_(display), mode_(mode) {}

// Call with lock_ held. Frames already taped are never rendered again, so a play that follows a
// read further ahead starts at the tape's end.
void VirtualOutput::AdvanceLocked(int64_t frame) {
  auto taped = static_cast<int64_t>(tape_.size() / kMixChannels);
  if (frame <= taped) return;
  tape_.resize(static_cast<size_t>(frame) * kMixChannels);  // silence, unless something plays
  // From 0 to 10000 the slices are 4096, 4096 and 1808 frames. Once the mixer is silent, the zeros
  // from the resize stand for the rest.
  for (int64_t at = taped; at < frame && !mixer_.IsSilent(); at += kSliceFrames) {
    int64_t count = std::min(kSliceFrames, frame - at);
    mixer_.Render(tape_.data() + at * kMixChannels, static_cast<size_t>(count));
  }
}

void VirtualOutput::Play(std::string_view slot, std::unique_ptr<Voice> voice) {
  std::unique_ptr<Voice> unheard;  // destroyed after the lock
  std::lock_guard guard(lock_);
  switch (mode_) {
    case Mode::kRecording:
      // The time up to now is rendered with the old voices first; otherwise the new one would
      // sound from the tape's previous end.
      AdvanceLocked(FrameAt(display_.NowMs()));
      mixer_.Play(slot, std::move(voice));
      break;
    case Mode::kUnrecorded:
      // No voice is rendered here to reach its end, so a slot counts as playing until a null voice
      // stops it.
      if (voice) {
        unrecorded_slots_.emplace(slot);
      } else if (auto it = unrecorded_slots_.find(slot); it != unrecorded_slots_.end()) {
        unrecorded_slots_.erase(it);
      }
      unheard = std::move(voice);
      break;
    case Mode::kInaudible:
      unheard = std::move(voice);
      break;
  }
}

void VirtualOutput::Stop(std::string_view slot) { Play(slot, nullptr); }

bool VirtualOutput::IsPlaying(std::string_view slot) {
  std::lock_guard guard(lock_);
  switch (mode_) {
    case Mode::kRecording:
      AdvanceLocked(FrameAt(display_.NowMs()));
      return mixer_.IsPlaying(slot);
    case Mode::kUnrecorded:
      return unrecorded_slots_.find(slot) != unrecorded_slots_.end();
    case Mode::kInaudible:
      break;
  }
  return false;
}

std::vector<int16_t> VirtualOutput::RenderTo(int64_t start_ms, int64_t end_ms) {
  int64_t first = FrameAt(std::max<int64_t>(start_ms, 0));
  // An end before the start gives an empty result, not a negative size.
  int64_t end = std::max(first, FrameAt(end_ms));
  if (mode_ != Mode::kRecording) return std::vector<int16_t>(static_cast<size_t>(end - first) * kMixChannels, 0);
  std::lock_guard guard(lock_);
  AdvanceLocked(end);
  return std::vector<int16_t>(tape_.begin() + first * kMixChannels, tape_.begin() + end * kMixChannels);
}

bool VirtualOutput::WriteMix(const std::string& path, int64_t end_ms, std::string& error) {
  if (mode_ != Mode::kRecording) return WriteWaveFile(path, RenderTo(0, end_ms), error);
  const size_t end = static_cast<size_t>(std::max<int64_t>(FrameAt(end_ms), 0)) * kMixChannels;
  // Held until the file is written, since the span points into the tape and a resize could move
  // it.
  std::lock_guard guard(lock_);
  AdvanceLocked(static_cast<int64_t>(end / kMixChannels));
  // Straight from the tape: a minute of mix is 10 MB, not worth a copy.
  return WriteWaveFile(path, std::span<const int16_t>(tape_.data(), end), error);
}

}  // namespace belvo::audio
