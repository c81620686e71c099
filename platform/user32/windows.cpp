// Creating, showing, moving and destroying windows.
#include <algorithm>
#include <cctype>
#include <memory>
#include <thread>

#include "gdi32/pixel_memory.h"
#include "user32/class_table.h"
#include "core/display.h"
#include "user32/window_manager.h"

namespace belvo::user32 {
namespace {

using State = WindowRecord::State;

// Records are kept after destruction so that a stale handle is never mistaken
// for a newer window.
std::vector<std::unique_ptr<WindowRecord>>& Records() {
  // Allocated once and never freed, so the records outlive static destruction at exit.
  static auto* records = new std::vector<std::unique_ptr<WindowRecord>>();
  return *records;
}

// A default id names no thread and stands for "not claimed yet".
std::thread::id& CardThread() {
  static std::thread::id id;
  return id;
}

// The owner is told as a number, and TraceNumber turns no owner, or one that is gone, into 0.
WindowFacts FactsOf(const WindowRecord& record) {
  WindowFacts facts;
  facts.number = record.number;
  facts.class_name = record.class_name;
  facts.title = record.title;
  facts.style = record.style;
  facts.ex_style = record.ex_style;
  facts.rect = record.rect;
  facts.owner_number = TraceNumber(record.owner);
  facts.icon = record.icon;
  return facts;
}

bool SameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

}  // namespace

// Handle N lives at index N - 1, which holds because records are only appended. With two records,
// handle 2 reads index 1 and handle 3 is refused by the size check. A window being destroyed is
// still found, so its procedure can work during WM_DESTROY.
WindowRecord* FindWindowRecord(HWND window) {
  uintptr_t number = reinterpret_cast<uintptr_t>(window);
  auto& records = Records();
  if (number == 0 || number > records.size()) return nullptr;
  WindowRecord* record = records[number - 1].get();
  return record->state == State::kGone ? nullptr : record;
}

// The list is a snapshot. Its pointers stay valid while procedures create or destroy windows, as
// records are not freed, but a state can change under the caller, so check it again before acting
// on an entry.
std::vector<WindowRecord*> ExistingWindows() {
  std::vector<WindowRecord*> out;
  for (auto& record : Records())
    if (record->state != State::kGone) out.push_back(record.get());
  return out;
}

int TraceNumber(HWND window) {
  WindowRecord* record = FindWindowRecord(window);
  return record == nullptr ? 0 : record->number;
}

// The first claim wins; a later call, from whichever thread, changes nothing.
void ClaimCardThread() {
  if (CardThread() == std::thread::id()) CardThread() = std::this_thread::get_id();
}

// False on every thread until one has claimed, since a running thread's id never equals the
// default id. PostMessageA then skips its window check.
bool OnCardThread() { return CardThread() == std::this_thread::get_id(); }

}  // namespace belvo::user32

using belvo::user32::FindWindowRecord;
using belvo::user32::WindowRecord;

extern "C" HWND WINAPI CreateWindowExA(DWORD ex_style, LPCSTR class_name, LPCSTR title, DWORD style, int x, int y,
                                       int width, int height, HWND owner, HMENU menu, HINSTANCE instance,
                                       LPVOID param) {
  belvo::user32::ClaimCardThread();
  const belvo::user32::WindowClass* window_class = belvo::user32::FindClass(class_name);
  if (window_class == nullptr) {
    SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
    return nullptr;
  }
  if (owner != nullptr && FindWindowRecord(owner) == nullptr) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  auto& records = belvo::user32::Records();
  auto record = std::make_unique<WindowRecord>();
  // Taken before the push, so it matches the index: an empty table gives number 1 at index 0.
  record->number = static_cast<int>(records.size()) + 1;
  record->class_name = window_class->name;
  record->procedure = window_class->procedure;
  record->icon = window_class->icon;
  record->title = title == nullptr ? "" : title;
  record->style = style;
  record->ex_style = ex_style;
  // A negative size counts as zero: x = 10 with width = -5 gives left = right = 10.
  record->rect = RECT{x, y, x + std::max(width, 0), y + std::max(height, 0)};
  record->owner = owner;
  // Read before the move below, which leaves the pointer empty.
  HWND handle = record->handle();
  records.push_back(std::move(record));
  // The display learns of the window before WM_CREATE, because the procedure may already show or
  // move it from there.
  belvo::CurrentDisplay().WindowCreated(handle, belvo::user32::FactsOf(*records.back()));

  // Filled by position: the structure has height before width and y before x, the reverse of this
  // function's parameters.
  CREATESTRUCTA create{param, instance,   menu,    owner, height, width, y, x, static_cast<LONG>(style),
                       title, class_name, ex_style};
  // An answer of -1 refuses the creation. The window already exists by then, so it goes the full
  // way out, WM_DESTROY included.
  if (SendMessageA(handle, WM_CREATE, 0, reinterpret_cast<LPARAM>(&create)) == -1) {
    DestroyWindow(handle);
    return nullptr;
  }
  // The procedure may have destroyed its own window during WM_CREATE without answering -1; the
  // caller must not get that dead handle.
  return FindWindowRecord(handle) == nullptr ? nullptr : handle;
}

