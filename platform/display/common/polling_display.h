// A display on the real clock that sleeps in poll() on its connection. A
// thread that posts into the card's queue (the audio's) calls Wake(), which
// writes an eventfd that the display's Wait() watches beside the connection
// and drains once it has woken.
#pragma once

#include "display/common/real_clock_display.h"

namespace belvo {

class PollingDisplay : public RealClockDisplay {
 public:
  ~PollingDisplay() override;
  PollingDisplay(const PollingDisplay&) = delete;
  PollingDisplay& operator=(const PollingDisplay&) = delete;

  // Ends a Wait() early, or the next one when none is under way; safe from
  // any thread.
  void Wake() final;

 protected:
  // Makes the eventfd. Without one (said once on standard error) Wait()
  // sees only its connection and its deadline.
  PollingDisplay();

  // The descriptor for poll() to watch with POLLIN; -1 when there is none,
  // which poll() passes over.
  int wake_fd() const { return wake_fd_; }
  // Takes the wakes written so far, after poll() saw the descriptor ready,
  // so that the next poll() sleeps again.
  void DrainWake();

 private:
  int wake_fd_ = -1;
};

}  // namespace belvo
