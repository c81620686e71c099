#include "display/x11/x11_errors.h"

#include <atomic>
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
std::atomic<bool> connection_lost{false};

// Errors that only mean a window or drawable was gone before our request.
bool IsAboutVanishedResource(unsigned char code) { return code == BadWindow || code == BadDrawable; }

int OnProtocolError(::Display* display, XErrorEvent* error) {
  if (connection_lost || IsAboutVanishedResource(error->error_code) || told_errors >= kMostToldErrors) return 0;
  ++told_errors;
  char text[160] = {};
  XGetErrorText(display, error->error_code, text, sizeof text);
  std::fprintf(stderr, "%s: X error ignored: %s (request %d.%d, resource 0x%lx)\n", Program().c_str(), text,
               error->request_code, error->minor_code, error->resourceid);
  return 0;
}

// Xlib calls the IO error handler, then the exit handler; with an exit
// handler of our own both may return, and the connection is marked dead.
int OnConnectionLost(::Display*) {
  connection_lost = true;
  return 0;
}
void StayAfterConnectionLost(::Display*, void*) { connection_lost = true; }

}  // namespace

void InstallErrorHandlers(::Display* connection, const std::string& program) {
  Program() = program;
  DisplayName() = DisplayString(connection);
  XSetErrorHandler(OnProtocolError);
  XSetIOErrorHandler(OnConnectionLost);
  XSetIOErrorExitHandler(connection, StayAfterConnectionLost, nullptr);
}

bool ConnectionLost() { return connection_lost; }

int FinalStatus(int card_status) {
  if (!connection_lost) return card_status;
  std::fprintf(stderr, "%s: lost the connection to the display \"%s\"\n", Program().c_str(), DisplayName().c_str());
  std::fflush(stderr);
  return 1;
}

}  // namespace belvo::x11
