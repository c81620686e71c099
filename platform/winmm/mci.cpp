// The media control interface.
//
// No MIDI sequencer is available yet: opening one fails as it does on a
// machine without MIDI output, and every command to a device that is not
// open fails with MCIERR_INVALID_DEVICE_ID.
#include "win32.h"

extern "C" MCIERROR WINAPI mciSendCommandA(MCIDEVICEID device, UINT command, DWORD_PTR, DWORD_PTR) {
  switch (command) {
    case MCI_OPEN:
      return MCIERR_SEQ_NOMIDIPRESENT;
    case MCI_PLAY:
    case MCI_CLOSE:
      (void)device;
      return MCIERR_INVALID_DEVICE_ID;
    default:
      return MCIERR_UNRECOGNIZED_COMMAND;
  }
}
