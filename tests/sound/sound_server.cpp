/*
 * Runs a private PulseAudio as a child process and records what its null sink plays. Start
 * launches the server and polls it with pactl; a Recorder then takes its command and environment
 * from the server, which it needs only during construction. Its thread turns the pipe's bytes into
 * samples_, which the test's thread reads under lock_. The command is started once, so a restarted
 * server needs a new Recorder.
 */
#include "sound/sound_server.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <thread>

#include "support/scratch_dir.h"

namespace belvo::sound {

using namespace std::chrono_literals;

PulseAudioServer::PulseAudioServer(const std::string& dir) : dir_(dir), runtime_(dir + "/pulse-runtime") {
  pulseaudio_ = testing::FindTool("pulseaudio");
  pactl_ = testing::FindTool("pactl");
  mkdir(runtime_.c_str(), 0700);
  mkdir((dir_ + "/pulse-home").c_str(), 0700);
  testing::WriteFile(dir_ + "/client.conf", "autospawn = no\n");
}

EnvChanges PulseAudioServer::ClientEnvironment() const {
  // Start gives the same socket path to the native protocol module; the two have to agree.
  return {{"PULSE_SERVER", "unix:" + runtime_ + "/native"},
          {"PULSE_CLIENTCONFIG", dir_ + "/client.conf"},
          {"PULSE_SINK", kSink}};
}

bool PulseAudioServer::Start() {
  if (pulseaudio_.empty() || pactl_.empty()) {
    problem_ = "the test needs pulseaudio and pactl (Debian packages pulseaudio, pulseaudio-utils)";
    return false;
  }
  Kill();
  // A killed server can leave its socket behind; it is removed so that Start works again after
  // Kill.
  unlink((runtime_ + "/native").c_str());
  EnvChanges env{{"XDG_RUNTIME_DIR", runtime_},
                 {"HOME", dir_ + "/pulse-home"},
                 {"DISPLAY", std::nullopt},
                 {"DBUS_SESSION_BUS_ADDRESS", std::nullopt},
                 {"PULSE_SERVER", std::nullopt}};
  server_ = std::make_unique<Child>(
      std::vector<std::string>{pulseaudio_, "--daemonize=no", "--exit-idle-time=-1", "-n", "--disallow-exit",
                               "--use-pid-file=no", "--log-target=stderr", "--high-priority=yes", "--realtime=yes",
                               std::string("--load=module-null-sink sink_name=") + kSink,
                               "--load=module-native-protocol-unix auth-anonymous=1 socket=" + runtime_ + "/native"},
      env, "", dir_ + "/pulseaudio.log");
  auto deadline = std::chrono::steady_clock::now() + 10s;
  while (std::chrono::steady_clock::now() < deadline) {
    // A server that has died is reported with its log at once, not after the full 10 s.
    if (!server_->Running()) break;
    if (testing::RunTool({pactl_, "info"}, ClientEnvironment(), 5s).status == 0) return true;
    std::this_thread::sleep_for(20ms);
  }
  problem_ = "PulseAudio did not start: " + testing::ReadFile(dir_ + "/pulseaudio.log");
  return false;
}

void PulseAudioServer::Kill() {
  if (server_) server_->Kill();
  server_.reset();
}

std::vector<std::string> PulseAudioServer::MonitorRecorder() const {
  std::string parec = testing::FindTool("parec");
  if (parec.empty()) return {};
  return {parec,
          "--raw",
          "--format=s16le",
          "--rate=44100",
          "--channels=2",
          "--latency-msec=10",
          "--device=" + std::string(kSink) + ".monitor"};
}

Recorder::Recorder(const SoundServer& server, const std::string& dir) {
  std::vector<std::string> command = server.MonitorRecorder();
  // Either early return leaves ok_ false, pipe_ at -1 and no thread, which the destructor allows
  // for.
  if (command.empty()) return;
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return;
  // The recorder writes to its standard output; a shell hands it the pipe as that.
  std::vector<std::string> argv{"/bin/sh", "-c", "exec \"$@\" >&3", "sh"};
  // The last "sh" fills $0, so "$@" is exactly this command; exec puts it in the shell's place,
  // under the same pid.
  argv.insert(argv.end(), command.begin(), command.end());
  recorder_ = std::make_unique<Child>(argv, server.ClientEnvironment(), "", dir + "/recorder.log", ends[1]);
  // With this copy of the write end open, the read below would never see the end of the pipe and
  // the destructor's join would hang.
  close(ends[1]);
  pipe_ = ends[0];
  ok_ = true;
  reader_ = std::thread([this] {
    char buffer[8192];
    std::string carry;
    for (ssize_t n; (n = read(pipe_, buffer, sizeof buffer)) > 0;) {
      carry.append(buffer, static_cast<size_t>(n));
      // A read may split a 4-byte stereo frame: of 8190 bytes 8188 are used and 2 wait in carry,
      // so left and right never swap.
      size_t whole = carry.size() / 4 * 4;
      std::lock_guard guard(lock_);
      for (size_t i = 0; i < whole; i += 2)
        samples_.push_back(
            static_cast<int16_t>(static_cast<uint8_t>(carry[i]) | static_cast<uint8_t>(carry[i + 1]) << 8));
      carry.erase(0, whole);
    }
  });
}

Recorder::~Recorder() {
  // Ending the recorder closes the pipe's write end, which ends the reader's loop; only then can
  // the thread be joined and the pipe closed.
  if (recorder_) recorder_->Kill();
  if (reader_.joinable()) reader_.join();
  if (pipe_ >= 0) close(pipe_);
}

int64_t Recorder::frames() {
  std::lock_guard guard(lock_);
  return static_cast<int64_t>(samples_.size() / 2);
}

std::vector<float> Recorder::Mono() {
  std::lock_guard guard(lock_);
  std::vector<float> mono(samples_.size() / 2);
  // 65536 is 2 times 32768: one division averages the channels and scales to 1.0.
  for (size_t i = 0; i < mono.size(); ++i) mono[i] = (samples_[2 * i] + samples_[2 * i + 1]) / 65536.0f;
  return mono;
}

bool Recorder::WaitForFrames(int64_t count, std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (frames() < count) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(2ms);
  }
  return true;
}

}  // namespace belvo::sound
