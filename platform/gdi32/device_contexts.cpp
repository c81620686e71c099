// Memory device contexts and selecting objects into them.
#include "gdi32/fonts.h"
#include "gdi32/gdi_objects.h"
#include "win32.h"

using belvo::gdi::Bitmap;
using belvo::gdi::DeviceContext;
using belvo::gdi::Font;

extern "C" HDC WINAPI CreateCompatibleDC(HDC) {
  auto dc = std::make_unique<DeviceContext>();
  dc->bitmap = belvo::gdi::DefaultBitmap();
  dc->font = belvo::gdi::DefaultFont();
  return static_cast<HDC>(belvo::gdi::Add(std::move(dc)));
}

// A bitmap can be selected into one memory context at a time; a font into
// any number.
extern "C" HGDIOBJ WINAPI SelectObject(HDC dc, HGDIOBJ object) {
  DeviceContext* context = belvo::gdi::Find<DeviceContext>(dc);
  if (context == nullptr || context->screen) return nullptr;
  if (auto* bitmap = belvo::gdi::Find<Bitmap>(object)) {
    if (object != context->bitmap && !bitmap->stock && belvo::gdi::IsSelected(object)) return nullptr;
    HGDIOBJ previous = context->bitmap;
    context->bitmap = object;
    return previous;
  }
  if (belvo::gdi::Find<Font>(object) != nullptr) {
    HGDIOBJ previous = context->font;
    context->font = object;
    return previous;
  }
  return nullptr;
}

extern "C" BOOL WINAPI DeleteDC(HDC dc) {
  if (belvo::gdi::Find<DeviceContext>(dc) == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  belvo::gdi::Take(dc);
  return TRUE;
}
