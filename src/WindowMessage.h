// The message window: the speech bubble that grows out of the artwork, and
// the card's texts. It takes no clicks; the main window drives it with its
// private messages.
#pragma once

#include <string>

#include "win32.h"

const UINT UM_SHOWSTEP = WM_USER + 2;  // draw and present growth step wParam (0..5); Step is not changed
const UINT UM_GROW = WM_USER + 3;      // restart the growth from step 0
const UINT UM_SETTEXT = WM_USER + 4;   // wParam: a zero-terminated text (0: none), lParam: 1 to draw it in red;
                                       // redraws the current step
const UINT UM_NEXTTEXT = WM_USER + 5;  // the next text; answers 1 when it is marked for the photo

struct TWindowParams {
  int Step;          // the growth step of the bubble, 0 to 5
  std::string Text;  // the current text, the window's own copy
  int TextIndex;     // the text that UM_NEXTTEXT chose last, -1 before the first
  bool TextRed;      // Text is drawn in red rather than blue
};

const int MessageTextCount = 16;
extern const char* const MessageTexts[MessageTextCount];
extern const char* const FarewellText;
// Which texts the card's author marked to be drawn in red (the love texts).
extern const bool MessageTextRed[MessageTextCount];
extern const bool FarewellTextRed;
extern HWND MessageWnd;

void CreateMessageWindow();
void DestroyMessageWindow();
LRESULT CALLBACK MessageWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
