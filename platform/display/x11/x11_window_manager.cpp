#include "display/x11/x11_window_manager.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "display/x11/x11_properties.h"

namespace belvo::x11 {

bool WindowManagerCannotKeepAbove(::Display* display, Window root, const Atoms& atoms) {
  std::optional<long> check = ReadLong(display, root, atoms.net_supporting_wm_check);
  if (!check || *check == 0) return false;
  // A window manager that ended leaves its check window's id on the root; a
  // live one names its check window on that window too.
  std::optional<long> own = ReadLong(display, static_cast<Window>(*check), atoms.net_supporting_wm_check);
  if (!own || *own != *check) return false;
  std::vector<long> supported = ReadLongs(display, root, atoms.net_supported);
  return std::find(supported.begin(), supported.end(), static_cast<long>(atoms.net_wm_state_above)) == supported.end();
}

}  // namespace belvo::x11
