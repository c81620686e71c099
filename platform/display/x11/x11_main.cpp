// belvo3: the card on the X11 desktop. A card takes no command line.
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "audio/sdl_output.h"
#include "display/x11/x11_display.h"
#include "display/x11/x11_errors.h"
#include "user32/session_end.h"

namespace {

constexpr char kProgram[] = "belvo3";

bool AsksForHelp(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) return true;
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  belvo::user32::WatchSessionEndSignals();  // before any thread: SIGTERM, SIGINT, SIGHUP close the card
  if (AsksForHelp(argc, argv)) {
    std::printf("usage: %s\nShows the card on the X11 display named by DISPLAY; it takes no options.\n", kProgram);
    return 0;
  }
  // Nothing of the card is loaded before the display is known to be there.
  ::Display* connection = XOpenDisplay(nullptr);
  if (connection == nullptr) {
    const char* name = std::getenv("DISPLAY");
    std::fprintf(stderr, "%s: cannot open display \"%s\"\n", kProgram, name != nullptr ? name : "");
    return 1;
  }
  belvo::x11::InstallErrorHandlers(connection, kProgram);

  static belvo::x11::X11Display display(connection, kProgram);
  belvo::SetDisplay(&display);
  // The tune and the kiss go to the sound device; without one the card is silent.
  static belvo::audio::SdlOutput sound;
  belvo::audio::SetOutput(&sound);
  return belvo::x11::FinalStatus(WinMain(GetModuleHandleA(nullptr), nullptr, const_cast<LPSTR>(""), SW_SHOW));
}
