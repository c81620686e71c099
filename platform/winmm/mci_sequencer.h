// The MIDI sequencer of the media control interface: a Standard MIDI File
// opened as a device, played between two positions with a notification at
// the end, closed. This is the device's bookkeeping; how a play becomes
// sound is the tune's sound's (audio/midi/tune_sound.h).
//
// Opening reads and parses the whole file (the file is not kept open) and
// makes the tune's sound for it; it fails, opening nothing, for a file that
// cannot be read or is not a MIDI file we play, when there is no audible
// sound output, or when the sound cannot be made (no SoundFont found). Device
// ids count up from 1 and are never reused.
//
// Positions are in the default time format of the tune (see audio/midi/midi_song.h).
// A play starts with the instruments and controllers as the events before
// its start left them, plays the events up to its end, and lets every note
// go there.
//
// The notification's rule, for every output: a play with MCI_NOTIFY posts
// MM_MCINOTIFY (MCI_NOTIFY_SUCCESSFUL, the device id) when the play's end is
// heard. On a sound device that is once the output has played the play's
// last frame and it has been heard (the output tells when: audio/output.h,
// PlayWithEnd); on the headless display's tape it is the play's start plus
// the tempo map's length of the play, on the display's clock. A device posts
// at most one success at one moment: a play that ends as it begins, started
// at the moment of the device's previous success, is told one millisecond
// after it, so a window that plays again on every success lets the clock
// move. A new play supersedes a pending notification and a close aborts it;
// either is told to its window at once (MCI_NOTIFY_SUPERSEDED,
// MCI_NOTIFY_ABORTED).
//
// The plays of every device sound in the mixer slot "midi", as devices would
// share one MIDI output: the latest play is the one heard.
#pragma once

#include <string_view>

#include "win32.h"

namespace belvo::winmm {

inline constexpr std::string_view kMidiSlot = "midi";

// A play's positions as asked for, or as worked out when not given.
struct PlaySpan {
  DWORD from = 0;
  DWORD to = 0;
};

MCIERROR OpenSequencer(DWORD_PTR flags, MCI_OPEN_PARMSA* parameters, MCIDEVICEID& opened);
MCIERROR PlaySequencer(MCIDEVICEID device, DWORD_PTR flags, const MCI_PLAY_PARMS* parameters, PlaySpan& span);
MCIERROR CloseSequencer(MCIDEVICEID device, DWORD_PTR flags, const MCI_GENERIC_PARMS* parameters);

}  // namespace belvo::winmm
