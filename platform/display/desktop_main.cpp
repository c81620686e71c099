// belvo3: the card on the desktop, Wayland or X11. A card takes no command
// line; only --help and --version answer without starting it.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>

#include "audio/sdl_output.h"
#include "display/desktop_choice.h"
#include "user32/session_end.h"

namespace {

constexpr char kProgram[] = "belvo3";
constexpr char kUsage[] =
    "usage: belvo3 [--help | --version]\n"
    "Shows the card on the Wayland compositor named by WAYLAND_DISPLAY when it offers the layer shell, else on the\n"
    "X11 display named by DISPLAY (BELVO_BACKEND=wayland or x11 picks one).\n";

// 0 once `text` has all reached standard output; else 1 after one line on
// standard error (a full disk, a closed pipe).
int Answer(const char* text) {
  std::fputs(text, stdout);
  errno = 0;
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return 0;
  std::fprintf(stderr, "%s: cannot write the answer: %s\n", kProgram,
               errno != 0 ? std::strerror(errno) : "write error");
  return 1;
}

// Answers --help and --version, and refuses anything else, before any
// display is opened; nullopt when the card is to start.
std::optional<int> AnswerCommandLine(int argc, char** argv) {
  if (argc < 2) return std::nullopt;
  const std::string_view option = argv[1];
  const bool help = option == "--help" || option == "-h";
  const bool version = option == "--version";
  if (argc == 2 && help) return Answer(kUsage);
  if (argc == 2 && version) return Answer("belvo3 " BELVO_VERSION "\n");
  const char* unexpected = help || version ? argv[2] : argv[1];
  std::fprintf(stderr, "%s: unexpected argument '%s'\n%s", kProgram, unexpected, kUsage);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (std::optional<int> status = AnswerCommandLine(argc, argv)) return *status;
  belvo::user32::WatchSessionEndSignals();  // before any thread: SIGTERM, SIGINT, SIGHUP close the card
  // Nothing of the card is loaded before the display is known to be there.
  static std::unique_ptr<belvo::DisplayBackend> display = belvo::OpenDesktop(kProgram);
  if (display == nullptr) return 1;
  belvo::SetDisplay(display.get());
  // The tune and the kiss go to the sound device; without one the card is silent.
  static belvo::audio::SdlOutput sound;
  belvo::audio::SetOutput(&sound);
  return display->ExitStatus(WinMain(GetModuleHandleA(nullptr), nullptr, const_cast<LPSTR>(""), SW_SHOW));
}