// Owned windows go first, the newest first; every WM_DESTROY runs inside
// this call. A window that is gone, or already on its way, fails quietly.
extern "C" BOOL WINAPI DestroyWindow(HWND window) {
  WindowRecord* record = FindWindowRecord(window);
  if (record == nullptr || record->state != WindowRecord::State::kAlive) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  // Marked before any message goes out, so a DestroyWindow on the same handle from inside
  // WM_DESTROY fails instead of recursing.
  record->state = WindowRecord::State::kDestroying;
  // Taken as a copy because the nested calls run window procedures. The state is checked again for
  // each entry, since destroying one owned window may already have taken another with it.
  std::vector<WindowRecord*> windows = belvo::user32::ExistingWindows();
  for (auto it = windows.rbegin(); it != windows.rend(); ++it)
    if ((*it)->owner == window && (*it)->state == WindowRecord::State::kAlive) DestroyWindow((*it)->handle());

  SendMessageA(window, WM_DESTROY, 0, 0);
  // After WM_DESTROY, so that a timer the procedure arms while handling it is removed too.
  belvo::user32::KillTimersOf(window);
  record->visible = false;
  belvo::CurrentDisplay().WindowDestroyed(window);
  // Last, because from here on FindWindowRecord no longer finds the window, and the steps above
  // need it found.
  record->state = WindowRecord::State::kGone;
  return TRUE;
}

extern "C" BOOL WINAPI ShowWindow(HWND window, int command) {
  WindowRecord* record = FindWindowRecord(window);
  if (record == nullptr) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  // The result is the visibility before this call, not success: showing a hidden window returns
  // FALSE.
  bool was_visible = record->visible;
  record->visible = command != SW_HIDE;
  belvo::CurrentDisplay().WindowShown(window, command);
  belvo::gdi::EndPixelReserve();  // the start's bitmaps are made
  return was_visible ? TRUE : FALSE;
}

// Layered windows are painted by what is pushed to them: nothing to update.
extern "C" BOOL WINAPI UpdateWindow(HWND window) { return FindWindowRecord(window) != nullptr ? TRUE : FALSE; }

extern "C" BOOL WINAPI SetWindowPos(HWND window, HWND, int x, int y, int width, int height, UINT flags) {
  WindowRecord* record = FindWindowRecord(window);
  if (record == nullptr) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  RECT rect = record->rect;
  // Right and bottom shift by the distance moved, so they must change before left and top are
  // overwritten. With left 10, right 110 and x = 30, right becomes 130 and the width stays 100.
  if ((flags & SWP_NOMOVE) == 0) {
    rect.right += x - rect.left;
    rect.bottom += y - rect.top;
    rect.left = x;
    rect.top = y;
  }
  // Measured from the corner as it stands after a move in the same call.
  if ((flags & SWP_NOSIZE) == 0) {
    rect.right = rect.left + std::max(width, 0);
    rect.bottom = rect.top + std::max(height, 0);
  }
  // The display hears only of a real change; a call that changes nothing still succeeds.
  if (!belvo::user32::SameRect(rect, record->rect)) {
    record->rect = rect;
    belvo::CurrentDisplay().WindowMoved(window, rect);
  }
  return TRUE;
}

extern "C" BOOL WINAPI GetWindowRect(HWND window, LPRECT rect) {
  WindowRecord* record = FindWindowRecord(window);
  if (record == nullptr || rect == nullptr) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  *rect = record->rect;
  return TRUE;
}

extern "C" LONG_PTR WINAPI SetWindowLongPtrA(HWND window, int index, LONG_PTR value) {
  WindowRecord* record = FindWindowRecord(window);
  if (record == nullptr || index != GWLP_USERDATA) {
    SetLastError(record == nullptr ? ERROR_INVALID_WINDOW_HANDLE : ERROR_INVALID_INDEX);
    return 0;
  }
  // A previous value of 0 looks the same as failure, and the last error is not cleared on success.
  LONG_PTR previous = record->user_data;
  record->user_data = value;
  return previous;
}

extern "C" LONG_PTR WINAPI GetWindowLongPtrA(HWND window, int index) {
  WindowRecord* record = FindWindowRecord(window);
  if (record == nullptr || index != GWLP_USERDATA) {
    SetLastError(record == nullptr ? ERROR_INVALID_WINDOW_HANDLE : ERROR_INVALID_INDEX);
    return 0;
  }
  return record->user_data;
}

// WM_CLOSE destroys the window; everything else is answered with 0.
extern "C" LRESULT WINAPI DefWindowProcA(HWND window, UINT message, WPARAM, LPARAM) {
  if (message == WM_CLOSE) DestroyWindow(window);
  return 0;
}

namespace belvo::user32 {
// The oldest match wins, and case is ignored. Sizes are compared first because this form of
// std::equal trusts the second range to be as long as the first. The casts matter because tolower
// is undefined for negative char values other than EOF.
HWND FindWindowOfClass(std::string_view class_name) {
  for (WindowRecord* record : ExistingWindows()) {
    if (record->class_name.size() == class_name.size() &&
        std::equal(class_name.begin(), class_name.end(), record->class_name.begin(), [](char a, char b) {
          return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
        }))
      return record->handle();
  }
  return nullptr;
}
}  // namespace belvo::user32
