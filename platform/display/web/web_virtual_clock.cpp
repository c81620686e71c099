/*
 * Steps a virtual time through the script's actions: MoveOn jumps to the nearer of deadline and
 * next action, and TakeDueAction then hands out what is due, one action a call.
 */
#include "display/web/web_virtual_clock.h"

#include <algorithm>
#include <limits>

namespace belvo::web {

WebVirtualClock::WebVirtualClock(std::vector<ScriptAction> script, int64_t until_ms)
    : script_(std::move(script)), until_ms_(until_ms) {}

const ScriptAction* WebVirtualClock::TakeDueAction() {
  if (next_ >= script_.size() || script_[next_].time_ms > now_ms_) return nullptr;
  return &script_[next_++];
}

bool WebVirtualClock::MoveOn(int64_t deadline_ms) {
  int64_t target = deadline_ms >= 0 ? deadline_ms : std::numeric_limits<int64_t>::max();
  if (next_ < script_.size()) target = std::min(target, script_[next_].time_ms);
  const bool within = target <= until_ms_;
  // The max keeps time from running back when the target is already past.
  now_ms_ = std::max(now_ms_, within ? target : until_ms_);
  return within;
}

}  // namespace belvo::web
