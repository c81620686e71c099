// The base of the displays that run on the real clock: time passes on its
// own, and the card waits for it. NowMs() counts the steady clock from the
// moment the display is made; TimeoutUntil() turns the card's deadline into
// the wait a display gives its poll() or its timer.
//
// It knows no threads and no file descriptors, so a display with neither
// (one driven by a browser's event loop) can stand on it as well.
// PollingDisplay adds the wake-up for the displays that sleep in poll().
#pragma once

#include <chrono>
#include <cstdint>

#include "core/display.h"

namespace belvo {

class RealClockDisplay : public DisplayBackend {
 public:
  // Milliseconds since the display was made. A display may keep a clock of
  // its own instead for a run (the page's test mode keeps a virtual one).
  int64_t NowMs() override;

 protected:
  RealClockDisplay();

  // Milliseconds from now until `deadline_ms`, for a wait: -1 (no end) when
  // the deadline is negative, 0 when it has come, at most INT_MAX.
  int TimeoutUntil(int64_t deadline_ms);

 private:
  std::chrono::steady_clock::time_point start_;
};

}  // namespace belvo
