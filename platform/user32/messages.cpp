// The thread's message queue: posted messages, the quit flag, input, timers.
//
// GetMessageA takes, in this order: a posted message, the quit message, a
// mouse message, a due timer. With nothing to take it waits on the display
// until the next timer is due or something arrives. Posting is safe from any
// thread (the audio thread posts its notifications) and wakes the wait. A
// termination signal taken since the last look closes the top-level windows.
#include <algorithm>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

#include "user32/delayed_posts.h"
#include "user32/desktop_events.h"
#include "user32/idle_work.h"
#include "user32/session_end.h"
#include "core/display.h"
#include "core/trace.h"
#include "user32/window_manager.h"

namespace belvo::user32 {
namespace {

struct Queue {
  std::mutex lock;
  std::deque<MSG> posted;
  std::deque<MSG> input;
  bool quit = false;
  int quit_code = 0;
};

Queue& TheQueue() {
  static auto* queue = new Queue();
  return *queue;
}

MSG Make(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  MSG msg{};
  msg.hwnd = window;
  msg.message = message;
  msg.wParam = wparam;
  msg.lParam = lparam;
  return msg;
}

// The next queued message whose window still exists; messages for windows
// that are gone are dropped on the way.
bool TakeQueued(std::deque<MSG>& queue, MSG& out) {
  while (!queue.empty()) {
    MSG msg = queue.front();
    queue.pop_front();
    if (msg.hwnd == nullptr || FindWindowRecord(msg.hwnd) != nullptr) {
      out = msg;
      return true;
    }
  }
  return false;
}

}  // namespace

void QueueInput(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  Queue& queue = TheQueue();
  {
    std::lock_guard guard(queue.lock);
    queue.input.push_back(Make(window, message, wparam, lparam));
  }
  CurrentDisplay().Wake();
}

void BroadcastSettingChange() {
  for (WindowRecord* record : ExistingWindows())
    if (record->state == WindowRecord::State::kAlive)
      SendMessageA(record->handle(), WM_WININICHANGE, SPI_SETWORKAREA, 0);
}

void EndSession() {
  for (WindowRecord* record : ExistingWindows())
    if (record->state == WindowRecord::State::kAlive && record->owner == nullptr)
      PostMessageA(record->handle(), WM_CLOSE, 0, 0);
}

}  // namespace belvo::user32

using belvo::user32::FindWindowRecord;

// Runs the receiver's procedure to its end on this thread. Private messages
// (WM_USER and up) are traced with their result.
extern "C" LRESULT WINAPI SendMessageA(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  belvo::user32::WindowRecord* record = FindWindowRecord(window);
  LRESULT result = 0;
  int number = 0;
  if (record == nullptr) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  } else {
    number = record->number;
    result = record->procedure(window, message, wparam, lparam);
  }
  if (message >= WM_USER) {
    belvo::trace::Event("send")
        .Int("hwnd", number)
        .Uint("msg", message)
        .Int("wparam", static_cast<INT_PTR>(wparam))
        .Int("lparam", lparam)
        .Int("result", result);
  }
  return result;
}

extern "C" BOOL WINAPI PostMessageA(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  // Other threads cannot look at the windows; their messages are checked when taken.
  if (belvo::user32::OnCardThread() && FindWindowRecord(window) == nullptr) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  auto& queue = belvo::user32::TheQueue();
  {
    std::lock_guard guard(queue.lock);
    queue.posted.push_back(belvo::user32::Make(window, message, wparam, lparam));
  }
  belvo::WakeTheCard();  // from another thread too
  return TRUE;
}

extern "C" void WINAPI PostQuitMessage(int exit_code) {
  auto& queue = belvo::user32::TheQueue();
  std::lock_guard guard(queue.lock);
  if (!queue.quit) queue.quit_code = exit_code;
  queue.quit = true;
}

// Only the whole-thread form (no window, no filter) is used by the card.
extern "C" BOOL WINAPI GetMessageA(LPMSG message, HWND, UINT, UINT) {
  if (message == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  auto& queue = belvo::user32::TheQueue();
  belvo::DisplayBackend& display = belvo::CurrentDisplay();
  for (;;) {
    if (belvo::user32::TakeSessionEndSignal()) belvo::user32::EndSession();
    belvo::user32::PostDueMessages(display.NowMs());
    {
      std::unique_lock guard(queue.lock);
      bool found = belvo::user32::TakeQueued(queue.posted, *message);
      if (!found && queue.quit) {
        queue.quit = false;
        *message = belvo::user32::Make(nullptr, WM_QUIT, static_cast<WPARAM>(queue.quit_code), 0);
        message->time = static_cast<DWORD>(display.NowMs());
        return FALSE;
      }
      if (!found) found = belvo::user32::TakeQueued(queue.input, *message);
      if (found) {
        message->time = static_cast<DWORD>(display.NowMs());
        return TRUE;
      }
    }
    int64_t now = display.NowMs();
    if (belvo::user32::TakeDueTimer(now, *message)) {
      message->time = static_cast<DWORD>(now);
      return TRUE;
    }
    belvo::user32::RunIdleWork();
    int64_t timer = belvo::user32::NextTimerDue();
    int64_t post = belvo::user32::NextDelayedPostDue();
    display.Wait(timer < 0 ? post : (post < 0 ? timer : std::min(timer, post)));
  }
}

// No keyboard reaches the card: nothing to translate.
extern "C" BOOL WINAPI TranslateMessage(const MSG*) { return FALSE; }

extern "C" LRESULT WINAPI DispatchMessageA(const MSG* message) {
  if (message == nullptr) return 0;
  belvo::user32::WindowRecord* record = FindWindowRecord(message->hwnd);
  if (record == nullptr) return 0;
  return record->procedure(message->hwnd, message->message, message->wParam, message->lParam);
}

namespace belvo::user32 {
namespace {

struct IdleWork {
  std::mutex lock;
  std::vector<std::function<void()>> waiting;
};

IdleWork& TheIdleWork() {
  static auto* work = new IdleWork();
  return *work;
}

}  // namespace

void WhenIdle(std::function<void()> work) {
  IdleWork& idle = TheIdleWork();
  std::lock_guard guard(idle.lock);
  idle.waiting.push_back(std::move(work));
}

void RunIdleWork() {
  IdleWork& idle = TheIdleWork();
  std::vector<std::function<void()>> now;
  {
    std::lock_guard guard(idle.lock);
    now.swap(idle.waiting);
  }
  for (auto& work : now) work();
}

}  // namespace belvo::user32
