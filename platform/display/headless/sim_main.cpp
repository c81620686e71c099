// belvo3-sim: the card on the headless display.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "display/headless/headless_display.h"
#include "display/headless/options.h"
#include "display/headless/script.h"
#include "core/trace.h"
#include "audio/virtual_output.h"

namespace {

int Usage(const std::string& problem) {
  std::fprintf(stderr, "belvo3-sim: %s\n%s", problem.c_str(), belvo::headless::kUsage);
  return 2;
}

belvo::audio::VirtualOutput::Mode TapeMode(const belvo::headless::SimOptions& options) {
  using Mode = belvo::audio::VirtualOutput::Mode;
  if (!options.audio_path.empty()) return Mode::kRecording;
  return options.no_audio ? Mode::kInaudible : Mode::kUnrecorded;
}

// The mix from the start to `end_ms`; a complaint on standard error when it cannot be written.
bool WriteMix(belvo::audio::VirtualOutput& tape, const std::string& path, int64_t end_ms) {
  std::string error;
  if (tape.WriteMix(path, end_ms, error)) return true;
  std::fprintf(stderr, "belvo3-sim: cannot write the mix %s: %s\n", path.c_str(), error.c_str());
  return false;
}

// A film shows the region that the card's windows ever cover. A first,
// silent run of the same road in a child process finds it: on the virtual
// clock every run is the same.
RECT CoveredByTheRun(const belvo::headless::HeadlessConfig& config) {
  const RECT screen{0, 0, config.screen_width, config.screen_height};
  int channel[2];
  if (pipe(channel) != 0) return screen;
  pid_t child = fork();
  if (child < 0) {
    close(channel[0]);
    close(channel[1]);
    return screen;
  }
  if (child == 0) {
    close(channel[0]);
    auto* display = new belvo::headless::HeadlessDisplay(config);  // the process ends with the run
    display->set_note_coverage(true);
    display->set_take_shots(false);
    belvo::SetDisplay(display);
    auto* tape = new belvo::audio::VirtualOutput(*display, belvo::audio::VirtualOutput::Mode::kUnrecorded);
    belvo::audio::SetOutput(tape);
    const int out = channel[1];
    auto report = [display, out] {
      RECT covered = display->screen().covered();
      bool sent = write(out, &covered, sizeof covered) == static_cast<ssize_t>(sizeof covered);
      std::_Exit(sent ? 0 : 1);
    };
    display->set_on_stop(report);
    WinMain(GetModuleHandleA(nullptr), nullptr, const_cast<LPSTR>(""), SW_SHOW);
    report();
  }
  close(channel[1]);
  RECT covered{};
  bool received = read(channel[0], &covered, sizeof covered) == static_cast<ssize_t>(sizeof covered);
  close(channel[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (!received || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return screen;
  return covered;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace belvo::headless;
  ParsedOptions parsed = ParseOptions(std::vector<std::string>(argv + 1, argv + argc));
  if (parsed.error) return Usage(*parsed.error);
  const SimOptions& options = parsed.options;
  if (options.help) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (options.version) {
    std::puts("belvo3-sim " BELVO_VERSION);
    return 0;
  }

  HeadlessConfig config = options.display;
  if (!options.script_path.empty()) {
    std::ifstream in(options.script_path, std::ios::binary);
    if (!in) return Usage("cannot read the script " + options.script_path);
    std::stringstream text;
    text << in.rdbuf();
    ParsedScript script = ParseScript(text.str());
    if (script.error) {
      std::fprintf(stderr, "belvo3-sim: %s:%d: %s\n", options.script_path.c_str(), script.error->line,
                   script.error->message.c_str());
      return 2;
    }
    config.script = std::move(script.actions);
  }

  std::unique_ptr<FilmRecorder> film;
  if (!options.film_dir.empty()) {
    std::error_code error;
    std::filesystem::create_directories(options.film_dir, error);
    if (error) return Usage("cannot make the film directory " + options.film_dir + ": " + error.message());
    const int kMargin = 24;
    RECT crop = FilmCrop(CoveredByTheRun(config), kMargin, config.screen_width, config.screen_height);
    film = std::make_unique<FilmRecorder>(FilmSettings{options.film_dir, options.film_fps, crop});
  }

  FILE* trace_file = nullptr;
  if (options.trace_path == "-") {
    trace_file = stdout;
  } else if (!options.trace_path.empty()) {
    trace_file = std::fopen(options.trace_path.c_str(), "w");
    if (trace_file == nullptr) return Usage("cannot write the trace " + options.trace_path);
  }
  if (trace_file != nullptr) {
    // With a second process watching, every event is on disk as it happens.
    if (config.realtime) std::setvbuf(trace_file, nullptr, _IOLBF, 0);
    belvo::trace::SetSink([trace_file](const std::string& line) {
      std::fputs(line.c_str(), trace_file);
      std::fputc('\n', trace_file);
    });
  }

  const int64_t until_ms = config.until_ms;
  static HeadlessDisplay display(std::move(config));
  belvo::SetDisplay(&display);
  display.set_film(film.get());
  // Sounds go onto a tape on the virtual clock; nothing is heard. Only a run
  // that keeps its mix renders it.
  static belvo::audio::VirtualOutput sound_tape(display, TapeMode(options));
  belvo::audio::SetOutput(&sound_tape);
  const std::string audio_path = options.audio_path;
  if (!audio_path.empty()) {
    // The run's end at --until leaves the process at once: the mix is written first.
    display.set_on_stop([audio_path, until_ms] {
      bool written = WriteMix(sound_tape, audio_path, until_ms);
      std::fflush(nullptr);
      std::_Exit(written ? 0 : 1);
    });
  }
  int code = WinMain(GetModuleHandleA(nullptr), nullptr, const_cast<LPSTR>(""), SW_SHOW);
  belvo::trace::Event("exit").Int("code", code);
  if (trace_file != nullptr) std::fflush(trace_file);
  if (!audio_path.empty() && !WriteMix(sound_tape, audio_path, display.NowMs())) return 1;
  return code;
}
