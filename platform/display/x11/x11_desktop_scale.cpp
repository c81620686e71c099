/*
 * Takes the factor from GDK_SCALE only if the whole text is a number from 1 to 8: "2" counts,
 * "1.5" does not.
 */
#include "display/x11/x11_desktop_scale.h"

#include <charconv>
#include <cstring>

namespace belvo::x11 {

double DesktopFactor(std::optional<int> xft_dpi, const char* gdk_scale) {
  if (gdk_scale != nullptr) {
    int whole = 0;
    const char* end = gdk_scale + std::strlen(gdk_scale);
    auto [rest, error] = std::from_chars(gdk_scale, end, whole);
    if (error == std::errc() && rest == end && whole >= 1 && whole <= 8) return whole;
  }
  // 144 dpi gives 1.5.
  return xft_dpi ? *xft_dpi / 96.0 : 1.0;
}

}  // namespace belvo::x11
