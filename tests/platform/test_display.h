// A fresh headless display for one test, with a clock at 0. When the card
// has nothing left to do before `until_ms`, GetMessageA throws RunEnded.
// The display is set while its holder lives; when the holder ends it, the
// display set before is set again (if this one is still set), so no test
// leaves the next one a display that is gone.
#pragma once

#include <memory>

#include "display/headless/headless_display.h"

struct RunEnded {};

// Deletes a test's display after giving the layer back the one set before it.
class RestoreDisplay {
 public:
  RestoreDisplay() = default;
  explicit RestoreDisplay(belvo::DisplayBackend* previous) : previous_(previous) {}
  void operator()(belvo::headless::HeadlessDisplay* display) const {
    if (belvo::HasDisplay() && &belvo::CurrentDisplay() == display) belvo::SetDisplay(previous_);
    delete display;
  }

 private:
  belvo::DisplayBackend* previous_ = nullptr;
};

using TestDisplay = std::unique_ptr<belvo::headless::HeadlessDisplay, RestoreDisplay>;

inline TestDisplay MakeTestDisplay(int64_t until_ms = 100000) {
  belvo::headless::HeadlessConfig config;
  config.until_ms = until_ms;
  TestDisplay display(new belvo::headless::HeadlessDisplay(config),
                      RestoreDisplay(belvo::HasDisplay() ? &belvo::CurrentDisplay() : nullptr));
  display->set_on_stop([] { throw RunEnded{}; });
  belvo::SetDisplay(display.get());
  return display;
}
