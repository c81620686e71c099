// Scripted input for the headless display: one action a line,
//   MS ACTION ARGS      # comment
// times in virtual milliseconds, never decreasing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "win32.h"

namespace belvo::headless {

struct ScriptAction {
  enum class Kind { kLeftClick, kRightClick, kWorkArea, kShot, kClose, kDestroy };
  int64_t time_ms = 0;
  Kind kind = Kind::kLeftClick;
  POINT point{};     // clicks
  RECT work_area{};  // workarea
  std::string text;  // shot: the file; close, destroy: the class
  int line = 0;
};

struct ScriptError {
  int line = 0;
  std::string message;
};

// Parses the whole script; the first bad line gives an error instead.
struct ParsedScript {
  std::vector<ScriptAction> actions;
  std::optional<ScriptError> error;
};
ParsedScript ParseScript(const std::string& text);

}  // namespace belvo::headless
