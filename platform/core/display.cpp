#include "display.h"

#include <cstdio>
#include <cstdlib>

namespace belvo {
namespace {
Display* current_display = nullptr;
}

void SetDisplay(Display* display) { current_display = display; }

bool HasDisplay() { return current_display != nullptr; }

Display& CurrentDisplay() {
  if (current_display == nullptr) {
    std::fputs("belvo: the Win32 layer was used before a display was set\n", stderr);
    std::abort();
  }
  return *current_display;
}

}  // namespace belvo
