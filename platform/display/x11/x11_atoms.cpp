/*
 * Gathers the names of a fixed table and one name built from the screen number, interns them
 * together and copies the answers into Atoms. The answers stand in the order of the names, so a
 * position in the table ties each answer to its field, and the per-screen name comes last.
 */
#include "display/x11/x11_atoms.h"

#include <string>
#include <vector>

namespace belvo::x11 {
namespace {

// Pairs a name with the field that receives its atom; a new atom needs both the field and a row in
// the table, or it stays 0.
struct NamedAtom {
  const char* name;
  Atom Atoms::*member;
};

constexpr NamedAtom kNamed[] = {
    {"WM_PROTOCOLS", &Atoms::wm_protocols},
    {"WM_DELETE_WINDOW", &Atoms::wm_delete_window},
    {"UTF8_STRING", &Atoms::utf8_string},
    {"_MOTIF_WM_HINTS", &Atoms::motif_wm_hints},
    {"_NET_WM_NAME", &Atoms::net_wm_name},
    {"_NET_WM_ICON", &Atoms::net_wm_icon},
    {"_NET_WM_PID", &Atoms::net_wm_pid},
    {"_NET_WM_STATE", &Atoms::net_wm_state},
    {"_NET_WM_STATE_ABOVE", &Atoms::net_wm_state_above},
    {"_NET_WM_STATE_SKIP_TASKBAR", &Atoms::net_wm_state_skip_taskbar},
    {"_NET_WM_STATE_SKIP_PAGER", &Atoms::net_wm_state_skip_pager},
    {"_NET_WM_STATE_STICKY", &Atoms::net_wm_state_sticky},
    {"_NET_WM_DESKTOP", &Atoms::net_wm_desktop},
    {"_NET_WM_WINDOW_TYPE", &Atoms::net_wm_window_type},
    {"_NET_WM_WINDOW_TYPE_UTILITY", &Atoms::net_wm_window_type_utility},
    {"_NET_WM_WINDOW_TYPE_NORMAL", &Atoms::net_wm_window_type_normal},
    {"_NET_WORKAREA", &Atoms::net_workarea},
    {"_NET_SUPPORTING_WM_CHECK", &Atoms::net_supporting_wm_check},
    {"_NET_CURRENT_DESKTOP", &Atoms::net_current_desktop},
    {"RESOURCE_MANAGER", &Atoms::resource_manager},
};

}  // namespace

Atoms InternAtoms(::Display* display, int screen) {
  std::string compositing = "_NET_WM_CM_S" + std::to_string(screen);
  std::vector<char*> names;
  // Xlib's parameter is not const, though the names are only read.
  for (const NamedAtom& named : kNamed) names.push_back(const_cast<char*>(named.name));
  names.push_back(compositing.data());
  std::vector<Atom> values(names.size());
  // False has the server create names it does not know yet, so an atom's value does not show that
  // anyone supports it.
  XInternAtoms(display, names.data(), static_cast<int>(names.size()), False, values.data());
  Atoms atoms{};
  for (size_t i = 0; i < std::size(kNamed); ++i) atoms.*kNamed[i].member = values[i];
  atoms.compositing_manager = values.back();
  return atoms;
}

}  // namespace belvo::x11
