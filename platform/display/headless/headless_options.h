// The command line of belvo3-sim.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "display/headless/headless_display.h"

namespace belvo::headless {

struct SimOptions {
  HeadlessConfig display;   // all but the script, which is read from script_path
  std::string script_path;  // empty: no script
  std::string trace_path;   // empty: no trace; "-": standard output
  std::string audio_path;   // empty: the sound is not recorded; else the WAVE file of the run's mix
  bool no_audio = false;    // no sound output at all, as a machine without a sound device
  std::string film_dir;     // empty: no film; else where the numbered PNG frames go
  int film_fps = 30;        // frames a second of virtual time
  bool help = false;
  bool version = false;
};

struct ParsedOptions {
  SimOptions options;
  std::optional<std::string> error;
};
ParsedOptions ParseOptions(const std::vector<std::string>& arguments);

extern const char kUsage[];

// Whether a work area lies inside a screen of that size and is not empty.
bool InsideScreen(const RECT& area, int screen_width, int screen_height);

}  // namespace belvo::headless
