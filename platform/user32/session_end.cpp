#include "user32/session_end.h"

#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <thread>

#include "core/display.h"

namespace belvo::user32 {
namespace {

std::atomic<bool> session_end_pending{false};

sigset_t SessionEndSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGHUP);
  return signals;
}

}  // namespace

void WatchSessionEndSignals() {
  static bool watching = false;
  if (watching) return;
  watching = true;
  sigset_t signals = SessionEndSignals();
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  std::thread([signals] {
    for (;;) {
      int taken = 0;
      if (sigwait(&signals, &taken) != 0) continue;
      session_end_pending = true;
      // Without a display set nobody waits: before one is, the loop sees the
      // mark when it starts; after, the display may be gone.
      WakeTheCard();
    }
  }).detach();
}

bool TakeSessionEndSignal() { return session_end_pending.exchange(false); }

}  // namespace belvo::user32
