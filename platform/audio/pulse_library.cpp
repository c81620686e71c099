/*
 * Fills a table with libpulse's functions, looked up by name at run time. Pulse is the way in: its
 * first call runs Load, and later calls answer from that same result, whether or not it succeeded.
 */
#include "audio/pulse_library.h"

#include "core/run_time_library.h"

namespace belvo::audio {
namespace {

LoadedTable<PulseLibrary> Load() {
  RunTimeLibrary library("libpulse.so.0");
  LoadedTable<PulseLibrary> loaded;
  PulseLibrary& t = loaded.table;
  // Each name must be that of the function its member's type was taken from. The lookup goes by
  // text, so a mismatched pair would still compile and then be called with the wrong signature.
  library.Find("pa_threaded_mainloop_new", t.threaded_mainloop_new);
  library.Find("pa_threaded_mainloop_free", t.threaded_mainloop_free);
  library.Find("pa_threaded_mainloop_start", t.threaded_mainloop_start);
  library.Find("pa_threaded_mainloop_stop", t.threaded_mainloop_stop);
  library.Find("pa_threaded_mainloop_lock", t.threaded_mainloop_lock);
  library.Find("pa_threaded_mainloop_unlock", t.threaded_mainloop_unlock);
  library.Find("pa_threaded_mainloop_wait", t.threaded_mainloop_wait);
  library.Find("pa_threaded_mainloop_signal", t.threaded_mainloop_signal);
  library.Find("pa_threaded_mainloop_get_api", t.threaded_mainloop_get_api);
  library.Find("pa_context_new", t.context_new);
  library.Find("pa_context_unref", t.context_unref);
  library.Find("pa_context_connect", t.context_connect);
  library.Find("pa_context_disconnect", t.context_disconnect);
  library.Find("pa_context_get_state", t.context_get_state);
  library.Find("pa_context_set_state_callback", t.context_set_state_callback);
  library.Find("pa_context_errno", t.context_errno);
  library.Find("pa_context_get_tile_size", t.context_get_tile_size);
  library.Find("pa_stream_new", t.stream_new);
  library.Find("pa_stream_unref", t.stream_unref);
  library.Find("pa_stream_connect_playback", t.stream_connect_playback);
  library.Find("pa_stream_disconnect", t.stream_disconnect);
  library.Find("pa_stream_get_state", t.stream_get_state);
  library.Find("pa_stream_set_state_callback", t.stream_set_state_callback);
  library.Find("pa_stream_write", t.stream_write);
  library.Find("pa_stream_get_time", t.stream_get_time);
  library.Find("pa_stream_update_timing_info", t.stream_update_timing_info);
  library.Find("pa_operation_unref", t.operation_unref);
  library.Find("pa_strerror", t.strerror);
  // Read after the last lookup, so one check of the problem stands for the whole table.
  loaded.problem = library.problem();
  return loaded;  // the library stays loaded for the process
}

}  // namespace

const PulseLibrary* Pulse(std::string* problem) {
  // A local static is initialized once even when threads arrive together; the others wait for Load
  // to finish. The table then lasts until the process exits, so callers may keep the pointer.
  static const LoadedTable<PulseLibrary> loaded = Load();
  return loaded.Get(problem);
}

}  // namespace belvo::audio
