/*
 * Turns RandR's monitor list into the rectangle the card takes as its screen, and cuts the work
 * area down to it. ReadMonitors asks the server; HomeMonitor and WorkAreaOnMonitor just calculate
 * on rectangles. An empty list is no error: HomeMonitor then returns the whole screen.
 */
#include "display/x11/x11_monitors.h"

#include <X11/extensions/Xrandr.h>

#include <algorithm>
#include <cstdint>
#include <optional>

namespace belvo::x11 {
namespace {

RECT Intersection(const RECT& a, const RECT& b) {
  // Rectangles that do not meet come out inverted: 0 to 100 and 200 to 300 give left 200, right
  // 100, which Empty catches.
  return RECT{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
              std::min(a.bottom, b.bottom)};
}

bool Empty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

}  // namespace

std::vector<Monitor> ReadMonitors(::Display* display, Window root) {
  std::vector<Monitor> monitors;
  int event_base = 0;
  int error_base = 0;
  int major = 0;
  int minor = 0;
  if (!XRRQueryExtension(display, &event_base, &error_base) || !XRRQueryVersion(display, &major, &minor) ||
      (major == 1 && minor < 5))
    return monitors;
  int count = 0;
  XRRMonitorInfo* infos = XRRGetMonitors(display, root, True, &count);
  if (infos == nullptr) return monitors;
  for (int i = 0; i < count; ++i) {
    const XRRMonitorInfo& info = infos[i];
    monitors.push_back(Monitor{RECT{info.x, info.y, info.x + info.width, info.y + info.height}, info.primary != 0});
  }
  XRRFreeMonitors(infos);
  return monitors;
}

RECT HomeMonitor(const std::vector<Monitor>& monitors, const RECT& screen, const SIZE& smallest) {
  bool any_primary = false;
  std::optional<RECT> primary;
  std::optional<RECT> at_origin;
  std::optional<RECT> largest;
  auto area = [](const RECT& r) { return int64_t{r.right - r.left} * (r.bottom - r.top); };
  for (const Monitor& monitor : monitors) {
    const RECT on_screen = Intersection(monitor.rect, screen);
    if (Empty(on_screen)) continue;
    // Noted before the size check: a primary monitor that is too small still rules out the one at
    // the origin, and the largest is taken.
    any_primary = any_primary || monitor.primary;
    if (on_screen.right - on_screen.left < smallest.cx || on_screen.bottom - on_screen.top < smallest.cy) continue;
    if (monitor.primary && !primary) primary = on_screen;
    // Right and bottom are exclusive: a monitor from -1920 to 0 does not hold the origin, one from
    // 0 to 1920 does.
    const bool holds_origin =
        monitor.rect.left <= 0 && monitor.rect.right > 0 && monitor.rect.top <= 0 && monitor.rect.bottom > 0;
    if (holds_origin && !at_origin) at_origin = on_screen;
    // Strictly greater, so of equal areas the first in the server's order stays.
    if (!largest || area(on_screen) > area(*largest)) largest = on_screen;
  }
  if (primary) return *primary;
  if (!any_primary && at_origin) return *at_origin;
  return largest.value_or(screen);
}

RECT WorkAreaOnMonitor(const RECT& work_area, const RECT& monitor) {
  RECT on = Intersection(work_area, monitor);
  return Empty(on) ? monitor : on;
}

}  // namespace belvo::x11
