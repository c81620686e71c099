// The command line of belvo3-sim.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "win32.h"

namespace belvo::headless {

struct SimOptions {
  int screen_width = 1920;
  int screen_height = 1080;
  RECT work_area{0, 0, 1920, 1040};
  int dpi = 96;
  std::string script_path;  // empty: no script
  int64_t until_ms = 60000;
  std::string trace_path;  // empty: no trace; "-": standard output
  bool realtime = false;
  bool help = false;
};

struct ParsedOptions {
  SimOptions options;
  std::optional<std::string> error;
};
ParsedOptions ParseOptions(const std::vector<std::string>& arguments);

extern const char kUsage[];

}  // namespace belvo::headless
