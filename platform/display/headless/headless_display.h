// The headless display: a virtual screen on a virtual clock.
//
// The clock starts at 0. When the card has nothing to do, the clock jumps to
// the next due timer or scripted action; a minute of card takes milliseconds
// and is the same every time. With `realtime` the clock follows the wall
// clock instead, for tests that run a second process beside the card.
// Scripted actions at a moment come after the card's own events of that
// moment. When the next thing lies past `until_ms` the run stops there: the
// trace gets "stop" as its last line, the clock stands still and the session
// ends (every top-level window gets WM_CLOSE), so the card tears down and
// cleans up as on any way out. A shot or film frame that cannot be written
// stops the run the same way, after one line on standard error.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

#include "core/display.h"
#include "display/common/scaling.h"
#include "display/headless/headless_film_recorder.h"
#include "display/common/scripted_actions.h"
#include "display/headless/headless_virtual_screen.h"

namespace belvo::headless {

// The screen and its work area are in the screen's pixels; with a scale
// above 1 the card sees them in its own, fewer, 96-dpi pixels.
struct HeadlessConfig {
  int screen_width = 1920;
  int screen_height = 1080;
  RECT work_area{0, 0, 1920, 1040};
  int dpi = 96;  // the card's resolution on an unscaled desktop
  double scale = 1.0;
  bool realtime = false;
  int64_t until_ms = 60000;
  std::vector<ScriptAction> script;
};

class HeadlessDisplay : public DisplayBackend {
 public:
  explicit HeadlessDisplay(HeadlessConfig config);

  int64_t NowMs() override;
  RECT ScreenRect() override;
  RECT WorkArea() override;
  int DotsPerInch() override;

  void WindowCreated(HWND window, const WindowFacts& facts) override;
  void WindowShown(HWND window, int command) override;
  void WindowMoved(HWND window, const RECT& rect) override;
  void WindowPresented(HWND window, const PushedPicture& picture) override;
  void WindowDestroyed(HWND window) override;

  void Wait(int64_t deadline_ms) override;
  void Wake() override;

  VirtualScreen& screen() { return screen_; }
  // What happens when the run reaches its end, instead of the session end.
  void set_on_stop(std::function<void()> on_stop) { on_stop_ = std::move(on_stop); }
  // Whether the run has stopped at its end or at a failure, and when.
  bool stopped() const { return stopped_; }
  int64_t stopped_at_ms() const { return stopped_at_ms_; }
  // Whether something the run had to write could not be written.
  bool failed() const { return failed_; }
  // Film frames are taken at their moments, after everything else of that moment.
  void set_film(FilmRecorder* film) { film_ = film; }
  // Keeps the union of all that windows show (screen().covered()), for a film's crop.
  void set_note_coverage(bool note) { note_coverage_ = note; }
  // Whether scripted shots are written (a rehearsal run writes none).
  void set_take_shots(bool take) { take_shots_ = take; }

 private:
  void Stop();
  void Fail(const std::string& line);
  void RunAction(const ScriptAction& action);
  void Click(const ScriptAction& action);
  void Shot(const std::string& path);
  void SleepUntil(int64_t target_ms);
  void TakeFrame();

  HeadlessConfig config_;
  DesktopScale scale_;
  VirtualScreen screen_;
  size_t next_action_ = 0;
  int64_t virtual_now_ = 0;
  std::chrono::steady_clock::time_point start_;
  std::mutex wake_lock_;
  std::condition_variable wake_signal_;
  bool woken_ = false;
  std::function<void()> on_stop_;
  FilmRecorder* film_ = nullptr;
  bool note_coverage_ = false;
  bool take_shots_ = true;
  bool stopped_ = false;
  int64_t stopped_at_ms_ = 0;
  bool failed_ = false;
};

}  // namespace belvo::headless
