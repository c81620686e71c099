#include "display/web/web_display.h"

#include <cmath>
#include <memory>

#include "display/web/web_browser.h"
#include "user32/desktop_events.h"

namespace belvo::web {

WebDisplay::WebDisplay() {
  OpenPage();
  FitPage();
}

bool WebDisplay::FitPage() {
  const double ratio = PageRatio();
  const int css_width = PageWidth();
  const int css_height = PageHeight();
  const int width = static_cast<int>(std::lround(css_width * ratio));
  const int height = static_cast<int>(std::lround(css_height * ratio));
  const DesktopScale scale{EffectiveScale(ratio)};
  if (width == screen_.width() && height == screen_.height() && scale.factor == scale_.factor) return false;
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
}

void WebDisplay::WindowShown(HWND window, int command) {
  WebWindow* entry = windows_.Find(window);
  if (entry == nullptr) return;
  screen_.Damage(entry->Covered());
  entry->shown = command != SW_HIDE;
  screen_.Damage(entry->Covered());
}

void WebDisplay::WindowMoved(HWND window, const RECT& card_rect) {
  WebWindow* entry = windows_.Find(window);
  if (entry == nullptr) return;
  screen_.Damage(entry->Covered());
  entry->MoveTo(card_rect, scale_);
  screen_.Damage(entry->Covered());
}

void WebDisplay::WindowPresented(HWND window, const PushedPicture& picture) {
  WebWindow* entry = windows_.Find(window);
  if (entry == nullptr) return;
  screen_.Damage(entry->Covered());
  entry->Picture(picture, scale_);
  screen_.Damage(entry->Covered());
}

void WebDisplay::WindowDestroyed(HWND window) {
  if (WebWindow* entry = windows_.Find(window)) screen_.Damage(entry->Covered());
  windows_.Remove(window);
}

void WebDisplay::Wait(int64_t deadline_ms) {
  Draw();
  if (DeliverEvents()) return;
  const int timeout = TimeoutUntil(deadline_ms);
  if (timeout == 0) return;
  SleepUntilEvent(timeout);
  DeliverEvents();
}

int WebDisplay::ExitStatus(int card_status) {
  Draw();
  return card_status;
}

bool WebDisplay::DeliverEvents() {
  bool delivered = false;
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
  for (const auto& window : windows_)  // the newest on top: the last that shows something there
    if (window->takes_clicks() && window->AlphaAt(x, y) > 0) target = window.get();
  if (target == nullptr) return;
  user32::QueueInput(target->handle(), left ? WM_LBUTTONUP : WM_RBUTTONUP, 0,
                     MAKELPARAM(scale_.ToCardPixel(x - target->rect.left), scale_.ToCardPixel(y - target->rect.top)));
}

void WebDisplay::Draw() {
  const RECT region = screen_.Composite(windows_);
  if (region.right <= region.left || region.bottom <= region.top) return;
  PutRegion(screen_.rgba(), screen_.width(), screen_.height(), region.left, region.top, region.right - region.left,
            region.bottom - region.top);
}

}  // namespace belvo::web
