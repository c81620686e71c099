// The sound device, through SDL2 audio: 44100 Hz, 16-bit stereo, a callback
// on SDL's thread that renders the mixer.
//
// Without a device (no driver, no hardware, SDL failing) the output stays
// silent: Audible() says false and nothing it is given is heard. The device
// is opened when it is first asked for, so a card that ends at once as a
// second copy never touches it.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "audio/mixer.h"
#include "audio/output.h"

namespace belvo::audio {

class SdlOutput : public Output {
 public:
  SdlOutput();
  // Closes the device; SDL waits for a running callback, and the mixer,
  // declared first, goes after it.
  ~SdlOutput() override;
  SdlOutput(const SdlOutput&) = delete;
  SdlOutput& operator=(const SdlOutput&) = delete;

  bool Audible() override {
    Open();
    return device_ != 0;
  }
  void Play(std::string_view slot, std::unique_ptr<Voice> voice) override;
  void Stop(std::string_view slot) override;
  bool IsPlaying(std::string_view slot) override;

  // Why there is no device ("" when there is one).
  const std::string& problem() {
    Open();
    return problem_;
  }
  // Frames the device has asked for so far.
  uint64_t frames_rendered() const { return frames_rendered_.load(); }

 private:
  static void Fill(void* self, uint8_t* stream, int bytes);
  void Open();  // once; later calls do nothing

  Mixer mixer_;
  std::atomic<uint64_t> frames_rendered_{0};
  bool opened_ = false;
  bool sdl_started_ = false;
  uint32_t device_ = 0;
  std::string problem_;
};

}  // namespace belvo::audio
