// belvo3: the card on the X11 desktop. A card takes no command line; only
// --help and --version answer without starting it.
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "audio/sdl_output.h"
#include "display/x11/x11_display.h"
#include "display/x11/x11_errors.h"

namespace {

constexpr char kProgram[] = "belvo3";
constexpr char kUsage[] =
    "usage: belvo3 [--help | --version]\n"
    "Shows the card on the X11 display named by DISPLAY.\n";

// Answers --help and --version, and refuses anything else, before any
// display is opened; nullopt when the card is to start.
std::optional<int> AnswerCommandLine(int argc, char** argv) {
  if (argc < 2) return std::nullopt;
  const std::string_view option = argv[1];
  const bool help = option == "--help" || option == "-h";
  const bool version = option == "--version";
  if (argc == 2 && help) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (argc == 2 && version) {
    std::printf("%s %s\n", kProgram, BELVO_VERSION);
    return 0;
  }
  const char* unexpected = help || version ? argv[2] : argv[1];
  std::fprintf(stderr, "%s: unexpected argument '%s'\n%s", kProgram, unexpected, kUsage);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (std::optional<int> status = AnswerCommandLine(argc, argv)) return *status;
  // Nothing of the card is loaded before the display is known to be there.
  ::Display* connection = XOpenDisplay(nullptr);
  if (connection == nullptr) {
    const char* name = std::getenv("DISPLAY");
    std::fprintf(stderr, "%s: cannot open display \"%s\"\n", kProgram, name != nullptr ? name : "");
    return 1;
  }
  belvo::x11::InstallErrorHandlers(kProgram, DisplayString(connection));

  static belvo::x11::X11Display display(connection, kProgram);
  belvo::SetDisplay(&display);
  // The tune and the kiss go to the sound device; without one the card is silent.
  static belvo::audio::SdlOutput sound;
  belvo::audio::SetOutput(&sound);
  return WinMain(GetModuleHandleA(nullptr), nullptr, const_cast<LPSTR>(""), SW_SHOW);
}
