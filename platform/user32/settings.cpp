// System settings: only the work area is asked for.
#include "core/display.h"
#include "win32.h"

extern "C" BOOL WINAPI SystemParametersInfoA(UINT action, UINT, PVOID value, UINT) {
  if (action != SPI_GETWORKAREA || value == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *static_cast<RECT*>(value) = belvo::CurrentDisplay().WorkArea();
  return TRUE;
}
