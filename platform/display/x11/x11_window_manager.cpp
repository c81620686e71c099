#include "display/x11/x11_window_manager.h"

#include <optional>
#include <string>

#include "display/x11/x11_properties.h"

namespace belvo::x11 {

bool WindowManagerIsWestons(::Display* display, Window root, const Atoms& atoms) {
  std::optional<long> check = ReadLong(display, root, atoms.net_supporting_wm_check);
  if (!check || *check == 0) return false;
  auto window = static_cast<Window>(*check);
  // A window manager that ended leaves its check window's id on the root; a
  // live one names its check window on that window too.
  std::optional<long> own = ReadLong(display, window, atoms.net_supporting_wm_check);
  if (!own || *own != *check) return false;
  return ReadText(display, window, atoms.net_wm_name) == "Weston WM";
}

}  // namespace belvo::x11
