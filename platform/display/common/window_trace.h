// The trace events (core/trace.h) of a display's windows and of the clicks
// it delivers, in the screen's pixels. The displays that trace (headless,
// the page's) write them through here, so that their runs compare line for
// line.
#pragma once

#include "core/display.h"

namespace belvo {

void TraceWindowCreated(const WindowFacts& facts, const RECT& rect);
void TraceWindowShown(int number, int command);
void TraceWindowMoved(int number, const RECT& rect);
// The picture as the screen shows it with its top-left corner at (x, y): its
// size and constant alpha, the CRC-32 of its pixels and how many of them
// have an alpha above 0. Nothing is counted while no trace is kept.
void TraceWindowPresented(int number, int x, int y, const PushedPicture& picture);
void TraceWindowDestroyed(int number);
// A button went up at a screen point; `number` is the window that takes the
// click, 0 when none does.
void TraceClick(bool left, int x, int y, int number);

}  // namespace belvo
