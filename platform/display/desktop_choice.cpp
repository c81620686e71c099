/*
 * Picks the desktop and opens it. The environment may force one; otherwise Wayland is tried first
 * when WAYLAND_DISPLAY is set, then X11. Each attempt leaves its reason for failing in a string,
 * and those strings are printed only once the outcome is a failure.
 */
#include "display/desktop_choice.h"

#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "display/wayland/wayland_display.h"
#include "display/x11/x11_display.h"
#include "display/x11/x11_errors.h"

namespace belvo {
namespace {

bool IsSet(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

std::string XDisplayName() {
  const char* name = std::getenv("DISPLAY");
  return name != nullptr ? name : "";
}

std::unique_ptr<DisplayBackend> OpenX11(const char* program, std::string& problem) {
  ::Display* connection = XOpenDisplay(nullptr);
  if (connection == nullptr) {
    problem = "cannot open display \"" + XDisplayName() + "\"";
    return nullptr;
  }
  // The handlers go in before the X11Display is made, so that they are in place for whatever its
  // constructor asks of the server.
  x11::InstallErrorHandlers(connection, program);
  return std::make_unique<x11::X11Display>(connection, program);
}

void Tell(const char* program, const std::string& problem) {
  std::fprintf(stderr, "%s: %s\n", program, problem.c_str());
}

}  // namespace

std::optional<DesktopKind> ForcedDesktop(const char* value, bool& bad) {
  bad = false;
  // An empty BELVO_BACKEND counts as unset, not as a bad value.
  if (value == nullptr || *value == '\0') return std::nullopt;
  if (std::strcmp(value, "wayland") == 0) return DesktopKind::kWayland;
  if (std::strcmp(value, "x11") == 0) return DesktopKind::kX11;
  bad = true;
  return std::nullopt;
}

std::unique_ptr<DisplayBackend> OpenDesktop(const char* program) {
  const char* forced_value = std::getenv("BELVO_BACKEND");
  bool bad = false;
  std::optional<DesktopKind> forced = ForcedDesktop(forced_value, bad);
  if (bad) {
    Tell(program, std::string("BELVO_BACKEND must be \"wayland\" or \"x11\", not \"") + forced_value + "\"");
    return nullptr;
  }
  std::string wayland_problem;
  std::string x11_problem;
  std::unique_ptr<DisplayBackend> display;
  // A forced Wayland is tried even without WAYLAND_DISPLAY; a forced X11 passes both branches by.
  if (!forced && !IsSet("WAYLAND_DISPLAY")) {
    wayland_problem = "no Wayland compositor (WAYLAND_DISPLAY is not set)";
  } else if (forced == DesktopKind::kWayland || !forced) {
    display = wayland::WaylandDisplay::Open(program, wayland_problem);
    // Forced, the answer is final even when it is nullptr. Unforced, a failure goes on to X11 and
    // its reason waits for the last message.
    if (display != nullptr || forced) {
      if (display == nullptr) Tell(program, wayland_problem);
      return display;
    }
  }
  // A compositor without the layer shell (or none) leaves the card to X11, without a word.
  display = OpenX11(program, x11_problem);
  if (display != nullptr) return display;
  // Only X11 can be the forced one here, as a forced Wayland has returned above.
  if (forced)
    Tell(program, x11_problem);
  else
    Tell(program, "no desktop: " + wayland_problem + ", and " + x11_problem);
  return nullptr;
}

}  // namespace belvo
