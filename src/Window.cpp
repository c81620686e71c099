#include "Window.h"

#include "Melody.h"
#include "ResourceImages.h"
#include "WindowMessage.h"
#include "WindowPhoto.h"

HWND MainWnd = nullptr;

namespace {

// Timer ids of the main window; each timer is one-shot in effect.
const UINT_PTR kTimerFrame1 = 0;  // back to the first frame after a beat
const UINT_PTR kTimerFrame2 = 1;  // the beat: the second frame
const UINT_PTR kTimerSlide = 2;   // the wait before the drop, then its ticks
const UINT_PTR kTimerClose = 5;   // close after the farewell

const UINT kFirstBeatMs = 1000;
const UINT kBeatIntervalMs = 5000;
const UINT kBeatLengthMs = 100;
const UINT kSlideWaitMs = 2000;
const UINT kSlideTickMs = 30;
const UINT kFarewellMs = 5000;

const DWORD kMainExStyle = WS_EX_LAYERED | WS_EX_TOOLWINDOW | WS_EX_TOPMOST;

TMainWindowState* StateOf(HWND window) {
  return reinterpret_cast<TMainWindowState*>(GetWindowLongPtrA(window, GWLP_USERDATA));
}

RECT WorkArea() {
  RECT work{};
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  return work;
}

void OnCreate(HWND window) {
  SetWindowPos(window, nullptr, 0, 0, FrameWidth, FrameHeight, SWP_NOMOVE | SWP_NOZORDER);
  SendMessageA(window, UM_SHOWFRAME, 1, 0);
  SetTimer(window, kTimerFrame2, kFirstBeatMs, nullptr);
  auto* state = new TMainWindowState{0, 0, false};
  SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(state));
  OpenMelody(window);
  SendMessageA(window, WM_WININICHANGE, 0, 0);
}

// The record leaves the slot before it is freed: a message that reaches the
// window while the tune closes finds no record rather than a freed one, and
// every handler that reads the record does nothing without one.
void OnDestroy(HWND window) {
  TMainWindowState* state = StateOf(window);
  SetWindowLongPtrA(window, GWLP_USERDATA, 0);
  delete state;
  CloseMelody();
  PostQuitMessage(0);
}

