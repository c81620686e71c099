// The message window: the speech bubble and the card's texts.
#pragma once

#include "win32.h"

const UINT UM_SHOWSTEP = WM_USER + 2;  // draw and present a growth step (wParam 0..5)
const UINT UM_GROW = WM_USER + 3;      // restart the growth from step 0
const UINT UM_SETTEXT = WM_USER + 4;   // wParam: a zero-terminated text to show
const UINT UM_NEXTTEXT = WM_USER + 5;  // the next text; answers 1 when it is marked for the photo

extern HWND MessageWnd;
extern const char* const FarewellText;

void DestroyMessageWindow();
