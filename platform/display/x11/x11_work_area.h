// The work area a window manager announces on the root window.
#pragma once

#include <optional>
#include <vector>

#include "win32.h"

namespace belvo::x11 {

// _NET_WORKAREA holds x, y, width, height for each desktop; the current
// desktop's (_NET_CURRENT_DESKTOP, the first when unknown or out of range)
// is taken, cut to the screen. The whole screen where no usable area is set.
RECT WorkAreaFrom(const std::vector<long>& workarea, std::optional<long> current_desktop, const RECT& screen);

}  // namespace belvo::x11
