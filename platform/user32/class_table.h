#pragma once

#include <string>

#include "win32.h"

namespace belvo::user32 {

struct WindowClass {
  std::string name;
  WNDPROC procedure;
  HICON icon;
  ATOM atom;
};

// A registered class by name (without regard to case), or nullptr.
const WindowClass* FindClass(const char* name);

}  // namespace belvo::user32
