#include "audio/web_output.h"

#include <emscripten.h>

#include <cmath>
#include <utility>

#include "audio/web_audio_node.h"

namespace belvo::audio {
namespace {

// 46 ms, as the desktop's device: the page's one thread renders the mix 21
// times a second, and a kiss is heard within a tenth of a second or so of
// its click (the node holds a buffer before the context's own latency).
constexpr int kBufferFrames = 2048;

// The output the node renders; the page runs one card, with one output.
WebOutput* playing = nullptr;

}  // namespace

WebOutput::WebOutput(Clock clock) : tape_(std::move(clock)) {}

WebOutput::~WebOutput() {
  if (playing == this) playing = nullptr;
  StopAudio();
}

void WebOutput::Start() {
  if (started_) return;
  started_ = true;
  has_context_ = StartAudioNode(kBufferFrames);
  if (has_context_) playing = this;
}

bool WebOutput::Audible() {
  Start();
  return has_context_;
}

bool WebOutput::HeardNow() { return Audible() && AudioContextRuns(); }

void WebOutput::Play(std::string_view slot, std::unique_ptr<Voice> voice) {
  if (!Audible()) return;  // nobody would ever render it
  tape_.Play(slot, std::move(voice));
}

std::shared_ptr<const HeardEnd> WebOutput::PlayWithEnd(std::string_view slot, std::unique_ptr<Voice> voice,
                                                       int64_t end_frame) {
  if (!Audible()) return nullptr;
  return tape_.PlayWithEnd(slot, std::move(voice), end_frame);
}

const int16_t* WebOutput::Fill(int frames, double heard_after_ms) {
  if (frames <= 0) return nullptr;
  buffer_.resize(static_cast<size_t>(frames) * kMixChannels);
  const auto heard_after_frames = static_cast<int64_t>(std::lround(heard_after_ms * kMixRate / 1000));
  tape_.Render(buffer_.data(), static_cast<size_t>(frames), heard_after_frames);
  return buffer_.data();
}

}  // namespace belvo::audio

extern "C" EMSCRIPTEN_KEEPALIVE const int16_t* belvo_web_audio_fill(int frames, double heard_after_ms) {
  return belvo::audio::playing != nullptr ? belvo::audio::playing->Fill(frames, heard_after_ms) : nullptr;
}
