// Rectangle functions: only PtInRect is asked for.
#include "win32.h"

// The right column and the bottom row lie outside the rectangle.
extern "C" BOOL WINAPI PtInRect(const RECT* rect, POINT point) {
  if (rect == nullptr) return FALSE;
  return point.x >= rect->left && point.x < rect->right && point.y >= rect->top && point.y < rect->bottom;
}
