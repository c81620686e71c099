// The window manager's own records: classes, windows, and the hooks that
// tie windows to messages and timers.
#pragma once

#include <string>
#include <vector>

#include "win32.h"

namespace belvo::user32 {

struct WindowRecord {
  enum class State { kAlive, kDestroying, kGone };

  int number = 0;  // 1, 2, 3... in creation order; also the handle's value
  std::string class_name;
  WNDPROC procedure = nullptr;
  HICON icon = nullptr;
  std::string title;
  DWORD style = 0;
  DWORD ex_style = 0;
  RECT rect{};
  HWND owner = nullptr;
  LONG_PTR user_data = 0;
  bool visible = false;
  State state = State::kAlive;

  HWND handle() const { return reinterpret_cast<HWND>(static_cast<uintptr_t>(number)); }
};

// The window behind a handle while it exists (alive, or inside its
// WM_DESTROY), else nullptr.
WindowRecord* FindWindowRecord(HWND window);
// Every existing window in creation order (also the z-order: later is higher).
std::vector<WindowRecord*> ExistingWindows();
// The trace number of a handle: its number while the window exists, else 0.
int TraceNumber(HWND window);

// Whether the calling thread is the one that runs the windows.
bool OnCardThread();
void ClaimCardThread();

// Timers (timers.cpp).
void KillTimersOf(HWND window);
// The due time of the earliest timer, or -1 when none is armed.
int64_t NextTimerDue();
// Takes the earliest timer due at `now`, re-arms it one interval later and
// fills `message` with its WM_TIMER. False when none is due.
bool TakeDueTimer(int64_t now, MSG& message);

}  // namespace belvo::user32
