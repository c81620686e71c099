/*
 * Loads FluidSynth at run time and hands out a table of its functions, so the program can start
 * without the library. The first call to FluidSynth opens it and looks up every name; later calls
 * reuse that outcome, good or bad. One missing function makes the whole table unavailable, so
 * callers get either a complete table or null with a reason.
 */
#include "winmm/fluidsynth_library.h"

#include <dlfcn.h>

namespace belvo::winmm {
namespace {

constexpr const char* kSoname = "libfluidsynth.so.3";

struct Loaded {
  FluidSynthLibrary library{};
  bool ok = false;
  std::string problem;
};

// GLib's functions are found through FluidSynth's handle: it depends on GLib.
template <typename Function>
bool Find(void* handle, const char* name, Function& function, std::string& problem) {
  // Only the first missing name is kept as the problem; later ones leave it alone.
  function = reinterpret_cast<Function>(dlsym(handle, name));
  if (function == nullptr && problem.empty()) problem = std::string(kSoname) + " has no " + name;
  return function != nullptr;
}

Loaded Load() {
  Loaded loaded;
  // RTLD_NOW makes unresolved symbols fail here rather than at a first call in mid-tune, and
  // RTLD_LOCAL keeps the library's names out of later symbol lookups.
  void* handle = dlopen(kSoname, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    // Must be read before another dl call, which could replace or clear the message.
    const char* why = dlerror();
    loaded.problem = why != nullptr ? why : std::string(kSoname) + " does not load";
    return loaded;
  }
  FluidSynthLibrary& l = loaded.library;
  std::string& p = loaded.problem;
  bool ok = true;
  // The &= does not short-circuit, so each lookup runs even after one has failed.
  ok &= Find(handle, "fluid_set_log_function", l.set_log_function, p);
  ok &= Find(handle, "new_fluid_settings", l.new_settings, p);
  ok &= Find(handle, "delete_fluid_settings", l.delete_settings, p);
  ok &= Find(handle, "fluid_settings_setnum", l.settings_setnum, p);
  ok &= Find(handle, "fluid_settings_setint", l.settings_setint, p);
  ok &= Find(handle, "new_fluid_synth", l.new_synth, p);
  ok &= Find(handle, "delete_fluid_synth", l.delete_synth, p);
  ok &= Find(handle, "fluid_synth_sfload", l.sfload, p);
  ok &= Find(handle, "fluid_synth_pin_preset", l.pin_preset, p);
  ok &= Find(handle, "fluid_synth_noteon", l.noteon, p);
  ok &= Find(handle, "fluid_synth_noteoff", l.noteoff, p);
  ok &= Find(handle, "fluid_synth_key_pressure", l.key_pressure, p);
  ok &= Find(handle, "fluid_synth_cc", l.cc, p);
  ok &= Find(handle, "fluid_synth_program_change", l.program_change, p);
  ok &= Find(handle, "fluid_synth_channel_pressure", l.channel_pressure, p);
  ok &= Find(handle, "fluid_synth_pitch_bend", l.pitch_bend, p);
  ok &= Find(handle, "fluid_synth_pitch_wheel_sens", l.pitch_wheel_sens, p);
  ok &= Find(handle, "fluid_synth_bank_select", l.bank_select, p);
  ok &= Find(handle, "fluid_synth_sysex", l.sysex, p);
  ok &= Find(handle, "fluid_synth_all_notes_off", l.all_notes_off, p);
  ok &= Find(handle, "fluid_synth_all_sounds_off", l.all_sounds_off, p);
  ok &= Find(handle, "fluid_synth_write_float", l.write_float, p);
  ok &= Find(handle, "fluid_synth_get_active_voice_count", l.get_active_voice_count, p);
  ok &= Find(handle, "g_log_set_default_handler", l.g_log_set_default_handler, p);
  ok &= Find(handle, "g_log_set_writer_func", l.g_log_set_writer_func, p);
  loaded.ok = ok;
  return loaded;  // the library stays loaded for the process
}

}  // namespace

const FluidSynthLibrary* FluidSynth(std::string* problem) {
  // Initialised once, even when several threads arrive together. A failed load is not tried again.
  static const Loaded loaded = Load();
  if (!loaded.ok && problem != nullptr) *problem = loaded.problem;
  return loaded.ok ? &loaded.library : nullptr;
}

}  // namespace belvo::winmm
