// The browser under the web display, reached through JavaScript (EM_JS):
// the page's canvas, its size, the clicks and resizes it heard, and a sleep
// on the browser's event loop that an arriving event ends early.
#pragma once

#include <cstdint>

namespace belvo::web {

// What the page heard, oldest first.
struct PageEvent {
  enum Kind { kNone = 0, kLeftUp = 1, kRightUp = 2, kResize = 3 } kind = kNone;
  int x = 0;  // the canvas's pixel under a click, from its top-left corner
  int y = 0;
};

// Puts the full-window canvas on the page and starts listening for
// pointerup (left and right buttons), resize and changes of
// devicePixelRatio (heard as a resize).
void OpenPage();
// The browser window's inner size in CSS pixels.
int PageWidth();
int PageHeight();
// devicePixelRatio: the screen's pixels a CSS pixel.
double PageRatio();
// Gives the canvas `width` x `height` pixels of its own, shown as
// `css_width` x `css_height` CSS pixels.
void SizeCanvas(int width, int height, int css_width, int css_height);
// Copies the region (left, top, width, height) of `rgba` (4 bytes a pixel,
// `stride_pixels` a row, starting at the canvas's top-left) to the canvas:
// one frame, counted in Module.belvoPage.frames; the first also leaves the
// performance mark "belvo-first-frame".
void PutRegion(const uint8_t* rgba, int stride_pixels, int rows, int left, int top, int width, int height);
// The oldest event not taken yet; kNone when there is none.
PageEvent TakeEvent();
// Gives the browser its event loop until an event arrives or `timeout_ms`
// has passed (never, when negative). Through ASYNCIFY: the card's stack is
// kept while the browser runs.
void SleepUntilEvent(int timeout_ms);
// Ends a SleepUntilEvent in progress at once; nothing when none is.
void EndSleep();

// Gives the browser its event loop for a moment (a zero timeout), whatever
// it has heard: a run on a virtual clock keeps the tab alive with it.
void YieldToBrowser();

// The test mode's hands on the page (web_test_mode.h): a button going up at
// a page point, dispatched on the canvas as the browser would; the page
// taking `width` x `height` as its size (PageWidth, PageHeight) with a
// resize dispatched on the window; the canvas as a PNG data URL on
// window.belvoTest.shots[name].
void DispatchButtonUp(int x, int y, bool left);
void PretendPageSize(int width, int height);
void ShootCanvas(const char* name);

// Takes the browser's Web Lock `name` for this page's life, when no other
// tab of the page holds it; true when this page holds it (a browser
// without Web Locks: always). When another tab holds it, the page is told
// (Module.belvoOpenElsewhere) and it is false.
bool ClaimAcrossTabs(const char* name);

}  // namespace belvo::web
