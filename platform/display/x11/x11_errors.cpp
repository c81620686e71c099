#include "display/x11/x11_errors.h"

#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>

namespace belvo::x11 {
namespace {

std::string& Program() {
  static auto* program = new std::string("belvo3");
  return *program;
}
std::string& DisplayName() {
  static auto* name = new std::string();
  return *name;
}
constexpr int kMostToldErrors = 8;  // a storm of errors stays a few lines
int told_errors = 0;

// Errors that only mean a window or drawable was gone before our request.
bool IsAboutVanishedResource(unsigned char code) { return code == BadWindow || code == BadDrawable; }

int OnProtocolError(::Display* display, XErrorEvent* error) {
  if (IsAboutVanishedResource(error->error_code) || told_errors >= kMostToldErrors) return 0;
  ++told_errors;
  char text[160] = {};
  XGetErrorText(display, error->error_code, text, sizeof text);
  std::fprintf(stderr, "%s: X error ignored: %s (request %d.%d, resource 0x%lx)\n", Program().c_str(), text,
               error->request_code, error->minor_code, error->resourceid);
  return 0;
}

int OnConnectionLost(::Display*) {
  std::fprintf(stderr, "%s: lost the connection to the display \"%s\"\n", Program().c_str(), DisplayName().c_str());
  std::fflush(stderr);
  std::_Exit(1);
}

}  // namespace

void InstallErrorHandlers(const std::string& program, const std::string& display_name) {
  Program() = program;
  DisplayName() = display_name;
  XSetErrorHandler(OnProtocolError);
  XSetIOErrorHandler(OnConnectionLost);
}

}  // namespace belvo::x11
