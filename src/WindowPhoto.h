// The photo window: the masked photo that pops up over the bubble and fades.
#pragma once

#include "win32.h"

const UINT UM_SHOWALPHA = WM_USER + 1;  // present the photo with constant alpha wParam
const UINT UM_POPUP = WM_USER + 2;      // wParam -3, lParam the window to centre over

extern HWND PhotoWnd;

void DestroyPhotoWindow();
