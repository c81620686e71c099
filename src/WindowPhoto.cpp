/*
 * Shows the photo in a layered window and fades it out by lowering one constant alpha on a timer.
 * UM_POPUP centres the window, resets its TPhotoState and runs the first fade tick; each tick
 * sends UM_SHOWALPHA and starts the next wait until the alpha reaches 0. CreatePhotoWindow needs
 * LoadImages and the main window before it, since WM_CREATE already measures ImagePhoto and
 * MainWnd becomes the owner.
 */
#include "WindowPhoto.h"

#include "ResourceImages.h"
#include "Window.h"

HWND PhotoWnd = nullptr;

namespace {

const UINT_PTR kTimerFade = 2;
const UINT kFadeTickMs = 40;
const DWORD kPhotoExStyle = WS_EX_LAYERED | WS_EX_TOOLWINDOW | WS_EX_TRANSPARENT | WS_EX_TOPMOST;

TPhotoState* StateOf(HWND window) { return reinterpret_cast<TPhotoState*>(GetWindowLongPtrA(window, GWLP_USERDATA)); }

void OnCreate(HWND window) {
  auto* state = new TPhotoState{0, 0};
  SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(state));
  // Alpha 0 keeps the new window invisible, but this call also gives it the photo's size, which
  // OnPopup later reads back to centre it.
  SendMessageA(window, UM_SHOWALPHA, 0, 0);
}

void OnDestroy(HWND window) {
  delete StateOf(window);
  PostQuitMessage(0);
}

// The size is read from the photo on every call.
void ShowAtAlpha(HWND window, WPARAM alpha) {
  // Zeroed first, so with no ImagePhoto the size stays 0 by 0.
  BITMAP photo{};
  GetObjectA(ImagePhoto, sizeof photo, &photo);
  SetWindowPos(window, nullptr, 0, 0, photo.bmWidth, photo.bmHeight, SWP_NOMOVE | SWP_NOZORDER);
  PresentLayered(window, ImagePhoto, photo.bmWidth, photo.bmHeight, static_cast<BYTE>(alpha & 0xFF));
}

// After n ticks the alpha is 255 - n(n+1)/2: 254, 252, 249, ... 24, 2, 0.
void OnFadeTick(HWND window) {
  KillTimer(window, kTimerFade);
  TPhotoState* state = StateOf(window);
  state->Alpha -= state->FadeStep;
  state->FadeStep += 1;
  // Tick 23 gives 2 - 23 = -21; without the clamp, ShowAtAlpha would cut that down to the byte 235
  // and the photo would flash back.
  if (state->Alpha < 0) state->Alpha = 0;
  SendMessageA(window, UM_SHOWALPHA, static_cast<WPARAM>(state->Alpha), 0);
  if (state->Alpha >= 1 && state->Alpha <= 254) SetTimer(window, kTimerFade, kFadeTickMs, nullptr);
}

// Centred over the reference window; the first fade tick runs at once, and
// a new kiss cuts off one still playing.
void OnPopup(HWND window, HWND reference) {
  KillTimer(window, kTimerFade);
  RECT over{};
  RECT own{};
  GetWindowRect(reference, &over);
  GetWindowRect(window, &own);
  int x = over.left + ((over.right - over.left) - (own.right - own.left)) / 2;
  int y = over.top + ((over.bottom - over.top) - (own.bottom - own.top)) / 2;
  SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  TPhotoState* state = StateOf(window);
  state->Alpha = 255;
  state->FadeStep = 1;
  // Sent, not posted: alpha 254 is presented before the sound starts, and the tick itself sets the
  // timer for the rest.
  SendMessageA(window, WM_TIMER, kTimerFade, 0);
  PlaySoundA("KISS", GetModuleHandleA(nullptr), SND_RESOURCE | SND_ASYNC);
}

}  // namespace

void CreatePhotoWindow() {
  RegisterCardClass("BelvoWindowPhoto", PhotoWindowProc);
  PhotoWnd = CreateWindowExA(kPhotoExStyle, "BelvoWindowPhoto", "Message", WS_POPUP, 0, 0, 0, 0, MainWnd, nullptr,
                             GetModuleHandleA(nullptr), nullptr);
  ShowWindow(PhotoWnd, SW_SHOW);
  UpdateWindow(PhotoWnd);
}

void DestroyPhotoWindow() { DestroyWindow(PhotoWnd); }

LRESULT CALLBACK PhotoWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      OnCreate(window);
      return 0;
    case WM_DESTROY:
      OnDestroy(window);
      return 0;
    case WM_WININICHANGE:
      return 0;  // the photo stays where it is
    case WM_TIMER:
      if (wParam == kTimerFade) OnFadeTick(window);
      return 0;
    case UM_SHOWALPHA:
      ShowAtAlpha(window, wParam);
      return 0;
    case UM_POPUP:
      OnPopup(window, reinterpret_cast<HWND>(lParam));
      return 0;
    default:
      return DefWindowProcA(window, message, wParam, lParam);
  }
}
