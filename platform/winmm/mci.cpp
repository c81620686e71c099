// mciSendCommandA: the commands of the MIDI sequencer (see mci_sequencer.h),
// each traced as an "mci" event with its result.
//
// MCI_OPEN, MCI_PLAY and MCI_CLOSE are understood; any other command fails
// with MCIERR_UNRECOGNIZED_COMMAND.
#include "winmm/mci_sequencer.h"
#include "core/trace.h"
#include "win32.h"

namespace {

// For the commands whose trace needs only these fields; play and unknown commands write their own
// events.
void TraceCommand(const char* name, MCIDEVICEID device, DWORD_PTR flags, MCIERROR result) {
  belvo::trace::Event("mci").Str("cmd", name).Uint("device", device).Uint("flags", flags).Uint("result", result);
}

}  // namespace

extern "C" MCIERROR WINAPI mciSendCommandA(MCIDEVICEID device, UINT command, DWORD_PTR flags, DWORD_PTR parameters) {
  using namespace belvo::winmm;
  switch (command) {
    case MCI_OPEN: {
      // The device argument is not used by an open. This stays 0 when the open fails, so the trace
      // then shows device 0.
      MCIDEVICEID opened = 0;
      MCIERROR result = OpenSequencer(flags, reinterpret_cast<MCI_OPEN_PARMSA*>(parameters), opened);
      TraceCommand("open", opened, flags, result);
      return result;
    }
    case MCI_PLAY: {
      // PlaySequencer fills the span before it checks the range, so a play refused as out of range
      // is still traced with the positions it worked out.
      PlaySpan span;
      MCIERROR result = PlaySequencer(device, flags, reinterpret_cast<const MCI_PLAY_PARMS*>(parameters), span);
      belvo::trace::Event("mci")
          .Str("cmd", "play")
          .Uint("device", device)
          .Uint("from", span.from)
          .Uint("to", span.to)
          .Uint("flags", flags)
          .Uint("result", result);
      return result;
    }
    case MCI_CLOSE: {
      // The trace uses the caller's id, which no longer names an open device once this succeeds.
      MCIERROR result = CloseSequencer(device, flags, reinterpret_cast<const MCI_GENERIC_PARMS*>(parameters));
      TraceCommand("close", device, flags, result);
      return result;
    }
    default:
      // The raw command number is traced, and the parameter block is left untouched.
      belvo::trace::Event("mci")
          .Str("cmd", "other")
          .Uint("command", command)
          .Uint("device", device)
          .Uint("flags", flags)
          .Uint("result", MCIERR_UNRECOGNIZED_COMMAND);
      return MCIERR_UNRECOGNIZED_COMMAND;
  }
}
