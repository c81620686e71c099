// The session end for a build without signals or threads (the web): nothing
// outside ends the session; the program ends it its own ways. The desktop's
// is session_end.cpp.
#include "user32/session_end.h"

namespace belvo::user32 {

void WatchSessionEndSignals() {}

bool TakeSessionEndSignal() { return false; }

}  // namespace belvo::user32
