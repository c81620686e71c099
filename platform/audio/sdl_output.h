// The sound device: 44100 Hz, 16-bit stereo. A PulseAudio server (or
// PipeWire's) is played to on a stream of our own with a long queue
// (pulse_stream.h), unless SDL_AUDIODRIVER names SDL's drivers; otherwise,
// and where no such server answers, through SDL2 audio, a callback on SDL's
// thread that renders the mix.
//
// The mix is a tape that runs only while a device plays it (device_tape.h):
// its position is the frames the device has taken, and the end of a play is
// heard once the device has played what it held before it (its buffer, as
// SDL gives it), told on the clock the output is made with.
//
// Without any audio driver (SDL_AUDIODRIVER naming none that SDL has) the
// output is silent for good: Audible() says false and nothing is heard.
// With a driver but no device yet (no sound server, a server that went
// away), the output is audible, its tape waits where it is, and a keeper
// thread looks every 2 s and tries the default device again when a sign of
// one has appeared (device_signs.h); SDL's audio is shut down between
// tries, so no hot-plug thread of SDL's polls meanwhile. While there is no
// sign at all the keeper does not look but waits for one to be made. The device
// is first asked for when the card first needs it, so a card that ends at
// once as a second copy never touches it, and on the keeper's thread, so
// that connecting to a sound server is not in the way of the first frame
// (a sound played meanwhile waits on the tape).
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "audio/device_signs.h"
#include "audio/device_tape.h"
#include "audio/output.h"
#include "audio/pulse_stream.h"

namespace belvo::audio {

class SdlOutput : public Output {
 public:
  explicit SdlOutput(Clock clock);
  // Stops the keeper and closes the device. Its callback no longer reaches
  // the output once this has begun, so the tape may go while SDL is still
  // closing the device; a close that takes longer than a moment (SDL's
  // PulseAudio thread waits for the server's next word, which can take
  // seconds) goes on without the output.
  ~SdlOutput() override;
  SdlOutput(const SdlOutput&) = delete;
  SdlOutput& operator=(const SdlOutput&) = delete;

  bool Audible() override {
    Start();
    return has_driver_;
  }
  void Play(std::string_view slot, std::unique_ptr<Voice> voice) override;
  std::shared_ptr<const HeardEnd> PlayWithEnd(std::string_view slot, std::unique_ptr<Voice> voice,
                                              int64_t end_frame) override;
  void Stop(std::string_view slot) override { tape_.Stop(slot); }
  bool RunsOnItsOwnClock() const override { return true; }
  bool HeardNow() override { return device_.load() != 0 || pulse_open_.load(); }  // never waits for the first try
  bool IsPlaying(std::string_view slot) override { return tape_.IsPlaying(slot); }

  // Why there is no device ("" while one plays). Both wait for the first
  // try at a device, which the keeper makes as it starts.
  std::string problem();
  bool HasDevice();
  // Frames the device has taken so far: the tape's position.
  uint64_t frames_rendered() const { return tape_.frames_rendered(); }

  // How often the keeper looks at the device; tests make it shorter.
  static void SetRetryInterval(std::chrono::milliseconds interval);

 private:
  struct DeviceLink;
  static void Fill(void* link, uint8_t* stream, int bytes);
  void Start();  // once; later calls do nothing
  bool OpenLocked();
  void CloseLocked();
  void TellNoDevice();
  bool WorthATry();
  bool WaitsForASign(SignWatch& watch);
  void Keep();  // the keeper thread
  void WaitForFirstTry();

  DeviceTape tape_;                      // rendered on SDL's thread
  std::atomic<int> buffered_frames_{0};  // what the device holds before a frame it takes is heard
  std::atomic<uint32_t> device_{0};
  std::shared_ptr<DeviceLink> link_;    // the open device's way to this output
  std::unique_ptr<PulseStream> pulse_;  // instead of SDL's device, where a PulseAudio server answers
  std::atomic<bool> pulse_open_{false};

  std::mutex sdl_lock_;  // SDL's audio calls and what follows, but not the callback
  std::atomic<bool> started_{false};
  std::atomic<bool> has_driver_{false};
  bool sdl_started_ = false;
  std::string problem_;
  std::string signs_at_last_try_;  // of a device (device_signs.h), when it did not open
  std::chrono::steady_clock::time_point last_try_;

  std::atomic<bool> stopping_{false};
  int keeper_wake_ = -1;  // an eventfd: the keeper's poll returns at once when it is written
  std::mutex first_try_lock_;
  bool first_try_made_ = false;
  std::condition_variable first_try_;
  std::thread keeper_;
};

}  // namespace belvo::audio