// The work area changed (or the window was just made): rest on its bottom
// edge, at once when that lies higher, after a wait and a slide when lower.
void OnSettingChange(HWND window) {
  TMainWindowState* state = StateOf(window);
  if (!state) return;
  state->TargetTop = WorkArea().bottom - FrameHeight;
  RECT rect{};
  GetWindowRect(window, &rect);
  if (state->TargetTop < rect.top) {
    SetWindowPos(window, nullptr, rect.left, state->TargetTop, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  } else if (state->TargetTop > rect.top) {
    state->SlideSpeed = 1;
    SetTimer(window, kTimerSlide, kSlideWaitMs, nullptr);  // restarts a wait already running
  }
}

// Each tick moves 2 px further than the last (1, 3, 5, ...), so after k ticks
// the window has dropped k squared pixels; the tick that reaches or passes
// the target puts the window exactly on it.
void OnSlideTick(HWND window) {
  KillTimer(window, kTimerSlide);
  TMainWindowState* state = StateOf(window);
  if (!state) return;
  RECT rect{};
  GetWindowRect(window, &rect);
  int top = rect.top;
  if (top < state->TargetTop) {
    top += state->SlideSpeed;
    state->SlideSpeed += 2;
    SetWindowPos(window, nullptr, rect.left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  }
  if (state->TargetTop > top) {
    SetTimer(window, kTimerSlide, kSlideTickMs, nullptr);
  } else {
    SetWindowPos(window, nullptr, rect.left, state->TargetTop, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  }
}

void OnTimer(HWND window, UINT_PTR id) {
  switch (id) {
    case kTimerFrame2:
      KillTimer(window, kTimerFrame2);
      SendMessageA(window, UM_SHOWFRAME, 0, 0);
      SetTimer(window, kTimerFrame1, kBeatLengthMs, nullptr);
      break;
    case kTimerFrame1:
      KillTimer(window, kTimerFrame1);
      SendMessageA(window, UM_SHOWFRAME, 1, 0);
      SetTimer(window, kTimerFrame2, kBeatIntervalMs, nullptr);
      break;
    case kTimerSlide:
      OnSlideTick(window);
      break;
    case kTimerClose:
      KillTimer(window, kTimerClose);
      PostMessageA(window, WM_CLOSE, 0, 0);
      break;
    default:
      break;
  }
}

// Only the resting card takes a left click, and not once the farewell began.
void OnLeftClick(HWND window) {
  TMainWindowState* state = StateOf(window);
  if (!state || state->Closing) return;
  RECT rect{};
  GetWindowRect(window, &rect);
  if (rect.top != state->TargetTop) return;
  SendMessageA(MessageWnd, UM_GROW, 1, 0);
  LRESULT marked = SendMessageA(MessageWnd, UM_NEXTTEXT, 0, 0);
  if (marked > 0) SendMessageA(PhotoWnd, UM_POPUP, static_cast<WPARAM>(-3), reinterpret_cast<LPARAM>(MessageWnd));
}

// The farewell works wherever the window is; a second right click changes nothing.
void OnRightClick(HWND window) {
  TMainWindowState* state = StateOf(window);
  if (!state || state->Closing) return;
  state->Closing = true;
  SendMessageA(MessageWnd, UM_GROW, 1, 0);
  SendMessageA(MessageWnd, UM_SETTEXT, reinterpret_cast<WPARAM>(FarewellText), FarewellTextRed ? 1 : 0);
  SetTimer(window, kTimerClose, kFarewellMs, nullptr);
}

}  // namespace

void RegisterCardClass(const char* className, WNDPROC procedure) {
  HINSTANCE instance = GetModuleHandleA(nullptr);
  HICON icon = LoadIconA(instance, "MAIN");
  WNDCLASSEXA windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.style = CS_VREDRAW | CS_HREDRAW;
  windowClass.lpfnWndProc = procedure;
  windowClass.hInstance = instance;
  windowClass.hIcon = icon;
  windowClass.hIconSm = icon;
  windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(15));
  windowClass.lpszClassName = className;
  RegisterClassExA(&windowClass);
}

void CreateMainWindow() {
  RECT work = WorkArea();
  RegisterCardClass("BelvoWindow", MainWindowProc);
  // Centred in a rectangle of the work area's size at the screen's origin.
  int x = (work.right - work.left - FrameWidth) / 2;
  int y = (work.bottom - work.top - FrameHeight) / 2;
  MainWnd = CreateWindowExA(kMainExStyle, "BelvoWindow", "Belvo", WS_POPUP, x, y, FrameWidth, FrameHeight, nullptr,
                            nullptr, GetModuleHandleA(nullptr), nullptr);
  ShowWindow(MainWnd, SW_SHOW);
  UpdateWindow(MainWnd);
}

void DestroyMainWindow() { DestroyWindow(MainWnd); }

LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      OnCreate(window);
      return 0;
    case WM_DESTROY:
      OnDestroy(window);
      return 0;
    case WM_WININICHANGE:
      OnSettingChange(window);
      return 0;
    case WM_TIMER:
      OnTimer(window, wParam);
      return 0;
    case WM_LBUTTONUP:
      OnLeftClick(window);
      return 0;
    case WM_RBUTTONUP:
      OnRightClick(window);
      return 0;
    case MM_MCINOTIFY:
      if (wParam == MCI_NOTIFY_SUCCESSFUL) PlayMelody(1);
      return 0;
    case UM_SHOWFRAME:
      PresentLayered(window, static_cast<INT_PTR>(wParam) >= 1 ? ImageFrame1 : ImageFrame2, FrameWidth, FrameHeight,
                     255);
      return 0;
    default:
      return DefWindowProcA(window, message, wParam, lParam);
  }
}

void RunMessageLoop() {
  MSG message{};
  while (GetMessageA(&message, nullptr, 0, 0) != 0) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
}

void PresentLayered(HWND window, HBITMAP bitmap, int width, int height, BYTE alpha) {
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  HGDIOBJ previous = SelectObject(memory, bitmap);
  SIZE size{width, height};
  POINT source{0, 0};
  BLENDFUNCTION blend{AC_SRC_OVER, 0, alpha, AC_SRC_ALPHA};
  UpdateLayeredWindow(window, screen, nullptr, &size, memory, &source, 0, &blend, ULW_ALPHA);
  SelectObject(memory, previous);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
}
