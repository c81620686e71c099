#include "audio/sdl_output.h"

#include <dlfcn.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <stdlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <future>
#include <utility>
#include <vector>

#include "audio/device_signs.h"
#include "audio/notices.h"
#include "audio/sdl_library.h"

namespace belvo::audio {
namespace {

// 46 ms: a kiss is heard within a tenth of a second of its click, and the
// device wakes the card 21 times a second, which at rest is most of what the
// tune costs (1024 frames cost twice as much).
constexpr int kBufferFrames = 2048;
std::atomic<int64_t> retry_interval_ms{2000};
constexpr auto kRetryWhileSignsStay = std::chrono::seconds(30);

// ALSA reports each failed look-up of a sound card on standard error; on a
// machine without one that is a page of noise for a card that simply stays
// silent. SDL loads ALSA at run time, so the library is opened here first and
// its error handler set to one that says nothing.
void SayNothing(const char*, int, const char*, int, const char*, ...) {}

void QuietAlsaNow() {
  void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL);
  if (alsa == nullptr) return;
  using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
  using SetHandler = int (*)(Handler);
  auto set_handler = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler"));
  if (set_handler != nullptr) set_handler(SayNothing);
  // The library stays loaded for SDL.
}

void QuietAlsa() {
  static std::once_flag quieted;
  std::call_once(quieted, QuietAlsaNow);
}

// Whether SDL has any of the drivers SDL_AUDIODRIVER names. Unset, it has
// its own (the dummy among them), and SDL is not opened to ask: that waits
// for the keeper's thread.
bool HasAskedForDriver() {
  const char* asked = std::getenv("SDL_AUDIODRIVER");
  if (asked == nullptr || *asked == '\0') return true;
  const SdlLibrary* sdl = Sdl();
  if (sdl == nullptr) return false;
  std::string names = asked;
  for (size_t start = 0; start <= names.size();) {
    size_t comma = std::min(names.find(',', start), names.size());
    std::string name = names.substr(start, comma - start);
    for (int i = 0; i < sdl->GetNumAudioDrivers(); ++i)
      if (sdl->strcasecmp(sdl->GetAudioDriver(i), name.c_str()) == 0) return true;
    start = comma + 1;
  }
  return false;
}

// The drivers in the order they are tried when the user names none: a
// PulseAudio server, else PipeWire, else ALSA, then SDL's others in its own
// order. SDL's own order puts ALSA before PipeWire, and an ALSA that loads
// ends the search whether or not a device opens behind it, so on PipeWire
// without its PulseAudio server the card would never be heard. SDL's disk
// and dummy drivers are left out: it takes them only when named, and they
// would open with nothing heard.
std::string DriverOrder(const SdlLibrary& sdl) {
  std::vector<std::string> has;
  for (int i = 0; i < sdl.GetNumAudioDrivers(); ++i) has.emplace_back(sdl.GetAudioDriver(i));
  std::string order;
  auto add = [&](const std::string& name) { order += (order.empty() ? "" : ",") + name; };
  for (const char* first : {"pulseaudio", "pipewire", "alsa"})
    if (std::find(has.begin(), has.end(), first) != has.end()) add(first);
  for (const std::string& name : has)
    if (name != "pulseaudio" && name != "pipewire" && name != "alsa" && name != "disk" && name != "dummy") add(name);
  return order;
}

// How long a close of the device is waited for before it is left to finish
// on its own: a card asked to end does not wait for the sound server.
constexpr auto kLongestCloseWait = std::chrono::milliseconds(100);

}  // namespace

// What SDL's callback thread holds of the output: the output while its
// device is open, null once the output has let it go.
struct SdlOutput::DeviceLink {
  std::mutex lock;  // held by the callback while it renders
  SdlOutput* output = nullptr;
  decltype(&::SDL_GetAudioDeviceStatus) status = nullptr;
  SDL_AudioDeviceID device = 0;
};

SdlOutput::SdlOutput(Clock clock) : tape_(std::move(clock)) {}

void SdlOutput::SetRetryInterval(std::chrono::milliseconds interval) { retry_interval_ms = interval.count(); }

