#include "core/display.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace belvo {
namespace {
// Set on the card's thread, and read there without the lock; other threads
// read it only under the lock, in WakeTheCard().
DisplayBackend* current_display = nullptr;

std::mutex& WakeLock() {
  static auto* lock = new std::mutex();  // never destroyed: a signal may wake the card during exit
  return *lock;
}
}  // namespace

void SetDisplay(DisplayBackend* display) {
  std::lock_guard guard(WakeLock());
  current_display = display;
}

bool HasDisplay() { return current_display != nullptr; }

DisplayBackend& CurrentDisplay() {
  if (current_display == nullptr) {
    std::fputs("belvo: the Win32 layer was used before a display was set\n", stderr);
    std::abort();
  }
  return *current_display;
}

void WakeTheCard() {
  std::lock_guard guard(WakeLock());
  if (current_display != nullptr) current_display->Wake();
}

DisplayInUse::DisplayInUse(DisplayBackend& display) : previous_(current_display) { SetDisplay(&display); }

DisplayInUse::~DisplayInUse() { SetDisplay(previous_); }

}  // namespace belvo
