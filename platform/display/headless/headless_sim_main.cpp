// belvo3-sim: the card on the headless display.
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "audio/virtual_output.h"
#include "core/trace.h"
#include "display/headless/headless_display.h"
#include "display/headless/headless_options.h"
#include "display/common/scripted_actions.h"
#include "user32/session_end.h"

namespace {

// A command line or script that cannot run: one line, status 2.
int Usage(const std::string& problem) {
  std::fprintf(stderr, "belvo3-sim: %s (belvo3-sim --help shows the options)\n", problem.c_str());
  return 2;
}

// Something the run had to write could not be written: one line, status 1.
int Failure(const std::string& problem) {
  std::fprintf(stderr, "belvo3-sim: %s\n", problem.c_str());
  return 1;
}

// Flushes a stream; the problem when what was written did not all arrive.
std::optional<std::string> Flushed(FILE* stream) {
  errno = 0;
  if (std::fflush(stream) == 0 && !std::ferror(stream)) return std::nullopt;
  return errno != 0 ? std::strerror(errno) : "write error";
}

// The first scripted work area that does not fit the screen, as a script error.
std::optional<belvo::ScriptError> WorkAreaOffScreen(const belvo::headless::HeadlessConfig& config) {
  for (const belvo::ScriptAction& action : config.script)
    if (action.kind == belvo::ScriptAction::Kind::kWorkArea &&
        !belvo::headless::InsideScreen(action.work_area, config.screen_width, config.screen_height))
      return belvo::ScriptError{action.line, "the work area must lie inside the screen", ""};
  return std::nullopt;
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
  Failure("cannot write the mix " + path + ": " + error);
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
    // The run's end closes the card as any run's does, so it leaves no file behind.
    WinMain(GetModuleHandleA(nullptr), nullptr, const_cast<LPSTR>(""), SW_SHOW);
    RECT covered = display->screen().covered();
    bool sent = write(channel[1], &covered, sizeof covered) == static_cast<ssize_t>(sizeof covered);
    std::_Exit(sent ? 0 : 1);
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
    if (auto problem = Flushed(stdout)) return Failure("cannot write the usage: " + *problem);
    return 0;
  }
  if (options.version) {
    std::puts("belvo3-sim " BELVO_VERSION);
    if (auto problem = Flushed(stdout)) return Failure("cannot write the version: " + *problem);
    return 0;
  }

  HeadlessConfig config = options.display;
  if (!options.script_path.empty()) {
    std::string text;
    if (auto problem = belvo::ReadScriptFile(options.script_path, text)) return Usage(*problem);
    belvo::ParsedScript script = belvo::ParseScript(text);
    config.script = std::move(script.actions);
    if (!script.error) script.error = WorkAreaOffScreen(config);
    if (script.error) {
      std::string place = belvo::Printable(options.script_path) + ":" + std::to_string(script.error->line);
      std::string line = script.error->text.empty() ? "" : " in '" + belvo::Printable(script.error->text) + "'";
      std::fprintf(stderr, "belvo3-sim: %s: %s%s\n", place.c_str(), belvo::Printable(script.error->message).c_str(),
                   line.c_str());
      return 2;
    }
  }

  std::unique_ptr<FilmRecorder> film;
  if (!options.film_dir.empty()) {
    std::error_code error;
    std::filesystem::create_directories(options.film_dir, error);
    if (error) return Failure("cannot make the film directory " + options.film_dir + ": " + error.message());
    const int kMargin = 24;
    RECT crop = FilmCrop(CoveredByTheRun(config), kMargin, config.screen_width, config.screen_height);
    film = std::make_unique<FilmRecorder>(FilmSettings{options.film_dir, options.film_fps, crop});
  }
  // After the film's rehearsal (a fork must not meet a thread that might hold
  // the allocator's lock) and before the card's threads: from here on
  // SIGTERM, SIGINT and SIGHUP end the session instead of the process.
  // Before it nothing of the card exists that a signal could leave behind.
  belvo::user32::WatchSessionEndSignals();

  FILE* trace_file = nullptr;
  if (options.trace_path == "-") {
    trace_file = stdout;
  } else if (!options.trace_path.empty()) {
    trace_file = std::fopen(options.trace_path.c_str(), "w");
    if (trace_file == nullptr)
      return Failure("cannot write the trace " + options.trace_path + ": " + std::strerror(errno));
  }
  if (trace_file != nullptr) {
    // With a second process watching, every event is on disk as it happens.
    if (config.realtime) std::setvbuf(trace_file, nullptr, _IOLBF, 0);
    belvo::trace::SetSink([trace_file](const std::string& line) {
      std::fputs(line.c_str(), trace_file);
      std::fputc('\n', trace_file);
    });
  }

  // The display is unset before it goes, and the tape before it; neither is
  // static, so a session-end signal never wakes a display that is gone.
  HeadlessDisplay display(std::move(config));
  belvo::DisplayInUse in_use(display);
  display.set_film(film.get());
  // Sounds go onto a tape on the virtual clock; nothing is heard. Only a run
  // that keeps its mix renders it.
  belvo::audio::VirtualOutput sound_tape(display, TapeMode(options));
  belvo::audio::SetOutput(&sound_tape);
  int code = WinMain(GetModuleHandleA(nullptr), nullptr, const_cast<LPSTR>(""), SW_SHOW);
  belvo::audio::SetOutput(nullptr);
  belvo::trace::Event("exit").Int("code", code);
  belvo::trace::SetSink(nullptr);
  if (trace_file != nullptr) {
    if (auto problem = Flushed(trace_file))
      return Failure("cannot write the trace " + options.trace_path + ": " + *problem);
  }
  if (display.failed()) return 1;
  const int64_t end_ms = display.stopped() ? display.stopped_at_ms() : display.NowMs();
  if (!options.audio_path.empty() && !WriteMix(sound_tape, options.audio_path, end_ms)) return 1;
  return code;
}
