// The page's clock in its test mode, on the headless display's rule: it
// starts at 0 and, when the card waits, jumps to the card's deadline or the
// script's next action, whichever comes first. An action of a moment comes
// after the card's own events of that moment: the card waits again only
// once they are done. When the next thing lies past the run's end, the
// clock stands at the end.
#pragma once

#include <cstdint>
#include <vector>

#include "display/common/scripted_actions.h"

namespace belvo::web {

class WebVirtualClock {
 public:
  WebVirtualClock(std::vector<ScriptAction> script, int64_t until_ms);

  int64_t now_ms() const { return now_ms_; }
  int64_t until_ms() const { return until_ms_; }

  // The script's next action when it is due now, taken from the script;
  // nullptr when none is.
  const ScriptAction* TakeDueAction();

  // Moves on to the card's deadline (negative: none) or the next action,
  // whichever comes first; false when that lies past the run's end, the
  // clock then standing at the end.
  bool MoveOn(int64_t deadline_ms);

 private:
  std::vector<ScriptAction> script_;
  size_t next_ = 0;
  int64_t until_ms_;
  int64_t now_ms_ = 0;
};

}  // namespace belvo::web
