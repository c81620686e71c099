// The photo window: the masked photo pops up over the bubble with a kiss and
// fades away, faster and faster. The rest of the time it is there but fully
// transparent, and it never takes a click.
#pragma once

#include "win32.h"

const UINT UM_SHOWALPHA = WM_USER + 1;  // size the window to the photo, present it at constant alpha wParam
const UINT UM_POPUP = WM_USER + 2;      // wParam -3, lParam the window to centre over: pop up and fade

struct TPhotoState {
  int Alpha;     // the constant alpha of the last fade tick, 0..255
  int FadeStep;  // how much the next tick takes off; one more each tick
};

extern HWND PhotoWnd;

void CreatePhotoWindow();
void DestroyPhotoWindow();
LRESULT CALLBACK PhotoWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
