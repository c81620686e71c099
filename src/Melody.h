// The tune: played through the platform's MIDI sequencer, again and again.
//
// The main window opens it while it is created, plays it again each time a
// play reports its successful end, and closes it while it is destroyed.
#pragma once

#include "win32.h"

extern MCIDEVICEID MelodyDevice;
extern HWND MelodyNotifyWnd;
extern char* MelodyFileName;

// Writes the tune to the temporary file and starts it from sixteenth 50.
// Returns the open's error code if it fails, else the first play's.
MCIERROR OpenMelody(HWND Window);
// Plays from sixteenth From to 127 with an end notification to MelodyNotifyWnd.
MCIERROR PlayMelody(DWORD From);
// Stops and closes the sequencer, then deletes the tune's file.
void CloseMelody();
