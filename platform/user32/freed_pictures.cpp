#include "user32/freed_pictures.h"

#include <chrono>

#include "core/memory_use.h"
#include "user32/idle_work.h"

namespace belvo::user32 {
namespace {

using Clock = std::chrono::steady_clock;

bool asked = false;           // a trim waits for the pictures to stand still
Clock::time_point presented;  // the latest present
Clock::time_point trimmed;    // the latest trim; the epoch before the first

// Runs at an idle moment; too soon after a present, it waits for the next
// (a timer or an event ends every wait, the heart's beat among them).
void TrimWhenStill() {
  const Clock::time_point now = Clock::now();
  if (now - presented < std::chrono::milliseconds(kStillForMs) ||
      now - trimmed < std::chrono::milliseconds(kTrimEveryMs)) {
    WhenIdle(TrimWhenStill);
    return;
  }
  asked = false;
  GiveBackFreeHeap();
  trimmed = now;
}

}  // namespace

void GiveBackFreedPicturesSoon() {
  presented = Clock::now();
  if (asked) return;
  asked = true;
  WhenIdle(TrimWhenStill);
}

}  // namespace belvo::user32
