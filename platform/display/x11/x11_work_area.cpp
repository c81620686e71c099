#include "display/x11/x11_work_area.h"

#include <algorithm>

namespace belvo::x11 {

RECT WorkAreaFrom(const std::vector<long>& workarea, std::optional<long> current_desktop, const RECT& screen) {
  // Division drops an incomplete last group: 7 values count as one desktop.
  size_t desktops = workarea.size() / 4;
  if (desktops == 0) return screen;
  size_t desktop = 0;
  if (current_desktop && *current_desktop >= 0 && static_cast<size_t>(*current_desktop) < desktops)
    desktop = static_cast<size_t>(*current_desktop);
  const long* area = &workarea[desktop * 4];
  if (area[2] <= 0 || area[3] <= 0) return screen;
  RECT rect{};
  rect.left = static_cast<LONG>(std::clamp<long>(area[0], screen.left, screen.right));
  rect.top = static_cast<LONG>(std::clamp<long>(area[1], screen.top, screen.bottom));
  // The far edge starts from the unclamped origin: x = -10 and width 100 on a screen from 0 give 0
  // to 90.
  rect.right = static_cast<LONG>(std::clamp<long>(area[0] + area[2], screen.left, screen.right));
  rect.bottom = static_cast<LONG>(std::clamp<long>(area[1] + area[3], screen.top, screen.bottom));
  // An area wholly outside the screen collapses to an empty rectangle when clamped.
  if (rect.right <= rect.left || rect.bottom <= rect.top) return screen;
  return rect;
}

}  // namespace belvo::x11
