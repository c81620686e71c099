// Which desktop belvo3 shows the card on.
//
// Wayland when WAYLAND_DISPLAY names a compositor that offers the layer
// shell; otherwise X11 (through Xwayland on a compositor without it). The
// environment variable BELVO_BACKEND=wayland or x11 forces one.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "core/display.h"

namespace belvo {

enum class DesktopKind { kWayland, kX11 };

// BELVO_BACKEND's value: nullopt for none (the choice is made by what is
// there); `bad` when it is neither.
std::optional<DesktopKind> ForcedDesktop(const char* value, bool& bad);

// The open display, or nullptr after one line on standard error: the forced
// backend cannot start, or neither desktop is there.
std::unique_ptr<DisplayBackend> OpenDesktop(const char* program);

}  // namespace belvo
