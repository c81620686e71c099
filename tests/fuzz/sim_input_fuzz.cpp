// belvo3-sim's outside input: the script's text, and the same bytes cut at
// zeros into a command line.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "display/headless/headless_options.h"
#include "display/common/scripted_actions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace belvo::headless;
  std::string text(reinterpret_cast<const char*>(data), size);
  belvo::ParsedScript script = belvo::ParseScript(text);
  if (script.error) {
    std::string shown = belvo::Printable(script.error->message) + belvo::Printable(script.error->text);
    for (unsigned char c : shown)
      if (c < 0x20 || c > 0x7E) __builtin_trap();  // what reaches the terminal is printable
  }
  std::vector<std::string> arguments;
  size_t start = 0;
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == '\0') {
      arguments.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  ParsedOptions options = ParseOptions(arguments);
  if (!options.error) {
    const HeadlessConfig& d = options.options.display;
    if (!InsideScreen(d.work_area, d.screen_width, d.screen_height)) __builtin_trap();
  }
  return 0;
}
