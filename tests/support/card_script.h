// Scripts for belvo3-sim: what a person does to the card, and when.
#pragma once

#include <string>

namespace belvo::testing {

// `count` clicks of `kind` at `at` ("x y"; by default the middle of the
// resting heart), the first at `first_ms` and one every `every_ms` after.
inline std::string Clicks(int count, int first_ms, int every_ms, const std::string& kind = "lclick",
                          const std::string& at = "959 940") {
  std::string script;
  for (int i = 0; i < count; ++i) script += std::to_string(first_ms + i * every_ms) + " " + kind + " " + at + "\n";
  return script;
}

}  // namespace belvo::testing
