// belvo3: the card on the desktop, Wayland or X11. A card takes no command line.
#include <cstdio>
#include <cstring>
#include <memory>

#include "audio/sdl_output.h"
#include "display/desktop_choice.h"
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
    std::printf(
        "usage: %s\nShows the card on the Wayland compositor named by WAYLAND_DISPLAY when it offers the layer "
        "shell, else on the X11 display named by DISPLAY (BELVO_BACKEND=wayland or x11 picks one); it takes no "
        "options.\n",
        kProgram);
    return 0;
  }
  // Nothing of the card is loaded before the display is known to be there.
  static std::unique_ptr<belvo::DisplayBackend> display = belvo::OpenDesktop(kProgram);
  if (display == nullptr) return 1;
  belvo::SetDisplay(display.get());
  // The tune and the kiss go to the sound device; without one the card is silent.
  static belvo::audio::SdlOutput sound;
  belvo::audio::SetOutput(&sound);
  return display->ExitStatus(WinMain(GetModuleHandleA(nullptr), nullptr, const_cast<LPSTR>(""), SW_SHOW));
}
