#include "virtual_output.h"

#include <algorithm>

#include "wave_writer.h"

namespace belvo::audio {

VirtualOutput::VirtualOutput(Display& display) : display_(display) {}

void VirtualOutput::AdvanceLocked(int64_t frame) {
  auto taped = static_cast<int64_t>(tape_.size() / kMixChannels);
  if (frame <= taped) return;
  tape_.resize(static_cast<size_t>(frame) * kMixChannels);  // silence, unless something plays
  if (!mixer_.IsSilent()) mixer_.Render(tape_.data() + taped * kMixChannels, static_cast<size_t>(frame - taped));
}

void VirtualOutput::Play(std::string_view slot, std::unique_ptr<Voice> voice) {
  std::lock_guard guard(lock_);
  AdvanceLocked(FrameAt(display_.NowMs()));
  mixer_.Play(slot, std::move(voice));
}

void VirtualOutput::Stop(std::string_view slot) { Play(slot, nullptr); }

bool VirtualOutput::IsPlaying(std::string_view slot) {
  std::lock_guard guard(lock_);
  AdvanceLocked(FrameAt(display_.NowMs()));
  return mixer_.IsPlaying(slot);
}

std::vector<int16_t> VirtualOutput::RenderTo(int64_t start_ms, int64_t end_ms) {
  int64_t first = FrameAt(std::max<int64_t>(start_ms, 0));
  int64_t end = std::max(first, FrameAt(end_ms));
  std::lock_guard guard(lock_);
  AdvanceLocked(end);
  return std::vector<int16_t>(tape_.begin() + first * kMixChannels, tape_.begin() + end * kMixChannels);
}

bool VirtualOutput::WriteMix(const std::string& path, int64_t end_ms, std::string& error) {
  return WriteWaveFile(path, RenderTo(0, end_ms), error);
}

}  // namespace belvo::audio
