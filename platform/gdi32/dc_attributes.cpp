// A device context's text attributes, and what it tells about its device.
#include "core/display.h"
#include "gdi32/gdi_objects.h"
#include "win32.h"

using belvo::gdi::DeviceContext;

namespace {

constexpr COLORREF kInvalidColour = 0xFFFFFFFF;

}  // namespace

// Text is never drawn on a filled background; the mode is kept because
// the caller gets it back.
extern "C" int WINAPI SetBkMode(HDC dc, int mode) {
  DeviceContext* context = belvo::gdi::Find<DeviceContext>(dc);
  if (context == nullptr || (mode != TRANSPARENT && mode != OPAQUE)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  int previous = context->background_mode;
  context->background_mode = mode;
  return previous;
}

extern "C" COLORREF WINAPI SetTextColor(HDC dc, COLORREF colour) {
  DeviceContext* context = belvo::gdi::Find<DeviceContext>(dc);
  if (context == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return kInvalidColour;
  }
  COLORREF previous = context->text_colour;
  context->text_colour = colour;
  return previous;
}

// Every context, screen or memory, has the resolution of the display.
extern "C" int WINAPI GetDeviceCaps(HDC dc, int index) {
  if (belvo::gdi::Find<DeviceContext>(dc) == nullptr) return 0;
  if (index == LOGPIXELSX || index == LOGPIXELSY) return belvo::CurrentDisplay().DotsPerInch();
  return 0;
}
