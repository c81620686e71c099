// Window timers without a timer procedure: WM_TIMER, wParam = the id.
//
// A timer is due one interval after it was armed and again one interval
// after each WM_TIMER it produced. Arming an armed id restarts its interval.
// Intervals below 10 ms are raised to 10 ms, as on Windows.
#include <algorithm>
#include <vector>

#include "core/display.h"
#include "core/trace.h"
#include "user32/window_manager.h"

namespace belvo::user32 {
namespace {

struct Timer {
  HWND window;
  UINT_PTR id;
  UINT interval;
  int64_t due;
  uint64_t order;  // breaks ties between timers due at the same moment
};

std::vector<Timer>& Timers() {
  static auto* timers = new std::vector<Timer>();
  return *timers;
}

uint64_t next_order = 0;

std::vector<Timer>::iterator Earliest() {
  auto& timers = Timers();
  return std::min_element(timers.begin(), timers.end(), [](const Timer& a, const Timer& b) {
    return a.due != b.due ? a.due < b.due : a.order < b.order;
  });
}

}  // namespace

void KillTimersOf(HWND window) {
  auto& timers = Timers();
  timers.erase(std::remove_if(timers.begin(), timers.end(), [&](const Timer& t) { return t.window == window; }),
               timers.end());
}

int64_t NextTimerDue() {
  auto it = Earliest();
  return it == Timers().end() ? -1 : it->due;
}

bool TakeDueTimer(int64_t now, MSG& message) {
  auto it = Earliest();
  if (it == Timers().end() || it->due > now) return false;
  message = MSG{};
  message.hwnd = it->window;
  message.message = WM_TIMER;
  message.wParam = it->id;
  it->due = now + it->interval;
  it->order = next_order++;
  return true;
}

}  // namespace belvo::user32

extern "C" UINT_PTR WINAPI SetTimer(HWND window, UINT_PTR id, UINT elapse_ms, TIMERPROC) {
  if (belvo::user32::FindWindowRecord(window) == nullptr) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  UINT interval = std::max<UINT>(elapse_ms, 10);
  int64_t due = belvo::CurrentDisplay().NowMs() + interval;
  auto& timers = belvo::user32::Timers();
  auto it = std::find_if(timers.begin(), timers.end(),
                         [&](const belvo::user32::Timer& t) { return t.window == window && t.id == id; });
  if (it == timers.end()) {
    timers.push_back({window, id, interval, due, belvo::user32::next_order++});
  } else {
    *it = {window, id, interval, due, belvo::user32::next_order++};
  }
  belvo::trace::Event("timer").Int("hwnd", belvo::user32::TraceNumber(window)).Uint("id", id).Uint("ms", elapse_ms);
  return id == 0 ? 1 : id;
}

extern "C" BOOL WINAPI KillTimer(HWND window, UINT_PTR id) {
  auto& timers = belvo::user32::Timers();
  auto it = std::find_if(timers.begin(), timers.end(),
                         [&](const belvo::user32::Timer& t) { return t.window == window && t.id == id; });
  if (it == timers.end()) return FALSE;
  timers.erase(it);
  return TRUE;
}
