// Work for the moment the card's thread is next idle: GetMessageA runs it
// when it finds nothing to take and is about to wait, so never in the way
// of a frame (the first frame of a card is out by its first wait).
#pragma once

#include <functional>

namespace belvo::user32 {

// Runs `work` once, on the card's thread, at its next idle moment.
void WhenIdle(std::function<void()> work);
// Runs what waits for an idle moment; GetMessageA's own.
void RunIdleWork();

}  // namespace belvo::user32