void SdlOutput::Start() {
  if (started_.load()) return;
  std::lock_guard guard(sdl_lock_);
  if (started_.load()) return;
  // Without a session bus, SDL's start of its audio would have one
  // autolaunched (dbus-launch) that outlives the card; sound needs none.
  setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 0);
  // Without a driver the output is silent for good; with one, a device that
  // does not open now (no sound server yet) is tried again.
  has_driver_ = HasAskedForDriver();
  if (has_driver_) {
    keeper_wake_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    keeper_ = std::thread([this] {
      {
        // The first try follows the rule of the later ones: with no sign of
        // a device, no sound library is loaded, and the keeper waits for one.
        std::lock_guard sdl(sdl_lock_);
        last_try_ = std::chrono::steady_clock::now();
        if (!WorthATry()) {
          problem_ = "no sound server or ALSA playback device found";
          TellNoDevice();
        } else if (!OpenLocked()) {
          signs_at_last_try_ = SoundDeviceSigns();
        }
      }
      {
        std::lock_guard guard(first_try_lock_);
        first_try_made_ = true;
      }
      first_try_.notify_all();
      Keep();
    });
  } else {
    problem_ = "no audio driver";
  }
  started_ = true;
}

// SDL's audio is started for the try and shut down again when no device opens.
bool SdlOutput::OpenLocked() {
  // Unless the user names SDL's drivers, a PulseAudio server (or PipeWire's)
  // is played to through a stream of our own, which keeps a long queue.
  const char* named = std::getenv("SDL_AUDIODRIVER");
  if (named == nullptr || *named == '\0') {
    std::string pulse_problem;
    pulse_ = PulseStream::Open(tape_, pulse_problem);
    if (pulse_) {
      problem_.clear();
      pulse_open_ = true;
      return true;
    }
  }
  QuietAlsa();
  std::lock_guard audio_state(SdlAudioStateLock());
  const SdlLibrary* sdl = Sdl(&problem_);
  if (sdl == nullptr) {
    TellNoDevice();
    return false;
  }
  // SDL would otherwise turn Ctrl-C into an event nobody reads.
  sdl->SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // The user's SDL_AUDIODRIVER is SDL's to read; without one, each try
  // goes through the drivers in our order. The hint overrides an empty
  // variable, which SDL would take over a hint of the usual priority.
  const char* asked = std::getenv("SDL_AUDIODRIVER");
  if (asked == nullptr || *asked == '\0')
    sdl->SetHintWithPriority(SDL_HINT_AUDIODRIVER, DriverOrder(*sdl).c_str(), SDL_HINT_OVERRIDE);
  if (sdl->InitSubSystem(SDL_INIT_AUDIO) != 0) {
    problem_ = sdl->GetError();
    TellNoDevice();
    return false;
  }
  sdl_started_ = true;
  SDL_AudioSpec wanted{};
  wanted.freq = kMixRate;
  wanted.format = AUDIO_S16SYS;
  wanted.channels = kMixChannels;
  wanted.samples = kBufferFrames;
  auto link = std::make_shared<DeviceLink>();
  link->output = this;
  link->status = sdl->GetAudioDeviceStatus;
  wanted.callback = &SdlOutput::Fill;
  wanted.userdata = link.get();
  SDL_AudioSpec obtained{};
  // No changes allowed: SDL converts to whatever the device takes.
  SDL_AudioDeviceID device = sdl->OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
  if (device == 0) {
    problem_ = sdl->GetError();
    CloseLocked();
    TellNoDevice();
    return false;
  }
  problem_.clear();
  buffered_frames_ = obtained.samples;
  {
    std::lock_guard guard(link->lock);
    link->device = device;
  }
  link_ = std::move(link);
  device_ = device;
  sdl->PauseAudioDevice(device, 0);
  return true;
}

// A try when the signs of a device have changed since the last one, or
// every half minute while a sign stays; with drivers whose signs we do not
// know, at every look.
bool SdlOutput::WorthATry() {
  if (!SignsCoverTheDrivers()) return true;
  std::string signs = SoundDeviceSigns();
  if (signs.empty()) return false;
  return signs != signs_at_last_try_ || std::chrono::steady_clock::now() - last_try_ > kRetryWhileSignsStay;
}

void SdlOutput::TellNoDevice() {
  TellOnce(SoundProblem::kNoDeviceYet, "no sound device (" + problem_ + "); trying again every " +
                                           std::to_string((retry_interval_ms + 999) / 1000) + " s");
}

// The callback lets go of the output first; SDL's close and shut-down then
// run on a thread of their own, waited for a moment at most. A later start
// of SDL's audio waits for them (the lock on SDL's audio state).
void SdlOutput::CloseLocked() {
  pulse_open_ = false;
  pulse_.reset();
  if (device_ == 0 && !sdl_started_ && !link_) return;  // SDL's audio never started: nothing to load or close
  const SdlLibrary* sdl = Sdl();
  if (sdl == nullptr) return;
  if (link_) {
    std::lock_guard guard(link_->lock);  // a running callback finishes first
    link_->output = nullptr;
  }
  const uint32_t device = device_.exchange(0);
  if (device == 0 && !sdl_started_) return;
  auto closed = std::make_shared<std::promise<void>>();
  std::future<void> done = closed->get_future();
  std::thread([close = sdl->CloseAudioDevice, quit = sdl->QuitSubSystem, device, started = sdl_started_,
               link = std::move(link_), closed] {
    std::lock_guard audio_state(SdlAudioStateLock());
    if (device != 0) close(device);  // returns once SDL's thread has stopped
    if (started) quit(SDL_INIT_AUDIO);
    closed->set_value();
  }).detach();
  sdl_started_ = false;
  done.wait_for(kLongestCloseWait);
}

