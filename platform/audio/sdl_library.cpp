/*
 * Binds the SDL functions the output calls at run time and keeps them in one table for the
 * process. The first call of Sdl does the loading; later calls read that same result, so a failed
 * load is not tried again.
 */
#include "audio/sdl_library.h"

#include "core/run_time_library.h"

namespace belvo::audio {
namespace {

LoadedTable<SdlLibrary> Load() {
  RunTimeLibrary library("libSDL2-2.0.so.0");
  LoadedTable<SdlLibrary> loaded;
  // The compiler checks neither name against its field, so change the two together.
  library.Find("SDL_SetHint", loaded.table.SetHint);
  library.Find("SDL_SetHintWithPriority", loaded.table.SetHintWithPriority);
  library.Find("SDL_getenv", loaded.table.getenv);
  library.Find("SDL_strcasecmp", loaded.table.strcasecmp);
  library.Find("SDL_GetNumAudioDrivers", loaded.table.GetNumAudioDrivers);
  library.Find("SDL_GetAudioDriver", loaded.table.GetAudioDriver);
  library.Find("SDL_InitSubSystem", loaded.table.InitSubSystem);
  library.Find("SDL_QuitSubSystem", loaded.table.QuitSubSystem);
  library.Find("SDL_GetError", loaded.table.GetError);
  library.Find("SDL_OpenAudioDevice", loaded.table.OpenAudioDevice);
  library.Find("SDL_PauseAudioDevice", loaded.table.PauseAudioDevice);
  library.Find("SDL_CloseAudioDevice", loaded.table.CloseAudioDevice);
  library.Find("SDL_GetAudioDeviceStatus", loaded.table.GetAudioDeviceStatus);
  loaded.problem = library.problem();
  return loaded;  // the library stays loaded for the process
}

}  // namespace

std::mutex& SdlAudioStateLock() {
  static std::mutex lock;
  return lock;
}

const SdlLibrary* Sdl(std::string* problem) {
  // Threads that arrive during the first call wait here until its Load has finished.
  static const LoadedTable<SdlLibrary> loaded = Load();
  return loaded.Get(problem);
}

}  // namespace belvo::audio
