/*
 * Plays a desktop in memory. The window calls keep a list of windows on the virtual screen,
 * converted to screen pixels as they come in, and trace every change to a window they find there.
 * Wait drives the run: it performs scripted actions, takes film frames and moves the clock on, and
 * at the end of the run it calls Stop. Stop either hands over to on_stop_ or ends the session,
 * after which a further Wait ends the process.
 */
#include "display/headless/headless_display.h"

#include <cstdio>
#include <cstdlib>

#include "core/trace.h"
#include "display/common/window_trace.h"
#include "formats/png.h"
#include "user32/desktop_events.h"

namespace belvo::headless {
namespace {

constexpr int64_t kNever = INT64_MAX;

}  // namespace

// The later members read config_, not the parameter, which has been moved from by then. This
// relies on config_ being declared before scale_ and screen_.
HeadlessDisplay::HeadlessDisplay(HeadlessConfig config)
    : config_(std::move(config)),
      scale_{EffectiveScale(config_.scale)},
      screen_(config_.screen_width, config_.screen_height),
      start_(std::chrono::steady_clock::now()) {}

// The virtual time stands still while the card works, since it is Wait that moves it on; the real
// time counts from the construction.
int64_t HeadlessDisplay::NowMs() {
  if (!config_.realtime) return virtual_now_;
  auto elapsed = std::chrono::steady_clock::now() - start_;
  return std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
}

RECT HeadlessDisplay::ScreenRect() { return scale_.ToCard(RECT{0, 0, config_.screen_width, config_.screen_height}); }
RECT HeadlessDisplay::WorkArea() { return scale_.ToCard(config_.work_area); }
int HeadlessDisplay::DotsPerInch() { return scale_.identity() ? config_.dpi : 96; }

void HeadlessDisplay::WindowCreated(HWND window, const WindowFacts& facts) {
  ScreenWindow entry;
  entry.handle = window;
  entry.number = facts.number;
  entry.class_name = facts.class_name;
  entry.ex_style = facts.ex_style;
  entry.rect = scale_.ToScreen(facts.rect);
  screen_.windows().push_back(entry);
  TraceWindowCreated(facts, entry.rect);
}

void HeadlessDisplay::WindowShown(HWND window, int command) {
  ScreenWindow* entry = screen_.Find(window);
  if (entry == nullptr) return;
  // Any command other than SW_HIDE counts as showing the window.
  entry->shown = command != SW_HIDE;
  if (note_coverage_) screen_.NoteCovered();
  TraceWindowShown(entry->number, command);
}

void HeadlessDisplay::WindowMoved(HWND window, const RECT& card_rect) {
  ScreenWindow* entry = screen_.Find(window);
  if (entry == nullptr) return;
  RECT rect = scale_.ToScreen(card_rect);
  entry->rect = rect;
  if (note_coverage_) screen_.NoteCovered();
  TraceWindowMoved(entry->number, rect);
}

void HeadlessDisplay::WindowPresented(HWND window, const PushedPicture& card_picture) {
  ScreenWindow* entry = screen_.Find(window);
  if (entry == nullptr) return;
  // Either way the entry ends up with pixels of its own, which later composites can use after the
  // card's picture has changed.
  if (scale_.identity()) {
    size_t bytes = static_cast<size_t>(card_picture.width) * card_picture.height * 4;
    entry->pixels.assign(card_picture.pixels, card_picture.pixels + bytes);
    entry->picture_width = card_picture.width;
    entry->picture_height = card_picture.height;
  } else {
    ScaledPicture scaled = ScalePicture(card_picture, scale_);
    entry->pixels = std::move(scaled.pixels);
    entry->picture_width = scaled.width;
    entry->picture_height = scaled.height;
  }
  entry->constant_alpha = card_picture.constant_alpha;
  // The trace tells what the screen shows: the picture at the screen's size.
  PushedPicture picture{entry->picture_width, entry->picture_height, entry->pixels.data(), entry->constant_alpha};
  if (note_coverage_) screen_.NoteCovered();
  TraceWindowPresented(entry->number, entry->rect.left, entry->rect.top, picture);
}

void HeadlessDisplay::WindowDestroyed(HWND window) {
  auto& windows = screen_.windows();
  for (auto it = windows.begin(); it != windows.end(); ++it) {
    if (it->handle != window) continue;
    TraceWindowDestroyed(it->number);
    // The erase invalidates the iterator and the entry, so the trace line is written before it and
    // the loop is left right after.
    windows.erase(it);
    return;
  }
}

// Takes one step a call and returns, so that the card can deal with what the step caused before
// the next one.
void HeadlessDisplay::Wait(int64_t deadline_ms) {
  if (stopped_) {
    // The windows were asked to close and the program still waits: it will
    // not end by itself, and the run is over.
    std::fflush(nullptr);
    // _Exit runs no destructors or exit handlers and need not flush open streams, hence the fflush
    // before it.
    std::_Exit(failed_ ? 1 : 0);
  }
  int64_t now = NowMs();
  // Nothing of the card's own is due now: a scripted action of this moment
  // goes next, then a film frame.
  if (next_action_ < config_.script.size() && config_.script[next_action_].time_ms <= now) {
    // The index moves on before the action runs, so a Wait reached from within the action does not
    // start it again.
    RunAction(config_.script[next_action_++]);
    return;
  }
  if (film_ != nullptr && film_->NextFrameMs() <= now) {
    TakeFrame();
    return;
  }
  // A negative deadline means that the card has no timer due. With no action or frame left either,
  // the target is kNever and the run goes straight to its end.
  int64_t target = deadline_ms >= 0 ? deadline_ms : kNever;
  if (next_action_ < config_.script.size()) target = std::min(target, config_.script[next_action_].time_ms);
  if (film_ != nullptr) target = std::min(target, film_->NextFrameMs());
  // The end itself still belongs to the run: with until_ms at 60000, a timer due at 60000 gets its
  // turn, while one due at 60001 sets the clock to 60000 and stops the run.
  bool ends = target > config_.until_ms;
  if (ends) target = config_.until_ms;

  if (config_.realtime) {
    SleepUntil(target);
    if (NowMs() < target) return;  // woken early: the card looks at its queue again
  } else {
    // The clock must not go back when the deadline has already passed: at 500 with a deadline of
    // 300 it stays at 500.
    virtual_now_ = std::max(virtual_now_, target);
  }
  if (ends) Stop();
}

void HeadlessDisplay::Stop() {
  if (stopped_) return;
  trace::Event("stop");
  // With on_stop_ set, none of the steps below happen: stopped_ stays false, the trace keeps its
  // sink and the session goes on.
  if (on_stop_) {
    on_stop_();
    return;
  }
  // Set before the session ends, so that a failure during the teardown cannot trace a second
  // "stop" or end the session again.
  stopped_ = true;
  stopped_at_ms_ = NowMs();
  virtual_now_ = stopped_at_ms_;
  trace::SetSink(nullptr);  // "stop" stays the last line: the teardown is not part of the run
  user32::EndSession();
}

void HeadlessDisplay::Fail(const std::string& line) {
  // Only the first failure is printed. The flag is set before Stop, so that whatever runs from
  // there already sees it.
  if (!failed_) std::fprintf(stderr, "belvo3-sim: %s\n", line.c_str());
  failed_ = true;
  Stop();
}

void HeadlessDisplay::TakeFrame() {
  std::string error;
  if (!film_->Write(screen_.Composite(config_.work_area, film_->crop()), error))
    Fail("cannot write a film frame: " + error);
}

void HeadlessDisplay::SleepUntil(int64_t target_ms) {
  std::unique_lock guard(wake_lock_);
  // The flag keeps a Wake that came before the wait from being lost: the wait then returns at
  // once. It also sends a spurious wake-up back to sleep.
  wake_signal_.wait_until(guard, start_ + std::chrono::milliseconds(target_ms), [&] { return woken_; });
  woken_ = false;
}

void HeadlessDisplay::Wake() {
  {
    std::lock_guard guard(wake_lock_);
    woken_ = true;
  }
  wake_signal_.notify_all();
}

void HeadlessDisplay::RunAction(const ScriptAction& action) {
  using Kind = ScriptAction::Kind;
  switch (action.kind) {
    case Kind::kLeftClick:
    case Kind::kRightClick:
      Click(action);
      break;
    case Kind::kWorkArea:
      // The new area must be in place before the broadcast, as a window may ask for WorkArea() in
      // answer to it.
      config_.work_area = action.work_area;
      user32::BroadcastSettingChange();
      break;
    case Kind::kShot:
      if (take_shots_) Shot(action.text);
      break;
    case Kind::kClose:
      // Posted, so the window meets WM_CLOSE when its queue is read; kDestroy below destroys the
      // window within this call.
      if (HWND window = user32::FindWindowOfClass(action.text)) PostMessageA(window, WM_CLOSE, 0, 0);
      break;
    case Kind::kDestroy:
      if (HWND window = user32::FindWindowOfClass(action.text)) DestroyWindow(window);
      break;
  }
}

// The button goes up at a screen point: the window under it that shows
// something there and takes input gets the message in its own coordinates.
void HeadlessDisplay::Click(const ScriptAction& action) {
  bool left = action.kind == ScriptAction::Kind::kLeftClick;
  const ScreenWindow* target = screen_.WindowAt(action.point.x, action.point.y);
  // Traced before the test for a target, so that a click which hits nothing leaves its line too.
  TraceClick(left, action.point.x, action.point.y, target ? target->number : 0);
  if (target == nullptr) return;
  // The offset is taken in screen pixels and then scaled: at a scale of 2, a click at x = 260 on a
  // window whose left edge is at 200 is 60 screen pixels in, and 30 for the card.
  int client_x = scale_.ToCardPixel(action.point.x - target->rect.left);
  int client_y = scale_.ToCardPixel(action.point.y - target->rect.top);
  user32::QueueInput(target->handle, left ? WM_LBUTTONUP : WM_RBUTTONUP, 0, MAKELPARAM(client_x, client_y));
}

void HeadlessDisplay::Shot(const std::string& path) {
  std::vector<uint8_t> rgb = screen_.Composite(config_.work_area);
  std::string error;
  if (!formats::WritePng(path, screen_.width(), screen_.height(), formats::PngPixels::kRgb, rgb, error))
    Fail("cannot write the shot " + path + ": " + error);
}

}  // namespace belvo::headless
