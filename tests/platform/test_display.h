// A fresh headless display for one test, with a clock at 0. When the card
// has nothing left to do before `until_ms`, GetMessageA throws RunEnded.
#pragma once

#include <memory>

#include "display/headless/headless_display.h"

struct RunEnded {};

inline std::unique_ptr<belvo::headless::HeadlessDisplay> MakeTestDisplay(int64_t until_ms = 100000) {
  belvo::headless::HeadlessConfig config;
  config.until_ms = until_ms;
  auto display = std::make_unique<belvo::headless::HeadlessDisplay>(config);
  display->set_on_stop([] { throw RunEnded{}; });
  belvo::SetDisplay(display.get());
  return display;
}
