#include "audio/midi/fluidsynth_library.h"

#include "core/run_time_library.h"

namespace belvo::midi {
namespace {

LoadedTable<FluidSynthLibrary> Load() {
  RunTimeLibrary library("libfluidsynth.so.3");
  LoadedTable<FluidSynthLibrary> loaded;
  library.Find("fluid_set_log_function", loaded.table.set_log_function);
  library.Find("new_fluid_settings", loaded.table.new_settings);
  library.Find("delete_fluid_settings", loaded.table.delete_settings);
  library.Find("fluid_settings_setnum", loaded.table.settings_setnum);
  library.Find("fluid_settings_setint", loaded.table.settings_setint);
  library.Find("new_fluid_synth", loaded.table.new_synth);
  library.Find("delete_fluid_synth", loaded.table.delete_synth);
  library.Find("fluid_synth_sfload", loaded.table.sfload);
  library.Find("fluid_synth_pin_preset", loaded.table.pin_preset);
  library.Find("fluid_synth_noteon", loaded.table.noteon);
  library.Find("fluid_synth_noteoff", loaded.table.noteoff);
  library.Find("fluid_synth_key_pressure", loaded.table.key_pressure);
  library.Find("fluid_synth_cc", loaded.table.cc);
  library.Find("fluid_synth_program_change", loaded.table.program_change);
  library.Find("fluid_synth_channel_pressure", loaded.table.channel_pressure);
  library.Find("fluid_synth_pitch_bend", loaded.table.pitch_bend);
  library.Find("fluid_synth_pitch_wheel_sens", loaded.table.pitch_wheel_sens);
  library.Find("fluid_synth_bank_select", loaded.table.bank_select);
  library.Find("fluid_synth_sysex", loaded.table.sysex);
  library.Find("fluid_synth_all_notes_off", loaded.table.all_notes_off);
  library.Find("fluid_synth_all_sounds_off", loaded.table.all_sounds_off);
  library.Find("fluid_synth_write_float", loaded.table.write_float);
  library.Find("fluid_synth_get_active_voice_count", loaded.table.get_active_voice_count);
  // GLib's functions are found through FluidSynth's handle: it depends on GLib.
  library.Find("g_log_set_default_handler", loaded.table.g_log_set_default_handler);
  library.Find("g_log_set_writer_func", loaded.table.g_log_set_writer_func);
  loaded.problem = library.problem();
  // The synthesizers render into the mixer and play through no driver of
  // FluidSynth's; with none registered, making settings does not ask SDL,
  // PulseAudio or ALSA about their devices, from whatever thread it runs on,
  // while the sound output starts SDL's audio on its own. Once, before any
  // settings are made.
  decltype(&::fluid_audio_driver_register) register_drivers = nullptr;
  library.Find("fluid_audio_driver_register", register_drivers);
  const char* no_drivers[] = {nullptr};
  if (register_drivers != nullptr) register_drivers(no_drivers);
  return loaded;  // the library stays loaded for the process
}

}  // namespace

const FluidSynthLibrary* FluidSynth(std::string* problem) {
  static const LoadedTable<FluidSynthLibrary> loaded = Load();
  return loaded.Get(problem);
}

}  // namespace belvo::midi
