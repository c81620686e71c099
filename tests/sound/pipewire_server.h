// PipeWire alone, as a desktop without PulseAudio's server runs it: the
// daemon and its session manager WirePlumber, with no pipewire-pulse, so a
// client finds only the socket pipewire-0 in its runtime directory.
//
// Both run in the test's own runtime directory, home and configuration
// folder, with no DISPLAY and no session bus. The daemon's configuration is
// the system's with one null sink added (an adapter node of
// support.null-audio-sink) and the graph at 44100 Hz; WirePlumber's is the system's
// with what needs a session bus or hardware left out (the ALSA, Bluetooth,
// camera and video monitors, the portal's permissions), so it links streams
// to that sink, the default one, and nothing else.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "sound/sound_server.h"

namespace belvo::sound {

class PipeWireServer : public SoundServer {
 public:
  // `dir`: a private directory of the test's; the servers' files go under it.
  explicit PipeWireServer(const std::string& dir);
  ~PipeWireServer() override { Kill(); }

  // Waits until WirePlumber has made the sink the default.
  bool Start() override;
  void Kill() override;
  // XDG_RUNTIME_DIR is the servers' runtime directory, as in a desktop
  // session; no PulseAudio is named, and none is ever started for a client.
  EnvChanges ClientEnvironment() const override;
  std::vector<std::string> MonitorRecorder() const override;
  const char* RecorderPackage() const override { return "pipewire-bin"; }
  const std::string& runtime() const { return runtime_; }

 private:
  EnvChanges ServerEnvironment() const;

  std::string dir_;
  std::string runtime_;
  std::string pipewire_;
  std::string wireplumber_;
  std::string metadata_;
  std::unique_ptr<Child> daemon_;
  std::unique_ptr<Child> session_manager_;
};

}  // namespace belvo::sound
