// The desktop's font resolution from the X resources (Xft.dpi), as the
// desktop settings daemons publish it in RESOURCE_MANAGER.
#pragma once

#include <optional>
#include <string_view>

namespace belvo::x11 {

// The value of the last "Xft.dpi:" line that holds a number from 24 to 960,
// rounded; nothing when no line does.
std::optional<int> XftDpi(std::string_view resources);

}  // namespace belvo::x11
