#include "display/web/web_display.h"

#include <memory>

#include "display/web/web_browser.h"
#include "user32/desktop_events.h"

namespace belvo::web {

WebDisplay::WebDisplay() {
  OpenPage();
  screen_.Resize(PageWidth(), PageHeight());
  SizeCanvas(screen_.width(), screen_.height());
}

RECT WebDisplay::ScreenRect() { return RECT{0, 0, screen_.width(), screen_.height()}; }
RECT WebDisplay::WorkArea() { return ScreenRect(); }

void WebDisplay::WindowCreated(HWND window, const WindowFacts& facts) {
  windows_.Add(std::make_unique<WebWindow>(window, facts.number, facts.ex_style, facts.rect));
}

void WebDisplay::WindowShown(HWND window, int command) {
  WebWindow* entry = windows_.Find(window);
  if (entry == nullptr) return;
  screen_.Damage(entry->Covered());
  entry->shown = command != SW_HIDE;
  screen_.Damage(entry->Covered());
}

void WebDisplay::WindowMoved(HWND window, const RECT& rect) {
  WebWindow* entry = windows_.Find(window);
  if (entry == nullptr) return;
  screen_.Damage(entry->Covered());
  entry->rect = rect;
  screen_.Damage(entry->Covered());
}

void WebDisplay::WindowPresented(HWND window, const PushedPicture& picture) {
  WebWindow* entry = windows_.Find(window);
  if (entry == nullptr) return;
  screen_.Damage(entry->Covered());
  entry->pixels.assign(picture.pixels, picture.pixels + static_cast<size_t>(picture.width) * picture.height * 4);
  entry->picture_width = picture.width;
  entry->picture_height = picture.height;
  entry->constant_alpha = picture.constant_alpha;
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

void WebDisplay::Wake() { EndSleep(); }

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
        if (PageWidth() == screen_.width() && PageHeight() == screen_.height()) break;
        screen_.Resize(PageWidth(), PageHeight());
        SizeCanvas(screen_.width(), screen_.height());
        user32::BroadcastSettingChange();
        break;
      case PageEvent::kNone:
        break;
    }
  }
  return delivered;
}

void WebDisplay::Click(int x, int y, bool left) {
  const WebWindow* target = nullptr;
  for (const auto& window : windows_)  // the newest on top: the last that shows something there
    if (window->takes_clicks() && window->AlphaAt(x, y) > 0) target = window.get();
  if (target == nullptr) return;
  user32::QueueInput(target->handle(), left ? WM_LBUTTONUP : WM_RBUTTONUP, 0,
                     MAKELPARAM(x - target->rect.left, y - target->rect.top));
}

void WebDisplay::Draw() {
  const RECT region = screen_.Composite(windows_);
  if (region.right <= region.left || region.bottom <= region.top) return;
  PutRegion(screen_.rgba(), screen_.width(), screen_.height(), region.left, region.top, region.right - region.left,
            region.bottom - region.top);
}

}  // namespace belvo::web
