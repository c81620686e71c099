#include "sound/pipewire_server.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <thread>

#include "support/scratch_dir.h"

namespace belvo::sound {

using namespace std::chrono_literals;

namespace {

// The sink, added to the daemon's own configuration. The graph runs at the
// card's rate, so that what is recorded is the card's sound sample for
// sample, with no resampling on the way in and out to tell apart from it.
constexpr char kSinkConfig[] = R"(context.properties = {
  default.clock.rate = 44100
  default.clock.allowed-rates = [ 44100 ]
}
context.objects = [
  { factory = adapter
    args = {
      factory.name = support.null-audio-sink
      node.name = "card"
      media.class = Audio/Sink
      object.linger = true
      audio.position = [ FL FR ]
    }
  }
]
)";

// Run by WirePlumber after the system's settings and before it enables them.
constexpr char kMainConfig[] = R"(alsa_monitor.enabled = false
alsa_monitor.properties["alsa.reserve"] = false
v4l2_monitor.enabled = false
libcamera_monitor.enabled = false
default_access.properties["enable-flatpak-portal"] = false
)";
constexpr char kBluetoothConfig[] = "bluez_monitor.enabled = false\n";

}  // namespace

PipeWireServer::PipeWireServer(const std::string& dir) : dir_(dir), runtime_(dir + "/pipewire-runtime") {
  pipewire_ = testing::FindTool("pipewire");
  wireplumber_ = testing::FindTool("wireplumber");
  metadata_ = testing::FindTool("pw-metadata");
  mkdir(runtime_.c_str(), 0700);
  mkdir((dir_ + "/pipewire-home").c_str(), 0700);
  const std::string config = dir_ + "/pipewire-config";
  std::filesystem::create_directories(config + "/pipewire/pipewire.conf.d");
  std::filesystem::create_directories(config + "/wireplumber/main.lua.d");
  std::filesystem::create_directories(config + "/wireplumber/bluetooth.lua.d");
  testing::WriteFile(config + "/pipewire/pipewire.conf.d/sink.conf", kSinkConfig);
  testing::WriteFile(config + "/wireplumber/main.lua.d/51-test-sink-only.lua", kMainConfig);
  testing::WriteFile(config + "/wireplumber/bluetooth.lua.d/51-test-sink-only.lua", kBluetoothConfig);
  testing::WriteFile(dir_ + "/pulse-client.conf", "autospawn = no\n");
}

EnvChanges PipeWireServer::ServerEnvironment() const {
  return {{"XDG_RUNTIME_DIR", runtime_},
          {"HOME", dir_ + "/pipewire-home"},
          {"XDG_CONFIG_HOME", dir_ + "/pipewire-config"},
          {"XDG_STATE_HOME", dir_ + "/pipewire-home/state"},
          {"DISPLAY", std::nullopt},
          {"WAYLAND_DISPLAY", std::nullopt},
          {"DBUS_SESSION_BUS_ADDRESS", std::nullopt},
          {"PIPEWIRE_REMOTE", std::nullopt},
          {"PIPEWIRE_RUNTIME_DIR", std::nullopt},
          {"PULSE_SERVER", std::nullopt}};
}

EnvChanges PipeWireServer::ClientEnvironment() const {
  return {{"XDG_RUNTIME_DIR", runtime_},          {"PIPEWIRE_REMOTE", std::nullopt},
          {"PIPEWIRE_RUNTIME_DIR", std::nullopt}, {"PULSE_SERVER", std::nullopt},
          {"PULSE_RUNTIME_PATH", std::nullopt},   {"PULSE_CLIENTCONFIG", dir_ + "/pulse-client.conf"}};
}

// The recorder asks for the quantum the card's device asks for (2048
// frames), so that the graph runs at the card's. At a quantum of 441 frames
// (10 ms) SDL's PipeWire stream (SDL 2.26) skips or repeats some 250 frames
// now and then, which the recording would hold against the card.
std::vector<std::string> PipeWireServer::MonitorRecorder() const {
  std::string record = testing::FindTool("pw-record");
  if (record.empty()) return {};
  return {record,   "--target",  kSink,        "-P", "{ stream.capture.sink = true }",
          "--rate", "44100",     "--channels", "2",  "--format",
          "s16",    "--latency", "2048",       "-"};
}

bool PipeWireServer::Start() {
  if (pipewire_.empty() || wireplumber_.empty() || metadata_.empty()) {
    problem_ =
        "the test needs pipewire, wireplumber and pw-metadata (Debian packages pipewire, wireplumber, "
        "pipewire-bin)";
    return false;
  }
  Kill();
  std::filesystem::remove(runtime_ + "/pipewire-0");
  std::filesystem::remove(runtime_ + "/pipewire-0.lock");
  const EnvChanges env = ServerEnvironment();
  daemon_ = std::make_unique<Child>(std::vector<std::string>{pipewire_}, env, "", dir_ + "/pipewire.log");
  auto deadline = std::chrono::steady_clock::now() + 10s;
  while (!std::filesystem::exists(runtime_ + "/pipewire-0")) {
    if (!daemon_->Running() || std::chrono::steady_clock::now() > deadline) {
      problem_ = "PipeWire did not start: " + testing::ReadFile(dir_ + "/pipewire.log");
      return false;
    }
    std::this_thread::sleep_for(20ms);
  }
  session_manager_ =
      std::make_unique<Child>(std::vector<std::string>{wireplumber_}, env, "", dir_ + "/wireplumber.log");
  while (std::chrono::steady_clock::now() < deadline) {
    if (!daemon_->Running() || !session_manager_->Running()) break;
    testing::ToolResult metadata = testing::RunTool({metadata_}, env, 5s);
    if (metadata.output.find("default.audio.sink") != std::string::npos &&
        metadata.output.find(std::string("\"") + kSink + "\"") != std::string::npos)
      return true;
    std::this_thread::sleep_for(20ms);
  }
  problem_ = "WirePlumber did not make the sink the default: " + testing::ReadFile(dir_ + "/pipewire.log") +
             testing::ReadFile(dir_ + "/wireplumber.log");
  return false;
}

void PipeWireServer::Kill() {
  if (session_manager_) session_manager_->Kill();
  session_manager_.reset();
  if (daemon_) daemon_->Kill();
  daemon_.reset();
}

}  // namespace belvo::sound
