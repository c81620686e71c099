// How much an X desktop is scaled: the factor that its font resolution
// (Xft.dpi) or the toolkit's whole-number GDK_SCALE asks of programs.
#pragma once

#include <optional>

namespace belvo::x11 {

// A GDK_SCALE of a whole number from 1 up wins, as toolkits take it; else
// Xft.dpi / 96. Not yet cut to the factors that are applied (EffectiveScale).
double DesktopFactor(std::optional<int> xft_dpi, const char* gdk_scale);

}  // namespace belvo::x11
