/*
 * Keeps the card's windows in a list, composites them into a screen in memory and copies the
 * changed region to the page's canvas. The window callbacks change an entry and mark damage;
 * pixels reach the canvas when Wait, a scripted shot or ExitStatus calls Draw. On the browser's
 * clock, Wait sleeps until an event or the deadline and turns what the page heard into card input.
 * On a virtual clock it takes one step a call, a scripted action or a move of the clock, and
 * scripted clicks pass through the same page listeners and DeliverEvents.
 */
#include "display/web/web_display.h"

#include <cmath>
#include <memory>

#include "core/trace.h"
#include "display/common/window_trace.h"
#include "display/web/web_browser.h"
#include "display/web/web_test_mode.h"
#include "user32/desktop_events.h"

namespace belvo::web {
namespace {

// How long the virtual clock races on before the browser runs a moment.
constexpr int64_t kYieldEveryMs = 50;

}  // namespace

// OpenPage comes first because FitPage reads the page state it creates, and the sky comes after
// FitPage because it needs the fitted height.
WebDisplay::WebDisplay(std::optional<WebVirtualClock> clock) : clock_(std::move(clock)) {
  OpenPage();
  FitPage();
  if (clock_) screen_.PaintSky(screen_.height());
}

int64_t WebDisplay::NowMs() { return clock_ ? clock_->now_ms() : RealClockDisplay::NowMs(); }

// The canvas gets the screen's own pixels: 1280 x 720 CSS pixels at a ratio of 1.5 make it 1920 x
// 1080. An unchanged size and scale returns false, which spares the card a setting change.
bool WebDisplay::FitPage() {
  const double ratio = PageRatio();
  const int css_width = PageWidth();
  const int css_height = PageHeight();
  const int width = static_cast<int>(std::lround(css_width * ratio));
  const int height = static_cast<int>(std::lround(css_height * ratio));
  const DesktopScale scale{EffectiveScale(ratio)};
  if (width == screen_.width() && height == screen_.height() && scale.factor == scale_.factor) return false;
  // Setting a canvas's size clears it, so the two go together: Resize damages the whole screen and
  // the next Draw fills the canvas again. That also covers the windows rescaled below, which mark
  // no damage themselves.
  screen_.Resize(width, height);
  SizeCanvas(width, height, css_width, css_height);
  if (scale.factor != scale_.factor) {
    scale_ = scale;
    for (const auto& window : windows_) window->Rescale(scale_);
  }
  return true;
}

RECT WebDisplay::ScreenRect() { return scale_.ToCard(RECT{0, 0, screen_.width(), screen_.height()}); }
RECT WebDisplay::WorkArea() { return ScreenRect(); }

void WebDisplay::WindowCreated(HWND window, const WindowFacts& facts) {
  windows_.Add(std::make_unique<WebWindow>(window, facts.number, facts.ex_style, facts.rect, scale_));
  TraceWindowCreated(facts, windows_.Find(window)->rect);
}

void WebDisplay::WindowShown(HWND window, int command) {
  WebWindow* entry = windows_.Find(window);
  if (entry == nullptr) return;
  // Damaged before the change and again after it, so that both the pixels the window leaves and
  // those it takes are composited again. Moving and presenting follow the same pattern.
  screen_.Damage(entry->Covered());
  entry->shown = command != SW_HIDE;
  screen_.Damage(entry->Covered());
  TraceWindowShown(entry->number(), command);
}

void WebDisplay::WindowMoved(HWND window, const RECT& card_rect) {
  WebWindow* entry = windows_.Find(window);
  if (entry == nullptr) return;
  screen_.Damage(entry->Covered());
  entry->MoveTo(card_rect, scale_);
  screen_.Damage(entry->Covered());
  TraceWindowMoved(entry->number(), entry->rect);
}

void WebDisplay::WindowPresented(HWND window, const PushedPicture& picture) {
  WebWindow* entry = windows_.Find(window);
  if (entry == nullptr) return;
  screen_.Damage(entry->Covered());
  entry->Picture(picture, scale_);
  screen_.Damage(entry->Covered());
  TraceWindowPresented(entry->number(), entry->rect.left, entry->rect.top, picture);
}

void WebDisplay::WindowDestroyed(HWND window) {
  WebWindow* entry = windows_.Find(window);
  if (entry == nullptr) return;
  // Damage and the trace read the entry, so both come before Remove.
  screen_.Damage(entry->Covered());
  TraceWindowDestroyed(entry->number());
  windows_.Remove(window);
}

void WebDisplay::Wait(int64_t deadline_ms) {
  Draw();
  if (clock_) return WaitOnVirtualClock(deadline_ms);
  // Input already heard goes to the card without a sleep, so that it can handle the new messages
  // first.
  if (DeliverEvents()) return;
  const int timeout = TimeoutUntil(deadline_ms);
  if (timeout == 0) return;
  SleepUntilEvent(timeout);
  DeliverEvents();
}

void WebDisplay::Wake() { EndSleep(); }

int WebDisplay::ExitStatus(int card_status) {
  Draw();
  return card_status;
}

bool WebDisplay::DeliverEvents() {
  bool delivered = false;
  // Empties the whole queue. Each queued resize reads the page's present size, so once the first
  // has taken it the others find nothing changed and broadcast nothing.
  for (PageEvent event = TakeEvent(); event.kind != PageEvent::kNone; event = TakeEvent()) {
    delivered = true;
    switch (event.kind) {
      case PageEvent::kLeftUp:
      case PageEvent::kRightUp:
        Click(event.x, event.y, event.kind == PageEvent::kLeftUp);
        break;
      case PageEvent::kResize:
        if (FitPage()) user32::BroadcastSettingChange();
        break;
      case PageEvent::kNone:
        break;
    }
  }
  return delivered;
}

// (x, y) is the screen's pixel under the click; the window gets the card's
// pixel that holds it.
void WebDisplay::Click(int x, int y, bool left) {
  const WebWindow* target = nullptr;
  // The scan runs to the end without a break because a later window lies above an earlier one. A
  // pixel with zero alpha lets the click through to what is below.
  for (const auto& window : windows_)  // the newest on top: the last that shows something there
    if (window->takes_clicks() && window->AlphaAt(x, y) > 0) target = window.get();
  TraceClick(left, x, y, target != nullptr ? target->number() : 0);
  if (target == nullptr) return;
  // The point becomes relative to the window before it is scaled: a click at x 330 on a window
  // whose left is 300, at scale 1.5, arrives as x 20.
  user32::QueueInput(target->handle(), left ? WM_LBUTTONUP : WM_RBUTTONUP, 0,
                     MAKELPARAM(scale_.ToCardPixel(x - target->rect.left), scale_.ToCardPixel(y - target->rect.top)));
}

void WebDisplay::Draw() {
  // Composite forgets the damage it returns, so the region has to reach the canvas here or the
  // change would stay unseen.
  const RECT region = screen_.Composite(windows_);
  if (region.right <= region.left || region.bottom <= region.top) return;
  PutRegion(screen_.rgba(), screen_.width(), screen_.height(), region.left, region.top, region.right - region.left,
            region.bottom - region.top);
}

void WebDisplay::WaitOnVirtualClock(int64_t deadline_ms) {
  if (stopped_) {
    // The run is over and the card still waits: it stays as it is.
    for (;;) SleepUntilEvent(-1);
  }
  KeepTabAlive();
  // One action a call: returning lets the card handle its effect before the next action or any
  // move of the clock.
  if (const ScriptAction* action = clock_->TakeDueAction()) {
    RunAction(*action);
    return;
  }
  if (clock_->MoveOn(deadline_ms)) return;
  // Past the run's end: "stop" is the trace's last line, and the card is
  // asked to close as on any way out.
  trace::Event("stop");
  stopped_ = true;
  // EndTestRun takes the trace sink away, so it follows the "stop" event and comes before the
  // events of the session's end. Its status 0 stands even when main reports an exit code later.
  EndTestRun(0);
  user32::EndSession();
}

void WebDisplay::RunAction(const ScriptAction& action) {
  using Kind = ScriptAction::Kind;
  switch (action.kind) {
    case Kind::kLeftClick:
    case Kind::kRightClick:
      // Emptied first, so that DeliverEvents below finds just the scripted click. The listener
      // runs inside the dispatch, so the event is queued by the time DispatchButtonUp returns; it
      // also turns the page point into canvas pixels.
      DropEvents();
      DispatchButtonUp(action.point.x, action.point.y, action.kind == Kind::kLeftClick);
      DeliverEvents();
      break;
    case Kind::kWorkArea:  // the page's work area is its screen (web_test_mode.cpp holds it at 0, 0)
      DropEvents();
      PretendPageSize(action.work_area.right, action.work_area.bottom);
      DeliverEvents();
      break;
    case Kind::kShot:
      // The shot reads the canvas, not the screen in memory, so pending damage is drawn first.
      Draw();
      ShootCanvas(action.text.c_str());
      break;
    case Kind::kClose:
      // WM_CLOSE is posted and waits for the card's message loop, while the destroy action below
      // takes effect at once. Without a window of that class neither does anything.
      if (HWND window = user32::FindWindowOfClass(action.text)) PostMessageA(window, WM_CLOSE, 0, 0);
      break;
    case Kind::kDestroy:
      if (HWND window = user32::FindWindowOfClass(action.text)) DestroyWindow(window);
      break;
  }
}

void WebDisplay::KeepTabAlive() {
  // Measured on the browser's clock, since NowMs() would give the virtual one here. The time is
  // read again after the yield, so the browser's own turn does not count toward the next 50 ms.
  const int64_t now = RealClockDisplay::NowMs();
  if (now - yielded_at_ms_ < kYieldEveryMs) return;
  YieldToBrowser();
  DropEvents();  // the script is the only input of a run on the virtual clock
  yielded_at_ms_ = RealClockDisplay::NowMs();
}

void WebDisplay::DropEvents() {
  while (TakeEvent().kind != PageEvent::kNone) {
  }
}

}  // namespace belvo::web
