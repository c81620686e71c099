// belvo3: the card on the desktop, Wayland or X11. A card takes no command
// line; only --help and --version answer without starting it.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>

#include "audio/sdl_output.h"
#include "core/memory_use.h"
#include "display/desktop_choice.h"
#include "display/pictures_ahead.h"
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

// The card on `display`, with its sound. What the run is made of ends in the
// reverse order of its making before this returns: the sound first (its
// device's thread, which reads the display's clock, stops), then the display
// is unset (a session-end signal no longer wakes it); the display itself goes
// after, in main. Nothing of it is static: a program that ends through exit()
// destroys none of it, so no thread is left with a display or a sound that
// is gone.
int RunCard(belvo::DisplayBackend& display) {
  belvo::DisplayInUse in_use(display);
  // The tune and the kiss go to the sound device; without one the card is silent.
  belvo::audio::SdlOutput sound({[&display] { return display.NowMs(); }, [&display] { display.Wake(); }});
  belvo::audio::SetOutput(&sound);
  const int status = display.ExitStatus(WinMain(GetModuleHandleA(nullptr), nullptr, const_cast<LPSTR>(""), SW_SHOW));
  belvo::audio::SetOutput(nullptr);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  if (std::optional<int> status = AnswerCommandLine(argc, argv)) return *status;
  belvo::KeepMemoryShort();                 // before any thread allocates
  belvo::user32::WatchSessionEndSignals();  // before any thread: SIGTERM, SIGINT, SIGHUP close the card
  // The start's pictures are decoded and their memory made ready on other
  // threads while the display opens and the card loads its bitmaps; the card
  // itself is not loaded before the display is known to be there.
  belvo::DecodeResourcePicturesAhead();
  std::unique_ptr<belvo::DisplayBackend> display = belvo::OpenDesktop(kProgram);
  if (display == nullptr) return 1;
  return RunCard(*display);
}
