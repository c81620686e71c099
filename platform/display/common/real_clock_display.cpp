/*
 * Counts milliseconds on the steady clock, which setting the system's time does not move.
 */
#include "display/common/real_clock_display.h"

#include <algorithm>
#include <climits>

namespace belvo {

RealClockDisplay::RealClockDisplay() : start_(std::chrono::steady_clock::now()) {}

int64_t RealClockDisplay::NowMs() {
  auto elapsed = std::chrono::steady_clock::now() - start_;
  return std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
}

int RealClockDisplay::TimeoutUntil(int64_t deadline_ms) {
  if (deadline_ms < 0) return -1;
  // A late deadline clamps to 0, since poll() takes a negative timeout as endless.
  return static_cast<int>(std::clamp<int64_t>(deadline_ms - NowMs(), 0, INT_MAX));
}

}  // namespace belvo
