// The display of the page (belvo-card.html): the browser window is the
// screen, its inner size in CSS pixels the work area, and the card's shown
// windows are composited on one full-window canvas. Time is the browser's
// clock; the card waits on the browser's event loop (ASYNCIFY).
#pragma once

#include "display/common/real_clock_display.h"
#include "display/common/window_list.h"
#include "display/web/web_screen.h"
#include "display/web/web_window.h"

namespace belvo::web {

class WebDisplay final : public RealClockDisplay {
 public:
  // Puts the canvas on the page.
  WebDisplay();

  RECT ScreenRect() override;
  RECT WorkArea() override;
  int DotsPerInch() override { return 96; }

  void WindowCreated(HWND window, const WindowFacts& facts) override;
  void WindowShown(HWND window, int command) override;
  void WindowMoved(HWND window, const RECT& rect) override;
  void WindowPresented(HWND window, const PushedPicture& picture) override;
  void WindowDestroyed(HWND window) override;

  // Draws what changed, then sleeps on the browser's event loop until the
  // deadline or until a click or a resize has been delivered.
  void Wait(int64_t deadline_ms) override;
  // Ends the sleep in progress: the sound output's callback, which runs
  // while the card sleeps, has told a play's end.
  void Wake() override;
  // The card has ended: what its last moments changed (its windows gone) is
  // drawn, since no wait will come to draw it.
  int ExitStatus(int card_status) override;

 private:
  // Delivers every event the page heard; true when there was one.
  bool DeliverEvents();
  void Click(int x, int y, bool left);
  // Puts the changed region of the screen on the canvas.
  void Draw();

  WindowList<WebWindow> windows_;
  WebScreen screen_;
};

}  // namespace belvo::web
