// The main window: the card's artwork, its drop to the bottom edge, its beat,
// the clicks, and the message loop.
#pragma once

#include "win32.h"

// Shows ImageFrame1 for a wParam of 1 or more (signed), else ImageFrame2.
const UINT UM_SHOWFRAME = WM_USER + 1;

struct TMainWindowState {
  int TargetTop;   // the y at which the window rests: work area bottom - FrameHeight
  int SlideSpeed;  // pixels the next slide tick moves the window down
  bool Closing;    // a right click has started the farewell
};

extern HWND MainWnd;

void CreateMainWindow();
void DestroyMainWindow();
LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Returns once WM_QUIT has been retrieved.
void RunMessageLoop();

// Pushes a premultiplied bitmap to a layered window at its current position,
// every pixel's alpha further scaled by the constant alpha.
void PresentLayered(HWND window, HBITMAP bitmap, int width, int height, BYTE alpha);

// Registers a class of the card's three windows: the same style, icon,
// cursor and background for each, with its own procedure.
void RegisterCardClass(const char* className, WNDPROC procedure);