// Every few seconds: a device that SDL has lost (removed, or its stream
// failing) is closed, and the default device is tried again while none plays.
// While no device plays and there is no sign of one, the keeper does not
// look every few seconds but sleeps until something is made where a sign
// would appear.
void SdlOutput::Keep() {
  SignWatch watch;
  while (!stopping_) {
    int timeout = static_cast<int>(retry_interval_ms.load());
    if (keeper_wake_ >= 0 && WaitsForASign(watch)) timeout = -1;
    pollfd watched[2] = {{keeper_wake_, POLLIN, 0}, {timeout < 0 ? watch.fd() : -1, POLLIN, 0}};
    if (poll(watched, 2, timeout) < 0 && errno != EINTR)
      std::this_thread::sleep_for(std::chrono::milliseconds(retry_interval_ms.load()));
    if (stopping_) break;
    watch.Drain();
    std::lock_guard guard(sdl_lock_);
    if ((pulse_ && pulse_->Lost()) || (device_ != 0 && Sdl()->GetAudioDeviceStatus(device_) == SDL_AUDIO_STOPPED)) {
      problem_ = "the sound device was lost";
      CloseLocked();
      TellNoDevice();
    }
    if (device_ == 0 && !pulse_ && WorthATry()) {
      last_try_ = std::chrono::steady_clock::now();
      if (!OpenLocked()) signs_at_last_try_ = SoundDeviceSigns();
    }
  }
}

// A look would find nothing to try (WorthATry): no device to watch over and
// no sign of one, and the watch is armed. The signs are looked at again
// after arming, so that one made meanwhile is not missed.
bool SdlOutput::WaitsForASign(SignWatch& watch) {
  std::lock_guard guard(sdl_lock_);
  return device_ == 0 && !pulse_ && SignsCoverTheDrivers() && SoundDeviceSigns().empty() && watch.Arm() &&
         SoundDeviceSigns().empty();
}

SdlOutput::~SdlOutput() {
  stopping_ = true;
  uint64_t one = 1;
  if (keeper_wake_ >= 0 && write(keeper_wake_, &one, sizeof one) < 0) std::perror("belvo3: eventfd");
  if (keeper_.joinable()) keeper_.join();
  if (keeper_wake_ >= 0) close(keeper_wake_);
  std::lock_guard guard(sdl_lock_);
  CloseLocked();
}

// While the device is lost (SDL goes on calling with nowhere to play) the
// tape waits where it is.
void SdlOutput::Fill(void* link, uint8_t* stream, int bytes) {
  auto* device = static_cast<DeviceLink*>(link);
  std::lock_guard guard(device->lock);
  SdlOutput* output = device->output;
  if (output == nullptr || device->status(device->device) != SDL_AUDIO_PLAYING) {
    std::fill(stream, stream + bytes, uint8_t{0});
    return;
  }
  size_t frames = static_cast<size_t>(bytes) / (kMixChannels * sizeof(int16_t));
  output->tape_.Render(reinterpret_cast<int16_t*>(stream), frames, output->buffered_frames_.load());
}

void SdlOutput::Play(std::string_view slot, std::unique_ptr<Voice> voice) {
  if (!Audible()) return;  // nobody would ever render it
  tape_.Play(slot, std::move(voice));
}

std::shared_ptr<const HeardEnd> SdlOutput::PlayWithEnd(std::string_view slot, std::unique_ptr<Voice> voice,
                                                       int64_t end_frame) {
  if (!Audible()) return nullptr;
  return tape_.PlayWithEnd(slot, std::move(voice), end_frame);
}

void SdlOutput::WaitForFirstTry() {
  Start();
  if (!has_driver_) return;
  std::unique_lock wait(first_try_lock_);
  first_try_.wait(wait, [this] { return first_try_made_; });
}

std::string SdlOutput::problem() {
  WaitForFirstTry();
  std::lock_guard guard(sdl_lock_);
  return problem_;
}

bool SdlOutput::HasDevice() {
  WaitForFirstTry();
  return device_ != 0 || pulse_open_;
}

}  // namespace belvo::audio
