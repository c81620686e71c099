// FluidSynth, opened when the first synthesizer is made (on a thread of its
// own, after the first frame) rather than when the card starts: it brings
// some thirty libraries with it, GLib among them, which would cost the
// card's first frame several milliseconds to map and link.
#pragma once

#include <fluidsynth.h>
#include <glib.h>

#include <string>

namespace belvo::midi {

// The functions of FluidSynth's (and of GLib's, through which it logs) that
// the synthesizer uses, from the library this was built against (its soname).
struct FluidSynthLibrary {
  decltype(&::fluid_set_log_function) set_log_function;
  decltype(&::new_fluid_settings) new_settings;
  decltype(&::delete_fluid_settings) delete_settings;
  decltype(&::fluid_settings_setnum) settings_setnum;
  decltype(&::fluid_settings_setint) settings_setint;
  decltype(&::new_fluid_synth) new_synth;
  decltype(&::delete_fluid_synth) delete_synth;
  decltype(&::fluid_synth_sfload) sfload;
  decltype(&::fluid_synth_pin_preset) pin_preset;
  decltype(&::fluid_synth_noteon) noteon;
  decltype(&::fluid_synth_noteoff) noteoff;
  decltype(&::fluid_synth_key_pressure) key_pressure;
  decltype(&::fluid_synth_cc) cc;
  decltype(&::fluid_synth_program_change) program_change;
  decltype(&::fluid_synth_channel_pressure) channel_pressure;
  decltype(&::fluid_synth_pitch_bend) pitch_bend;
  decltype(&::fluid_synth_pitch_wheel_sens) pitch_wheel_sens;
  decltype(&::fluid_synth_bank_select) bank_select;
  decltype(&::fluid_synth_sysex) sysex;
  decltype(&::fluid_synth_all_notes_off) all_notes_off;
  decltype(&::fluid_synth_all_sounds_off) all_sounds_off;
  decltype(&::fluid_synth_write_float) write_float;
  decltype(&::fluid_synth_get_active_voice_count) get_active_voice_count;
  decltype(&::g_log_set_default_handler) g_log_set_default_handler;
  decltype(&::g_log_set_writer_func) g_log_set_writer_func;
};

// Opens FluidSynth once (any thread); null, with `problem` set, when it is not there.
const FluidSynthLibrary* FluidSynth(std::string* problem = nullptr);

}  // namespace belvo::midi
