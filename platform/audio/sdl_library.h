// SDL2, opened when the sound output first needs it rather than when the
// card starts: SDL brings some forty libraries with it, which would cost the
// card's first frame several milliseconds to map and link.
#pragma once

#include <SDL.h>

#include <mutex>
#include <string>

namespace belvo::audio {

// The functions of SDL's that the output uses, from the library this was
// built against (its soname).
struct SdlLibrary {
  decltype(&::SDL_SetHint) SetHint;
  decltype(&::SDL_SetHintWithPriority) SetHintWithPriority;
  decltype(&::SDL_getenv) getenv;
  decltype(&::SDL_strcasecmp) strcasecmp;
  decltype(&::SDL_GetNumAudioDrivers) GetNumAudioDrivers;
  decltype(&::SDL_GetAudioDriver) GetAudioDriver;
  decltype(&::SDL_InitSubSystem) InitSubSystem;
  decltype(&::SDL_QuitSubSystem) QuitSubSystem;
  decltype(&::SDL_GetError) GetError;
  decltype(&::SDL_OpenAudioDevice) OpenAudioDevice;
  decltype(&::SDL_PauseAudioDevice) PauseAudioDevice;
  decltype(&::SDL_CloseAudioDevice) CloseAudioDevice;
  decltype(&::SDL_GetAudioDeviceStatus) GetAudioDeviceStatus;
};

// Opens SDL once (any thread); null, with `problem` set, when it is not there.
const SdlLibrary* Sdl(std::string* problem = nullptr);

// Held while SDL's audio is started or shut down and while a device is
// opened or closed: SDL does neither safely on two threads at once, and a
// device's close may still run on a thread of its own (sdl_output.cpp).
std::mutex& SdlAudioStateLock();

}  // namespace belvo::audio
