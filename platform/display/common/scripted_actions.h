// Scripted input for a display on a virtual clock (belvo3-sim's, the page's
// test mode): one action a line,
//   MS ACTION ARGS      # comment
// times in virtual milliseconds, never decreasing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "win32.h"

namespace belvo {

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
  std::string text;  // the line as it stands in the file
};

// Parses the whole script; the first bad line gives an error instead.
struct ParsedScript {
  std::vector<ScriptAction> actions;
  std::optional<ScriptError> error;
};
ParsedScript ParseScript(const std::string& text);

// A script is a regular file of at most this many bytes.
constexpr size_t kMostScriptBytes = 16u << 20;

// Reads a script file into `text`; the problem otherwise. Never blocks on a
// FIFO or a device and never reads more than the limit.
std::optional<std::string> ReadScriptFile(const std::string& path, std::string& text);

// Text fit for one line of a terminal: control bytes, bytes above 126 and
// the backslash as escapes (\x00, \\), at most `most` bytes of `text`.
std::string Printable(std::string_view text, size_t most = 120);

}  // namespace belvo
