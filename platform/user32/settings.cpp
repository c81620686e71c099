// System settings: only the work area is asked for.
#include "display.h"
#include "win32.h"

extern "C" BOOL WINAPI SystemParametersInfoA(UINT action, UINT, PVOID value, UINT) {
  if (action != SPI_GETWORKAREA || value == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *static_cast<RECT*>(value) = belvo::CurrentDisplay().WorkArea();
  return TRUE;
}

extern "C" BOOL WINAPI PtInRect(const RECT* rect, POINT point) {
  if (rect == nullptr) return FALSE;
  return point.x >= rect->left && point.x < rect->right && point.y >= rect->top && point.y < rect->bottom;
}
