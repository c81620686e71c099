// libpulse, opened when the sound output first tries a PulseAudio server
// rather than when the card starts, as SDL is (sdl_library.h).
#pragma once

#include <pulse/pulseaudio.h>

#include <string>

namespace belvo::audio {

// The functions of libpulse's that the PulseAudio stream uses, from the
// library this was built against (its soname).
struct PulseLibrary {
  decltype(&::pa_threaded_mainloop_new) threaded_mainloop_new;
  decltype(&::pa_threaded_mainloop_free) threaded_mainloop_free;
  decltype(&::pa_threaded_mainloop_start) threaded_mainloop_start;
  decltype(&::pa_threaded_mainloop_stop) threaded_mainloop_stop;
  decltype(&::pa_threaded_mainloop_lock) threaded_mainloop_lock;
  decltype(&::pa_threaded_mainloop_unlock) threaded_mainloop_unlock;
  decltype(&::pa_threaded_mainloop_wait) threaded_mainloop_wait;
  decltype(&::pa_threaded_mainloop_signal) threaded_mainloop_signal;
  decltype(&::pa_threaded_mainloop_get_api) threaded_mainloop_get_api;
  decltype(&::pa_context_new) context_new;
  decltype(&::pa_context_unref) context_unref;
  decltype(&::pa_context_connect) context_connect;
  decltype(&::pa_context_disconnect) context_disconnect;
  decltype(&::pa_context_get_state) context_get_state;
  decltype(&::pa_context_set_state_callback) context_set_state_callback;
  decltype(&::pa_context_errno) context_errno;
  decltype(&::pa_context_get_tile_size) context_get_tile_size;
  decltype(&::pa_stream_new) stream_new;
  decltype(&::pa_stream_unref) stream_unref;
  decltype(&::pa_stream_connect_playback) stream_connect_playback;
  decltype(&::pa_stream_disconnect) stream_disconnect;
  decltype(&::pa_stream_get_state) stream_get_state;
  decltype(&::pa_stream_set_state_callback) stream_set_state_callback;
  decltype(&::pa_stream_write) stream_write;
  decltype(&::pa_stream_get_time) stream_get_time;
  decltype(&::pa_stream_update_timing_info) stream_update_timing_info;
  decltype(&::pa_operation_unref) operation_unref;
  decltype(&::pa_strerror) strerror;
};

// Opens libpulse once (any thread); null, with `problem` set, when it is not there.
const PulseLibrary* Pulse(std::string* problem = nullptr);

}  // namespace belvo::audio
