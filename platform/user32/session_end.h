// The session ends from outside: a termination signal (SIGTERM, SIGINT,
// SIGHUP) is taken as a session end, and every top-level window gets
// WM_CLOSE, so the program closes its windows and cleans up as it would on
// its own way out, and ends normally.
//
// Signals are never handled in a signal handler: they are blocked in every
// thread and taken by one thread of their own, which marks the session end
// and wakes the message wait (WakeTheCard: the display set, if any, under
// the lock that unsetting it takes); the message loop posts the closes on
// the program's thread.
#pragma once

namespace belvo::user32 {

// Call first thing in main, before any thread exists (threads inherit the
// blocked signals).
void WatchSessionEndSignals();

// True once for each signal taken since the last call.
bool TakeSessionEndSignal();

}  // namespace belvo::user32
