#include "audio/sdl_output.h"

#include <SDL.h>
#include <dlfcn.h>

namespace belvo::audio {
namespace {

constexpr int kBufferFrames = 1024;

// ALSA reports each failed look-up of a sound card on standard error; on a
// machine without one that is a page of noise for a card that simply stays
// silent. SDL loads ALSA at run time, so the library is opened here first and
// its error handler set to one that says nothing.
void SayNothing(const char*, int, const char*, int, const char*, ...) {}

void QuietAlsa() {
  void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL);
  if (alsa == nullptr) return;
  using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
  using SetHandler = int (*)(Handler);
  auto set_handler = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler"));
  if (set_handler != nullptr) set_handler(SayNothing);
  // The library stays loaded for SDL.
}

}  // namespace

SdlOutput::SdlOutput() = default;

void SdlOutput::Open() {
  if (opened_) return;
  opened_ = true;
  // SDL would otherwise turn Ctrl-C into an event nobody reads.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  QuietAlsa();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    problem_ = SDL_GetError();
    return;
  }
  sdl_started_ = true;

  SDL_AudioSpec wanted{};
  wanted.freq = kMixRate;
  wanted.format = AUDIO_S16SYS;
  wanted.channels = kMixChannels;
  wanted.samples = kBufferFrames;
  wanted.callback = &SdlOutput::Fill;
  wanted.userdata = this;
  SDL_AudioSpec obtained{};
  // No changes allowed: SDL converts to whatever the device takes.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
  if (device_ == 0) {
    problem_ = SDL_GetError();
    return;
  }
  SDL_PauseAudioDevice(device_, 0);
}

SdlOutput::~SdlOutput() {
  if (device_ != 0) SDL_CloseAudioDevice(device_);  // returns once the callback has stopped for good
  if (sdl_started_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlOutput::Fill(void* self, uint8_t* stream, int bytes) {
  auto* output = static_cast<SdlOutput*>(self);
  size_t frames = static_cast<size_t>(bytes) / (kMixChannels * sizeof(int16_t));
  output->mixer_.Render(reinterpret_cast<int16_t*>(stream), frames);
  output->frames_rendered_ += frames;
}

void SdlOutput::Play(std::string_view slot, std::unique_ptr<Voice> voice) {
  if (!Audible()) return;  // nobody would ever render it
  mixer_.Play(slot, std::move(voice));
}

void SdlOutput::Stop(std::string_view slot) { mixer_.Stop(slot); }

bool SdlOutput::IsPlaying(std::string_view slot) { return mixer_.IsPlaying(slot); }

}  // namespace belvo::audio
