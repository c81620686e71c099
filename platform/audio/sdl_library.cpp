#include "audio/sdl_library.h"

#include <dlfcn.h>

namespace belvo::audio {
namespace {

constexpr const char* kSoname = "libSDL2-2.0.so.0";

struct Loaded {
  SdlLibrary library{};
  bool ok = false;
  std::string problem;
};

template <typename Function>
bool Find(void* handle, const char* name, Function& function, std::string& problem) {
  function = reinterpret_cast<Function>(dlsym(handle, name));
  if (function == nullptr && problem.empty()) problem = std::string(kSoname) + " has no " + name;
  return function != nullptr;
}

Loaded Load() {
  Loaded loaded;
  void* handle = dlopen(kSoname, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* why = dlerror();
    loaded.problem = why != nullptr ? why : std::string(kSoname) + " does not load";
    return loaded;
  }
  SdlLibrary& l = loaded.library;
  std::string& p = loaded.problem;
  bool ok = true;
  ok &= Find(handle, "SDL_SetHint", l.SetHint, p);
  ok &= Find(handle, "SDL_getenv", l.getenv, p);
  ok &= Find(handle, "SDL_strcasecmp", l.strcasecmp, p);
  ok &= Find(handle, "SDL_GetNumAudioDrivers", l.GetNumAudioDrivers, p);
  ok &= Find(handle, "SDL_GetAudioDriver", l.GetAudioDriver, p);
  ok &= Find(handle, "SDL_InitSubSystem", l.InitSubSystem, p);
  ok &= Find(handle, "SDL_QuitSubSystem", l.QuitSubSystem, p);
  ok &= Find(handle, "SDL_GetError", l.GetError, p);
  ok &= Find(handle, "SDL_OpenAudioDevice", l.OpenAudioDevice, p);
  ok &= Find(handle, "SDL_PauseAudioDevice", l.PauseAudioDevice, p);
  ok &= Find(handle, "SDL_CloseAudioDevice", l.CloseAudioDevice, p);
  ok &= Find(handle, "SDL_GetAudioDeviceStatus", l.GetAudioDeviceStatus, p);
  loaded.ok = ok;
  return loaded;  // the library stays loaded for the process
}

}  // namespace

const SdlLibrary* Sdl(std::string* problem) {
  static const Loaded loaded = Load();
  if (!loaded.ok && problem != nullptr) *problem = loaded.problem;
  return loaded.ok ? &loaded.library : nullptr;
}

}  // namespace belvo::audio
