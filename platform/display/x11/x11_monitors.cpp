#include "display/x11/x11_monitors.h"

#include <X11/extensions/Xrandr.h>

#include <algorithm>

namespace belvo::x11 {
namespace {

RECT Intersection(const RECT& a, const RECT& b) {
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

RECT HomeMonitor(const std::vector<Monitor>& monitors, const RECT& screen) {
  const Monitor* home = nullptr;
  for (const Monitor& monitor : monitors) {
    if (Empty(Intersection(monitor.rect, screen))) continue;
    if (home == nullptr || (monitor.primary && !home->primary)) home = &monitor;
  }
  return home == nullptr ? screen : Intersection(home->rect, screen);
}

RECT WorkAreaOnMonitor(const RECT& work_area, const RECT& monitor) {
  RECT on = Intersection(work_area, monitor);
  return Empty(on) ? monitor : on;
}

}  // namespace belvo::x11
