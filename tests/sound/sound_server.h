// A real sound server for a test, with one sink that a recorder listens to,
// as a person listens to the speakers: a user-level PulseAudio of its own,
// or PipeWire with its session manager (pipewire_server.h).
#pragma once

#include <sys/types.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/child_process.h"

namespace belvo::sound {

using testing::Child;
using testing::EnvChanges;

class SoundServer {
 public:
  virtual ~SoundServer() = default;
  // Starts the server and waits until it answers (at most 10 s).
  virtual bool Start() = 0;
  virtual void Kill() = 0;  // by its pid, at once
  const std::string& problem() const { return problem_; }

  // What a client (the card, the recorder) needs to find this server.
  virtual EnvChanges ClientEnvironment() const = 0;
  // A recorder of the sink's monitor that writes 44100 Hz stereo 16-bit
  // frames to its standard output as they come, and the tool it needs.
  virtual std::vector<std::string> MonitorRecorder() const = 0;
  virtual const char* RecorderPackage() const = 0;
  static constexpr const char* kSink = "card";

 protected:
  std::string problem_;
};

// The server runs in the test's own runtime directory and home, with no
// configuration script (-n), never exits on idle, and loads only the null
// sink and the native protocol on a socket in that directory. Run as root
// (CI containers) PulseAudio warns that it is "not intended to be run as
// root" and then works as for any user; --system is the system-wide mode,
// with its own user and socket, and is not what a desktop card meets. The
// server gets no DISPLAY, so it never starts a session bus for itself. It
// asks for real-time scheduling, as a desktop's server has it (root gets
// it; a user without rtkit goes without), so a busy test machine does not
// starve it into gaps.
// Clients find it through PULSE_SERVER, with autospawn off, so that no
// other PulseAudio is ever started for them while this one is down.
class PulseAudioServer : public SoundServer {
 public:
  // `dir`: a private directory of the test's; the server's files go under it.
  explicit PulseAudioServer(const std::string& dir);
  ~PulseAudioServer() override { Kill(); }

  bool Start() override;
  void Kill() override;
  EnvChanges ClientEnvironment() const override;
  std::vector<std::string> MonitorRecorder() const override;
  const char* RecorderPackage() const override { return "pulseaudio-utils"; }

 private:
  std::string dir_;
  std::string runtime_;
  std::string pulseaudio_;
  std::string pactl_;
  std::unique_ptr<Child> server_;
};

// The sink's monitor, recorded while the test runs, read as it comes, so
// the test can act at a moment of the recording. Frame 0 is the first frame
// the recorder got.
class Recorder {
 public:
  Recorder(const SoundServer& server, const std::string& dir);
  ~Recorder();
  bool ok() const { return ok_; }
  int64_t frames();
  std::vector<float> Mono();  // (left + right) / 2, full scale 1.0
  // Waits until `frames()` reaches `count` (or the timeout); true when it did.
  bool WaitForFrames(int64_t count, std::chrono::milliseconds timeout);

 private:
  std::unique_ptr<Child> recorder_;
  int pipe_ = -1;
  bool ok_ = false;
  std::thread reader_;
  std::mutex lock_;
  std::vector<int16_t> samples_;
};

}  // namespace belvo::sound
