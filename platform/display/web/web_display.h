// The display of the page (belvo-card.html): the browser window is the
// screen and the work area, and the card's shown windows are composited on
// one full-window canvas of the screen's own pixels. devicePixelRatio is
// the desktop's scale, taken by the desktops' rule (display/common/scaling.h):
// the card sees 96 dpi and the window's size in its own pixels, and its
// pictures grow by the scale. Time is the browser's clock, and the card
// waits on the browser's event loop (ASYNCIFY); in the test mode
// (web_test_mode.h) time is a virtual clock and the input comes from the
// script instead.
#pragma once

#include <optional>

#include "display/common/real_clock_display.h"
#include "display/common/scaling.h"
#include "display/common/window_list.h"
#include "display/web/web_screen.h"
#include "display/web/web_virtual_clock.h"
#include "display/web/web_window.h"

namespace belvo::web {

class WebDisplay final : public RealClockDisplay {
 public:
  // Puts the canvas on the page. With a virtual clock (the test mode) the
  // display keeps its time, runs its script's actions through the page's
  // own listeners, takes nothing the browser hears, and paints belvo3-sim's
  // sky under the windows.
  explicit WebDisplay(std::optional<WebVirtualClock> clock = std::nullopt);

  int64_t NowMs() override;
  RECT ScreenRect() override;
  RECT WorkArea() override;
  int DotsPerInch() override { return 96; }

  void WindowCreated(HWND window, const WindowFacts& facts) override;
  void WindowShown(HWND window, int command) override;
  void WindowMoved(HWND window, const RECT& rect) override;
  void WindowPresented(HWND window, const PushedPicture& picture) override;
  void WindowDestroyed(HWND window) override;

  // Draws what changed, then sleeps on the browser's event loop until the
  // deadline or until a click or a resize has been delivered. On a virtual
  // clock: runs the script's action that is due, or moves the clock on; the
  // run stops past its end with a "stop" trace event, and the session ends.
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

  // Sizes the screen and the canvas to the browser window's pixels and
  // takes devicePixelRatio's scale; true when either changed.
  bool FitPage();
  void WaitOnVirtualClock(int64_t deadline_ms);
  void RunAction(const ScriptAction& action);
  // Lets the browser run now and then while the virtual clock races on.
  void KeepTabAlive();
  void DropEvents();

  WindowList<WebWindow> windows_;
  WebScreen screen_;  // in the screen's pixels
  DesktopScale scale_;
  std::optional<WebVirtualClock> clock_;
  bool stopped_ = false;
  int64_t yielded_at_ms_ = 0;  // on the browser's clock
};

}  // namespace belvo::web
