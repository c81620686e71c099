// Window classes.
#include <strings.h>

#include <map>
#include <string>

#include "user32/class_table.h"
#include "user32/window_manager.h"

namespace belvo::user32 {
namespace {
struct CaseBlindLess {
  // Names that differ only in case are neither less than the other, so the map holds "Card" and
  // "CARD" as one key.
  bool operator()(const std::string& a, const std::string& b) const { return strcasecmp(a.c_str(), b.c_str()) < 0; }
};
std::map<std::string, WindowClass, CaseBlindLess>& Classes() {
  // Never destroyed, so the pointers FindClass hands out hold even while the process shuts down.
  static auto* classes = new std::map<std::string, WindowClass, CaseBlindLess>();
  return *classes;
}
}  // namespace

const WindowClass* FindClass(const char* name) {
  // A class may also be given as an atom, a small number in place of a pointer. Read as a string
  // it would be a bad address, so it finds nothing.
  if (name == nullptr || IS_INTRESOURCE(name)) return nullptr;
  auto it = Classes().find(name);
  return it == Classes().end() ? nullptr : &it->second;
}

}  // namespace belvo::user32

extern "C" ATOM WINAPI RegisterClassExA(const WNDCLASSEXA* info) {
  using namespace belvo::user32;
  ClaimCardThread();
  if (info == nullptr || info->cbSize != sizeof(WNDCLASSEXA) || info->lpfnWndProc == nullptr ||
      info->lpszClassName == nullptr || IS_INTRESOURCE(info->lpszClassName)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  auto& classes = Classes();
  if (classes.count(info->lpszClassName) != 0) {
    SetLastError(ERROR_CLASS_ALREADY_EXISTS);
    return 0;
  }
  static ATOM next_atom = 0xC000;  // where registered class atoms start
  // The number advances only after every check has passed: the first class gets 0xC000, the second
  // 0xC001, and a refused call uses none up.
  WindowClass entry{info->lpszClassName, info->lpfnWndProc, info->hIcon, next_atom++};
  classes.emplace(entry.name, entry);
  return entry.atom;
}
