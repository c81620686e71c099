// Messages posted at a moment on the display's clock: the MIDI sequencer's
// end-of-play notifications. A due message joins the posted messages in
// GetMessageA; until then it can be taken back.
#pragma once

#include <cstdint>
#include <functional>

#include "win32.h"

namespace belvo::user32 {

using DelayedPostId = uint64_t;

// Posts the message when the clock reaches `due_ms`; `when_posted` runs on
// the card's thread at that moment (to trace it, say).
DelayedPostId PostMessageAt(int64_t due_ms, HWND window, UINT message, WPARAM wparam, LPARAM lparam,
                            std::function<void()> when_posted = {});
// Posts the message when the clock reaches what `due_ms` says, asked anew at
// each look; a negative answer is not known yet (whoever learns it wakes the
// display). `due_ms` may be asked on the card's thread at any time.
DelayedPostId PostMessageWhen(std::function<int64_t()> due_ms, HWND window, UINT message, WPARAM wparam, LPARAM lparam,
                              std::function<void()> when_posted = {});
// True when the message had not been posted yet and never will be.
bool CancelDelayedPost(DelayedPostId id);

// For GetMessageA: moves every message due at `now` to the posted queue,
// earliest first, and tells the next due time (-1 when none is waiting).
void PostDueMessages(int64_t now);
int64_t NextDelayedPostDue();

}  // namespace belvo::user32
